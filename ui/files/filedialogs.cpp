#include "files/filedialogs.h"

#include <QFileDialog>

namespace tainor {

bool FileDialog::Execute() {
  if (TestAnswer) {
    const std::optional<QString> answer = TestAnswer(*this);
    if (!answer) return false;
    FileName = *answer;
    return true;
  }
  QFileDialog dialog(owner_);
  // Qt's own dialog: native ones can hang without a desktop.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // Replacing an existing file asks nothing; no extension is added to a typed name.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setDefaultSuffix(QString());
  // One entry, shown by its description alone; it lists only *.txt.
  dialog.setNameFilter(QStringLiteral("Текстовые файлы (*.txt)"));
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(kind_ == Kind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  // The open dialog confirms a typed name of a file that does not exist too.
  dialog.setFileMode(QFileDialog::AnyFile);
  // A kept name is offered again, in its folder.
  if (!FileName.isEmpty()) dialog.selectFile(FileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  FileName = dialog.selectedFiles().constFirst();
  return true;
}

}  // namespace tainor
