// Answers every file dialog shown from now on as a user would: the path goes into the
// dialog's name field and is confirmed, or, with no path, the dialog is cancelled. A dialog
// that does not take the path (a folder, say) is cancelled too, so no test hangs on it.
// Answer(std::nullopt) cancels, an empty path confirms the name the dialog offers; Stop()
// leaves the dialogs to the test again; Seen() tells what each answered dialog showed.
// Qt's own dialogs are driven through their widgets (filedialoganswers_qt.cpp), Windows'
// own through their windows (filedialoganswers_windows.cpp).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace guitest {

class FileDialogAnswers {
 public:
  static void Answer(std::optional<QString> path);
  static void Stop();

  // What a dialog showed before its answer: its title, the name in its name field, the
  // entries of its file type list.
  struct Shown {
    QString title;
    QString offeredName;
    QStringList fileTypes;
  };
  // The dialogs answered since the last Answer().
  static QList<Shown> Seen();
};

}  // namespace guitest
