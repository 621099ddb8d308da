// Helpers of the text-file tests: real files in a temporary folder, and children
// that run a step under a file-size limit or without root's privileges.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <string>

namespace tainor::testing {

class TempFolder {
 public:
  TempFolder();
  QString path() const { return dir_.path(); }
  QString Path(const QString& name) const { return dir_.filePath(name); }
  QString Write(const QString& name, const QByteArray& bytes) const;
  // The names in the folder, sorted: left-over temporary files show up here.
  QStringList Names() const;

 private:
  QTemporaryDir dir_;
};

QByteArray ReadBytes(const QString& path);

// Runs body in a forked child and returns its result, or the message of the
// tainor::Exception it threw. With unprivileged set, a child of root first hands
// `folder` (if given) to the user nobody and becomes that user, so permissions count.
// fileSizeLimit > 0 sets RLIMIT_FSIZE (SIGXFSZ ignored) for a short write;
// memoryHeadroom > 0 lets the child map only that many bytes more than it has.
std::string InChild(const std::function<std::string()>& body, bool unprivileged,
                    const QString& folder = {}, long fileSizeLimit = 0, qint64 memoryHeadroom = 0);

// The locks other programs take: BSD locks (flock), shared or exclusive, and POSIX record
// locks (fcntl) on the whole file, for reading or writing.
enum class LockKind { kShared, kExclusive, kRecordRead, kRecordWrite };

const char* Describe(LockKind kind);

// Holds a lock on a file as another program would. A record lock is held by a child
// process: within one process such locks never conflict.
class ForeignLock {
 public:
  ForeignLock(const QString& path, LockKind kind);
  ~ForeignLock();
  ForeignLock(const ForeignLock&) = delete;
  ForeignLock& operator=(const ForeignLock&) = delete;

 private:
  int fd_ = -1;
  int release_ = -1;  // closed to let the child go
  int child_ = -1;
};

// Runs a file operation and gives back the message it threw, or "ok".
std::string Outcome(const std::function<void()>& operation);

std::string Utf8(const QString& text);

}  // namespace tainor::testing
