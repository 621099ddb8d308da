#include "files/filedialogs.h"

#include <QFileDialog>

namespace tainor {

bool FileDialog::Execute() {
  QFileDialog dialog(owner_);
  // Qt's own dialog: native ones can hang without a desktop.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setNameFilter(QStringLiteral("Текстовые файлы (*.txt)"));
  dialog.setAcceptMode(kind_ == Kind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  FileName = dialog.selectedFiles().constFirst();
  return true;
}

}  // namespace tainor
