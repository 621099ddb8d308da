// The main window's file dialogs: each keeps the file name the user confirmed,
// runs modally over its owner and lists only text files. On Windows they are Windows' own
// dialogs (filedialogs_windows.cpp), elsewhere Qt's own dialog (filedialogs_qt.cpp).
#pragma once

#include <QString>

class QWidget;

namespace tainor {

class FileDialog {
 public:
  enum class Kind { Open, Save };

  FileDialog(Kind kind, QWidget* owner) : kind_(kind), owner_(owner) {}

  // Shows the dialog with FileName in its name field. On confirmation stores the full
  // path in FileName and returns true; on cancel leaves FileName as it was and
  // returns false. A typed name stands for one file, as typed: quotes and blanks are
  // part of it (Windows' names hold no quotes).
  bool Execute();

  QString FileName;

 private:
  Kind kind_;
  QWidget* owner_;
};

}  // namespace tainor
