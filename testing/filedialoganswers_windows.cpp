// Windows' own file dialog, driven through its windows as a user drives it: it is the
// dialog window (#32770) of this thread with a file name box; the name goes into that box
// and its OK (or Cancel) button is pressed. The dialog runs its own message loop, in which
// Qt's timers keep firing, so the answers come from a timer of the test's thread.
#include <windows.h>

#include <QApplication>
#include <QDir>
#include <QTimer>

#include "filedialoganswers.h"
#include "testenv.h"

namespace guitest {

namespace {

// The file name box: in Windows' own dialog the combo box cmb13 with an edit inside, in
// Wine's the edit edt1 itself. The file type list is the combo box cmb1 in both.
constexpr int kFileNameCombo = 0x47c;
constexpr int kFileNameEdit = 0x480;
constexpr int kFileTypes = 0x470;

QString ClassOf(HWND window) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  return QString::fromWCharArray(name);
}

// The first window below parent, at any depth, that the test accepts.
template <class Test>
HWND FindBelow(HWND parent, Test test) {
  struct Search {
    Test test;
    HWND found = nullptr;
  } search{test};
  ::EnumChildWindows(
      parent,
      [](HWND window, LPARAM data) -> BOOL {
        auto* search = reinterpret_cast<Search*>(data);
        if (!search->test(window)) return TRUE;
        search->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FileNameBox(HWND dialog) {
  if (HWND combo = FindBelow(dialog, [](HWND w) { return ::GetDlgCtrlID(w) == kFileNameCombo; })) {
    if (ClassOf(combo) == QLatin1String("Edit")) return combo;
    return FindBelow(combo, [](HWND w) { return ClassOf(w) == QLatin1String("Edit"); });
  }
  return FindBelow(dialog, [](HWND w) {
    return ::GetDlgCtrlID(w) == kFileNameEdit && ClassOf(w) == QLatin1String("Edit");
  });
}

// The visible file dialog of this thread, if one is shown.
HWND ShownFileDialog() {
  HWND found = nullptr;
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND window, LPARAM data) -> BOOL {
        if (!::IsWindowVisible(window) || ClassOf(window) != QLatin1String("#32770") ||
            !FileNameBox(window)) {
          return TRUE;
        }
        *reinterpret_cast<HWND*>(data) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

QString TextOf(HWND window) {
  const int length = window ? ::GetWindowTextLengthW(window) : 0;
  QString text(length, QChar());
  if (length > 0) ::GetWindowTextW(window, reinterpret_cast<wchar_t*>(text.data()), length + 1);
  return text;
}

FileDialogAnswers::Shown WhatItShows(HWND dialog) {
  FileDialogAnswers::Shown shown{TextOf(dialog), TextOf(FileNameBox(dialog)), {}};
  if (HWND types = FindBelow(dialog, [](HWND w) { return ::GetDlgCtrlID(w) == kFileTypes; })) {
    const auto count = ::SendMessageW(types, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      QString entry(static_cast<qsizetype>(::SendMessageW(types, CB_GETLBTEXTLEN, i, 0)), QChar());
      ::SendMessageW(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry.data()));
      shown.fileTypes << entry;
    }
  }
  return shown;
}

void Press(HWND dialog, int button) {
  ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(dialog, button)));
}

// Closes the windows the dialog shows over itself (a message of Windows' own).
void CloseWindowsOver(HWND dialog) {
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND window, LPARAM owner) -> BOOL {
        if (::GetWindow(window, GW_OWNER) == reinterpret_cast<HWND>(owner))
          ::PostMessageW(window, WM_CLOSE, 0, 0);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(dialog));
}

class NativeDialogAnswers {
 public:
  static NativeDialogAnswers& Instance() {
    static NativeDialogAnswers* answers = new NativeDialogAnswers;
    return *answers;
  }

  void Start(std::optional<QString> path) {
    path_ = std::move(path);
    answered_ = nullptr;
    seen.clear();
    if (!timer_) {
      timer_ = new QTimer(qApp);
      timer_->setInterval(10);
      QObject::connect(timer_, &QTimer::timeout, timer_, [this] { Look(); });
    }
    timer_->start();
  }

  void Stop() {
    if (timer_) timer_->stop();
  }

  QList<FileDialogAnswers::Shown> seen;

 private:
  // A dialog is answered once it has been seen shown and enabled twice in a row (it fills
  // its list and its name box as it opens); one that is still shown a moment after its
  // answer did not take it, and is cancelled, with whatever message it shows over itself.
  void Look() {
    HWND dialog = ShownFileDialog();
    if (!dialog) {
      glimpsed_ = answered_ = nullptr;
      return;
    }
    if (dialog == answered_) {
      if (++sinceAnswer_ % 30 == 0) {
        CloseWindowsOver(dialog);
        Press(dialog, IDCANCEL);
      }
      return;
    }
    if (dialog != glimpsed_ || !::IsWindowEnabled(dialog)) {
      glimpsed_ = dialog;
      return;
    }
    answered_ = dialog;
    sinceAnswer_ = 0;
    seen << WhatItShows(dialog);
    if (!path_) {
      Press(dialog, IDCANCEL);
      return;
    }
    if (path_->isEmpty()) {
      Press(dialog, IDOK);
      return;
    }
    const QString name = QDir::toNativeSeparators(*path_);
    ::SendMessageW(FileNameBox(dialog), WM_SETTEXT, 0,
                   reinterpret_cast<LPARAM>(reinterpret_cast<const wchar_t*>(name.utf16())));
    Press(dialog, IDOK);
  }

  QTimer* timer_ = nullptr;
  std::optional<QString> path_;
  HWND glimpsed_ = nullptr;
  HWND answered_ = nullptr;
  int sinceAnswer_ = 0;
};

}  // namespace

void FileDialogAnswers::Answer(std::optional<QString> path) {
  // Wine makes Windows' file dialogs only on an X display (scripts/windows.sh test has one).
  if (testenv::UnderWine() && qEnvironmentVariableIsEmpty("DISPLAY"))
    qWarning("under Wine without DISPLAY: Windows' file dialogs cannot be shown");
  NativeDialogAnswers::Instance().Start(std::move(path));
}

void FileDialogAnswers::Stop() { NativeDialogAnswers::Instance().Stop(); }

QList<FileDialogAnswers::Shown> FileDialogAnswers::Seen() {
  return NativeDialogAnswers::Instance().seen;
}

}  // namespace guitest
