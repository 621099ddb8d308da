#include "files/filesystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

#include "tainor/errors.h"

namespace tainor {

namespace {

QString SystemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

[[noreturn]] void ThrowOpenError(const QString& path, const QString& reason) {
  throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason).toStdU16String());
}

[[noreturn]] void ThrowCreateError(const QString& path, const QString& reason) {
  throw Exception(
      QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason).toStdU16String());
}

[[noreturn]] void ThrowWriteError() { throw Exception(u"Stream write error"); }

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// A name with a NUL in it cannot reach the system intact: it is an invalid name.
bool IsValidName(const QString& path) { return !path.isEmpty() && !path.contains(QChar(0)); }

// Only a lock held by someone else is a conflict; a file system without locks reads and
// writes as if unlocked.
bool LockConflicts(int fd, int operation) {
  while (::flock(fd, operation | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK;
  }
  return false;
}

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

}  // namespace

QString FileInUseText() { return QStringLiteral("The file is in use by another program"); }

bool FileExists(const QString& path) {
  if (!IsValidName(path)) return false;
  const QByteArray native = QFile::encodeName(path);
  struct stat status {};
  if (::stat(native.constData(), &status) == 0) return !S_ISDIR(status.st_mode);
  if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG) return false;
  return ListedAsFile(native);
}

QByteArray ReadFileBytes(const QString& path, qint64 maxBytes) {
  if (!IsValidName(path)) ThrowOpenError(path, SystemText(ENOENT));
  // Non-blocking, so that a pipe put in the file's place cannot hang the window.
  Descriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) ThrowOpenError(path, SystemText(errno));
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) ThrowOpenError(path, SystemText(errno));
  if (S_ISDIR(status.st_mode)) ThrowOpenError(path, SystemText(EISDIR));
  if (!S_ISREG(status.st_mode)) ThrowOpenError(path, QStringLiteral("Not a regular file"));
  if (LockConflicts(fd.get(), LOCK_SH)) ThrowOpenError(path, FileInUseText());

  QByteArray bytes;
  const qint64 limit = maxBytes + 1;
  bytes.reserve(qMin<qint64>(limit, status.st_size));
  char buffer[1 << 16];
  while (bytes.size() < limit) {
    const ssize_t count = ::read(
        fd.get(), buffer, static_cast<size_t>(qMin<qint64>(sizeof buffer, limit - bytes.size())));
    if (count < 0) {
      if (errno == EINTR) continue;
      ThrowOpenError(path, SystemText(errno));
    }
    if (count == 0) break;
    bytes.append(buffer, count);
  }
  return bytes;
}

void WriteFileBytes(const QString& path, const QByteArray& bytes) {
  if (!IsValidName(path)) ThrowCreateError(path, SystemText(ENOENT));
  const QByteArray native = QFile::encodeName(path);
  // Open a former file as emptying it for writing would, to fail with the system's own
  // reason (read-only, a folder, a name too long) and to hold the exclusive lock until
  // the new file is in place. Nothing is changed by this open.
  Descriptor former(::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  if (former.get() < 0 && errno != ENOENT) ThrowCreateError(path, SystemText(errno));
  if (former.get() >= 0) {
    struct stat status {};
    if (::fstat(former.get(), &status) != 0) ThrowCreateError(path, SystemText(errno));
    // Renaming over a device or a pipe would replace it, not write to it.
    if (!S_ISREG(status.st_mode)) ThrowCreateError(path, QStringLiteral("Not a regular file"));
    if (LockConflicts(former.get(), LOCK_EX)) ThrowCreateError(path, FileInUseText());
  }

  QSaveFile file(path);
  file.setDirectWriteFallback(false);
  if (!file.open(QIODevice::WriteOnly)) ThrowCreateError(path, file.errorString());
  // The new file is locked too, so nobody reads it half-done right after the rename.
  LockConflicts(file.handle(), LOCK_EX);
  // QSaveFile may report a short write without an error and then still install the
  // truncated file on commit (QTBUG-75077): check every size, and cancel before commit.
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    file.cancelWriting();
    file.commit();
    ThrowWriteError();
  }
  if (!file.commit()) ThrowWriteError();
}

}  // namespace tainor
