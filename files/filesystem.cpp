#include "files/filesystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <utility>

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
  // Some file systems report a failed write only here.
  bool Close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_;
};

// A name with a NUL in it cannot reach the system intact: it is an invalid name.
bool IsValidName(const QString& path) { return !path.isEmpty() && !path.contains(QChar(0)); }

// Another program's lock on the file: a BSD lock (flock) or a POSIX record lock (fcntl,
// as office suites and many editors take). Each is taken here in turn, for reading or for
// writing, and held while the descriptor is open. The record lock belongs to the open
// file itself (F_OFD_SETLK), so it sees the record locks of every other process and no
// other descriptor of this one can drop it. Only a lock held by someone else is a
// conflict; a file system without locks reads and writes as if unlocked.
bool HeldByAnother(int fd, bool forWriting) {
  while (::flock(fd, (forWriting ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return true;
    break;
  }
  struct flock record {};
  record.l_type = forWriting ? F_WRLCK : F_RDLCK;
  record.l_whence = SEEK_SET;  // from the start, l_len 0: the whole file
  while (::fcntl(fd, F_OFD_SETLK, &record) != 0) {
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EACCES;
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

// The file that a path stands for: a link is followed to the file it names, which is
// what gets replaced, so that the link stays a link.
QString FollowLinks(const QString& path) {
  QFileInfo file(path);
  if (!file.isSymLink()) return path;
  for (int depth = 0; depth < 40 && file.isSymLink(); ++depth) file.setFile(file.symLinkTarget());
  // A loop of links: opening it fails with the system's reason.
  return file.isSymLink() ? path : file.filePath();
}

bool WriteAll(int fd, const QByteArray& bytes) {
  const char* data = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t count = ::write(fd, data, static_cast<size_t>(left));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    data += count;
    left -= count;
  }
  return true;
}

// On the disk before it takes the former file's place, so that a crash leaves the former
// text or the new one. A file system that cannot sync has nothing to report.
bool Synced(int fd) { return ::fdatasync(fd) == 0 || errno == EINVAL || errno == EROFS; }

// A new file in the folder under a short name of its own. A name made from the target's
// would not always fit: the target's may already be as long as a name can be (255 bytes).
int CreateTemporaryFile(int folder, mode_t mode, QByteArray* name) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    QByteArray candidate(".tainor-");
    for (int i = 0; i < 8; ++i)
      candidate += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
    const int fd = ::openat(folder, candidate.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) {
      *name = candidate;
      return fd;
    }
  }
  return -1;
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
  if (HeldByAnother(fd.get(), false)) ThrowOpenError(path, FileInUseText());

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
  // Open a former file as emptying it for writing would, to fail with the system's own
  // reason (read-only, a folder, a name too long) and to hold the locks until the new
  // file is in place. Nothing is changed by this open.
  Descriptor former(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  if (former.get() < 0 && errno != ENOENT) ThrowCreateError(path, SystemText(errno));
  struct stat status {};
  if (former.get() >= 0) {
    if (::fstat(former.get(), &status) != 0) ThrowCreateError(path, SystemText(errno));
    // Renaming over a device or a pipe would replace it, not write to it.
    if (!S_ISREG(status.st_mode)) ThrowCreateError(path, QStringLiteral("Not a regular file"));
    if (HeldByAnother(former.get(), true)) ThrowCreateError(path, FileInUseText());
  }

  const QString target = FollowLinks(path);
  const qsizetype slash = target.lastIndexOf(u'/');
  const QByteArray folderName = slash < 0    ? QByteArray(".")
                                : slash == 0 ? QByteArray("/")
                                             : QFile::encodeName(target.left(slash));
  const QByteArray name = QFile::encodeName(target.mid(slash + 1));
  if (name.isEmpty()) ThrowCreateError(path, SystemText(EISDIR));
  Descriptor folder(::open(folderName.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) ThrowCreateError(path, SystemText(errno));

  QByteArray temporaryName;
  Descriptor temporary(
      CreateTemporaryFile(folder.get(), former.get() >= 0 ? 0600 : 0666, &temporaryName));
  if (temporary.get() < 0) {
    const int error = errno;
    if (former.get() >= 0 && (error == EACCES || error == EPERM)) {
      // The folder lets no new file be made, yet the file itself may be written: empty
      // it and write it in place, as creating or emptying a file does. A failure midway
      // leaves it as far as it was written, so this is only the way where the safe
      // replacement cannot be had.
      if (::ftruncate(former.get(), 0) != 0) ThrowCreateError(path, SystemText(errno));
      if (!WriteAll(former.get(), bytes) || !Synced(former.get()) || !former.Close())
        ThrowWriteError();
      return;
    }
    ThrowCreateError(path, SystemText(error));
  }
  const auto discard = [&] { ::unlinkat(folder.get(), temporaryName.constData(), 0); };
  if (former.get() >= 0) {
    // The new file takes the former one's owner and permissions where the system allows;
    // where it does not, the text matters more.
    if (status.st_uid != ::geteuid() || status.st_gid != ::getegid()) {
      [[maybe_unused]] const int owned = ::fchown(temporary.get(), status.st_uid, status.st_gid);
    }
    ::fchmod(temporary.get(), status.st_mode & 0777);
  }
  if (!WriteAll(temporary.get(), bytes) || !Synced(temporary.get()) || !temporary.Close()) {
    discard();
    ThrowWriteError();
  }
  // The last step can be refused too (a sticky folder keeps another user's file from
  // being replaced): then the former file stays and the user is told why.
  if (::renameat(folder.get(), temporaryName.constData(), folder.get(), name.constData()) != 0) {
    const int error = errno;
    discard();
    ThrowCreateError(path, SystemText(error));
  }
}

}  // namespace tainor
