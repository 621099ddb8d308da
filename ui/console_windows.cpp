#include <windows.h>

#include "console.h"

namespace tainor {

bool PrintToStandardOutput(const QString& text) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE opened = INVALID_HANDLE_VALUE;
  if (out == nullptr || out == INVALID_HANDLE_VALUE) {
    // Started from a console without redirection: the window program writes to that one.
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
    opened = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return false;
    out = opened;
  }
  bool written;
  DWORD mode = 0;
  if (GetConsoleMode(out, &mode)) {
    // A console shows UTF-16 whatever its code page.
    DWORD count = 0;
    written = WriteConsoleW(out, text.utf16(), static_cast<DWORD>(text.size()), &count, nullptr) &&
              count == static_cast<DWORD>(text.size());
  } else {
    // A file or a pipe gets UTF-8.
    const QByteArray bytes = text.toUtf8();
    DWORD count = 0;
    written =
        WriteFile(out, bytes.constData(), static_cast<DWORD>(bytes.size()), &count, nullptr) &&
        count == static_cast<DWORD>(bytes.size());
  }
  if (opened != INVALID_HANDLE_VALUE) CloseHandle(opened);
  return written;
}

}  // namespace tainor
