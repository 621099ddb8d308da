#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include "filedialoganswers.h"

namespace guitest {

namespace {

class QtDialogAnswers : public QObject {
 public:
  static QtDialogAnswers& Instance() {
    static QtDialogAnswers* answers = [] {
      auto* filter = new QtDialogAnswers(qApp);
      qApp->installEventFilter(filter);
      return filter;
    }();
    return *answers;
  }

  bool active = false;
  std::optional<QString> path;
  QList<FileDialogAnswers::Shown> seen;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* dialog = qobject_cast<QFileDialog*>(watched);
    if (!active || !dialog || event->type() != QEvent::Show) return false;
    Act(dialog, path);
    return false;
  }

 private:
  using QObject::QObject;

  // Once the dialog runs modally and has settled (it selects a kept name in its list
  // after it is shown), the whole path goes in at once: typed key by key, each "/"
  // would make the dialog's completion open a folder.
  static void Act(QFileDialog* dialog, std::optional<QString> path, int tries = 300) {
    QTimer::singleShot(10, dialog, [dialog, path = std::move(path), tries] {
      if (QApplication::activeModalWidget() != dialog && tries > 0) {
        Act(dialog, path, tries - 1);
        return;
      }
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      FileDialogAnswers::Shown shown{dialog->windowTitle(), name ? name->text() : QString(), {}};
      if (auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
        for (int i = 0; i < types->count(); ++i) shown.fileTypes << types->itemText(i);
      }
      Instance().seen << shown;
      if (path && path->isEmpty()) {
        QMetaObject::invokeMethod(dialog, "accept");
      } else if (path && name) {
        // A file picked in the list outweighs the typed name, and the dialog picks the
        // name it offers once its folder has loaded, whenever that is: the typed name
        // stands alone, as when the user types into the field.
        for (const char* view : {"listView", "treeView"}) {
          auto* list = dialog->findChild<QAbstractItemView*>(QLatin1String(view));
          if (list && list->selectionModel()) list->selectionModel()->clearSelection();
        }
        name->setText(*path);
        QMetaObject::invokeMethod(dialog, "accept");
      }
      if (dialog->isVisible()) QMetaObject::invokeMethod(dialog, "reject");
    });
  }
};

}  // namespace

void FileDialogAnswers::Answer(std::optional<QString> path) {
  QtDialogAnswers::Instance().active = true;
  QtDialogAnswers::Instance().path = std::move(path);
  QtDialogAnswers::Instance().seen.clear();
}

QList<FileDialogAnswers::Shown> FileDialogAnswers::Seen() {
  return QtDialogAnswers::Instance().seen;
}

void FileDialogAnswers::Stop() { QtDialogAnswers::Instance().active = false; }

}  // namespace guitest
