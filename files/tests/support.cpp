/*
 * Gives the file tests real files, forked children and locks held as another program would hold
 * them. InChild forks, narrows the child's rights or limits, runs the body through Outcome and
 * sends its string back through a pipe; only that string and changes to files reach the parent.
 * ForeignLock takes a flock in this process but a record lock in a child of its own, and keeps it
 * until destruction. Set-up failures in a child come back as texts in angle brackets, so that a
 * comparison fails and shows the cause.
 */
#include "support.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <stdexcept>

#include "tainor/errors.h"

namespace tainor::testing {

TempFolder::TempFolder() {
  if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
}

// An existing file is cut to nothing first, so a test may write one name several times.
QString TempFolder::Write(const QString& name, const QByteArray& bytes) const {
  const QString path = Path(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
    throw std::runtime_error("cannot write " + path.toStdString());
  }
  return path;
}

QStringList TempFolder::Names() const {
  // Hidden takes in names with a leading dot, System the broken links and special files.
  return QDir(path()).entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray("<unreadable>");
  return file.readAll();
}

std::string Utf8(const QString& text) { return text.toStdString(); }

// Catches only the program's own Exception; another type passes through to the caller.
std::string Outcome(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const Exception& e) {
    return e.what();
  }
  return "ok";
}

namespace {

// This process's address space in bytes, or -1.
qint64 MappedBytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    // The value is in KiB: "VmSize:   12345 kB" gives 12345 * 1024 = 12641280 bytes.
    if (line.startsWith("VmSize:"))
      return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
  }
  return -1;
}

}  // namespace

std::string InChild(const std::function<std::string()>& body, bool unprivileged,
                    const QString& folder, long fileSizeLimit, qint64 memoryHeadroom) {
  int channel[2];
  if (::pipe(channel) != 0) return "<no pipe>";
  const pid_t pid = ::fork();
  if (pid < 0) return "<no fork>";
  if (pid == 0) {
    ::close(channel[0]);
    std::string result;
    bool ready = true;
    if (unprivileged && ::geteuid() == 0) {
      const passwd* nobody = ::getpwnam("nobody");
      // The order matters: the chown and the change of groups need root, which setuid gives up for
      // good, so it comes last.
      ready = nobody != nullptr &&
              (folder.isEmpty() || ::chown(QFile::encodeName(folder).constData(), nobody->pw_uid,
                                           nobody->pw_gid) == 0) &&
              ::setgroups(0, nullptr) == 0 && ::setgid(nobody->pw_gid) == 0 &&
              ::setuid(nobody->pw_uid) == 0;
      if (!ready) result = "<cannot become nobody>";
    }
    // A folder of the child's own for the copies of files written in place.
    char cache[] = "/tmp/tainor-test-cache-XXXXXX";
    // Made after the change of user, so that nobody owns it; the folder set in main belongs to the
    // user who started the tests.
    if (ready && unprivileged) {
      ready = ::mkdtemp(cache) != nullptr && ::setenv("XDG_CACHE_HOME", cache, 1) == 0;
      if (!ready) result = "<no cache folder>";
    }
    if (ready && fileSizeLimit > 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      // With SIGXFSZ ignored, a write beyond the limit fails with an error instead of killing the
      // child.
      const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        ready = false;
        result = "<no file-size limit>";
      }
    }
    if (ready && memoryHeadroom > 0) {
      const qint64 mapped = MappedBytes();
      const rlimit limit{static_cast<rlim_t>(mapped + memoryHeadroom),
                         static_cast<rlim_t>(mapped + memoryHeadroom)};
      if (mapped < 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) {
        ready = false;
        result = "<no memory limit>";
      }
    }
    // Whatever the body throws ends here: the child must never run on in the test.
    if (ready) {
      try {
        std::string produced;
        const std::string outcome = Outcome([&] { produced = body(); });
        result = outcome == "ok" ? produced : outcome;
      } catch (const std::exception& e) {
        result = std::string("<child threw ") + e.what() + ">";
      } catch (...) {
        result = "<child threw>";
      }
    }
    if (ready && unprivileged) {  // every copy was dropped: the folders are empty
      ::rmdir((std::string(cache) + "/tainor").c_str());
      // rmdir takes only an empty folder, so a forgotten copy makes it fail and shows up in the
      // result.
      if (::rmdir(cache) != 0) result += " <copies left in " + std::string(cache) + ">";
    }
    // Sent with plain write calls, since _exit flushes no streams. It also runs no destructors, so
    // the child does not delete the temporary folders it shares with the parent.
    const char* data = result.data();
    size_t left = result.size();
    while (left > 0) {
      const ssize_t n = ::write(channel[1], data, left);
      if (n <= 0) break;
      data += n;
      left -= static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string result;
  char buffer[4096];
  // Read to the end before waitpid: a child with more text than the pipe holds would otherwise
  // block while the parent waits for it.
  for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) result.append(buffer, n);
  ::close(channel[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "<child died>";
  return result;
}

const char* Describe(LockKind kind) {
  switch (kind) {
    case LockKind::kShared:
      return "a shared flock";
    case LockKind::kExclusive:
      return "an exclusive flock";
    case LockKind::kRecordRead:
      return "a record lock for reading";
    case LockKind::kRecordWrite:
      return "a record lock for writing";
  }
  return "?";
}

ForeignLock::ForeignLock(const QString& path, LockKind kind) {
  const QByteArray native = QFile::encodeName(path);
  if (kind == LockKind::kShared || kind == LockKind::kExclusive) {
    fd_ = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    // A flock belongs to the opened file description, so it conflicts with another opening even
    // within this process.
    if (fd_ < 0 || ::flock(fd_, kind == LockKind::kExclusive ? LOCK_EX : LOCK_SH) != 0) {
      throw std::runtime_error("cannot lock " + path.toStdString());
    }
    return;
  }
  int ready[2], release[2];
  if (::pipe(ready) != 0) throw std::runtime_error("no pipe");
  if (::pipe(release) != 0) throw std::runtime_error("no pipe");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("no fork");
  if (pid == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    const bool writing = kind == LockKind::kRecordWrite;
    const int fd = ::open(native.constData(), writing ? O_RDWR : O_RDONLY);
    struct flock record {};
    // A write lock needs a descriptor open for writing. Start and length stay 0, which means the
    // whole file.
    record.l_type = writing ? F_WRLCK : F_RDLCK;
    record.l_whence = SEEK_SET;
    const char held = fd >= 0 && ::fcntl(fd, F_SETLK, &record) == 0 ? '1' : '0';
    if (::write(ready[1], &held, 1) != 1) ::_exit(1);
    char ignored;
    // Blocks until the parent closes its end; the exit then drops the lock.
    while (::read(release[0], &ignored, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  child_ = pid;
  release_ = release[1];
  char held = '0';
  const bool answered = ::read(ready[0], &held, 1) == 1;
  ::close(ready[0]);
  // A constructor that throws gets no destructor call, so the child is released and reaped here.
  if (!answered || held != '1') {
    ::close(release_);
    ::waitpid(child_, nullptr, 0);
    throw std::runtime_error("cannot lock " + path.toStdString());
  }
}

ForeignLock::~ForeignLock() {
  if (fd_ >= 0) ::close(fd_);
  // Closing first lets the child end; waiting for it makes sure that the lock is gone when the
  // destructor returns.
  if (child_ > 0) {
    ::close(release_);
    ::waitpid(child_, nullptr, 0);
  }
}

}  // namespace tainor::testing
