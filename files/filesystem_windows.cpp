// Names on Windows are UTF-16: a path from the dialogs goes to the text-file layer as its
// UTF-8, which that layer gives to the wide calls, so that every name works whatever the
// ANSI code page (QFile::encodeName would use it, and lose what it lacks).
#include <windows.h>

#include "files/filesystem.h"

namespace tainor {

QString NameFromNative(const QByteArray& native) { return QString::fromUtf8(native); }

QString SystemReason(const std::string& reason) { return QString::fromStdString(reason); }

std::optional<QByteArray> NativeName(const QString& path) {
  // A NUL ends a name; a lone surrogate has no UTF-8 (NTFS would take it, the layer not).
  if (path.contains(QChar(0)) || !path.isValidUtf16()) return std::nullopt;
  return path.toUtf8();
}

bool FileExists(const QString& path) {
  if (path.isEmpty() || !NativeName(path)) return false;
  const DWORD attributes = ::GetFileAttributesW(reinterpret_cast<const wchar_t*>(path.utf16()));
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace tainor
