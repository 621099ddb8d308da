/*
 * Turns a path's text into the bytes the system's calls take, and tests existence with those
 * bytes. Decoding a name can lose bytes, so NativeName accepts only an encoding that decodes back
 * to the same text, and looks up parts holding U+FFFD in their folders. FileExists starts from
 * NativeName and falls back on the folder's listing when stat gives no clear answer.
 */
#include "files/filesystem.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QFile>
#include <QStringList>
#include <cerrno>

namespace tainor {

namespace {

// Judges by the entry's type in the listing, without following it: a symbolic link counts as a
// file, an unknown type does not.
bool ListedAsFile(const QByteArray& native) {
  const qsizetype slash = native.lastIndexOf('/');
  const QByteArray folder = slash < 0    ? QByteArray(".")
                            : slash == 0 ? QByteArray("/")
                                         : native.left(slash);
  const QByteArray name = native.mid(slash + 1);
  if (name.isEmpty()) return false;
  DIR* dir = ::opendir(folder.constData());
  if (dir == nullptr) return false;
  bool file = false;
  while (const dirent* entry = ::readdir(dir)) {
    if (name == entry->d_name) {
      file = entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN;
      break;
    }
  }
  ::closedir(dir);
  return file;
}

// The one entry of the folder whose name shows as `part`, or nothing.
std::optional<QByteArray> EntryShownAs(const QByteArray& folder, const QString& part) {
  DIR* dir = ::opendir(folder.isEmpty() ? "." : folder.constData());
  if (dir == nullptr) return std::nullopt;
  std::optional<QByteArray> found;
  int count = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (QFile::decodeName(entry->d_name) == part) {
      found = QByteArray(entry->d_name);
      ++count;
    }
  }
  ::closedir(dir);
  // Several entries can decode to the same text; picking one could open the wrong file.
  if (count != 1) return std::nullopt;
  return found;
}

}  // namespace

QString NameFromNative(const QByteArray& native) { return QFile::decodeName(native); }

QString SystemReason(const std::string& reason) { return QString::fromLocal8Bit(reason); }

std::optional<QByteArray> NativeName(const QString& path) {
  if (path.contains(QChar(0))) return std::nullopt;
  const QByteArray native = QFile::encodeName(path);
  if (QFile::decodeName(native) != path) return std::nullopt;  // e.g. a lone surrogate
  if (!path.contains(QChar::ReplacementCharacter)) return native;
  // Part by part: each part with U+FFFD is looked up in the folder the parts before make.
  const QStringList parts = path.split(u'/');
  QByteArray result;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (i > 0) result += '/';
    const QString& part = parts[i];
    if (!part.contains(QChar::ReplacementCharacter)) {
      result += QFile::encodeName(part);
      continue;
    }
    // Past the first part, result ends in a slash: "a/" gives the folder "a", but "/" must stay
    // the root.
    const QByteArray folder = i == 0 ? QByteArray(".") : result == "/" ? result : result.chopped(1);
    std::optional<QByteArray> entry = EntryShownAs(folder, part);
    if (!entry) {
      // Nothing there shows so, unless the character itself is part of a name there.
      struct stat status {};
      const QByteArray literal = result + QFile::encodeName(part);
      // Also reached when several entries show alike. lstat does not follow links, so a dangling
      // link still counts as a name there.
      if (::lstat(literal.constData(), &status) != 0) return std::nullopt;
      entry = QFile::encodeName(part);
    }
    result += *entry;
  }
  return result;
}

bool FileExists(const QString& path) {
  if (path.isEmpty()) return false;
  const std::optional<QByteArray> native = NativeName(path);
  if (!native) return false;
  struct stat status {};
  if (::stat(native->constData(), &status) == 0) return !S_ISDIR(status.st_mode);
  // These errors mean no such file; after others, such as EACCES, it may still exist.
  if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG) return false;
  return ListedAsFile(*native);
}

}  // namespace tainor
