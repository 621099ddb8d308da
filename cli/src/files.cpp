#include "files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tainor::cli {

namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// Only a lock held by someone else is a conflict; a file system without locks is no failure.
bool LockConflicts(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK;
  }
  return false;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

std::string SystemText(int error) { return std::strerror(error); }

InputFile::InputFile(const std::string& path) : name_(path) {
  if (path == "-") {
    name_ = "standard input";
    fd_ = STDIN_FILENO;
    return;
  }
  auto fail = [&](int error) {
    throw Error("Cannot open file " + Quoted(path) + ". " + SystemText(error));
  };
  if (path.empty()) fail(ENOENT);
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) fail(errno);
  owned_ = true;
  struct stat status {};
  if (::fstat(fd_, &status) != 0) fail(errno);
  if (S_ISDIR(status.st_mode)) fail(EISDIR);
}

InputFile::~InputFile() {
  if (owned_ && fd_ >= 0) ::close(fd_);
}

Input InputFile::AsInput() {
  return Input{name_, [fd = fd_, name = name_](char* buffer, std::size_t n) -> std::size_t {
                 for (;;) {
                   const ssize_t got = ::read(fd, buffer, n);
                   if (got >= 0) return static_cast<std::size_t>(got);
                   if (errno == EINTR) continue;
                   throw Error("Cannot read file " + Quoted(name) + ". " + SystemText(errno));
                 }
               }};
}

void WriteAll(int fd, std::string_view bytes, const std::string& name) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      const int error = put < 0 ? errno : EIO;
      throw Error("Stream write error " + Quoted(name) + ". " + SystemText(error));
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  auto fail = [&](const std::string& reason) {
    if (formerFd_ >= 0) ::close(formerFd_);
    formerFd_ = -1;
    throw Error("Cannot create file " + Quoted(path_) + ". " + reason);
  };
  if (path_.empty() || path_.back() == '/') fail(SystemText(path_.empty() ? ENOENT : EISDIR));
  // Open a former file as emptying it would, to fail with the system's own reason (read
  // only, a folder) and to hold its lock until the new file is in place; nothing changes.
  mode_t mode = 0;
  formerFd_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (formerFd_ < 0 && errno != ENOENT) fail(SystemText(errno));
  if (formerFd_ >= 0) {
    struct stat status {};
    if (::fstat(formerFd_, &status) != 0) fail(SystemText(errno));
    // Renaming over a device or a pipe would replace it, not write to it.
    if (!S_ISREG(status.st_mode)) fail("Not a regular file");
    if (LockConflicts(formerFd_)) fail("The file is in use by another program");
    mode = status.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  // A short name, so that it fits wherever the target's own name fits.
  std::string name = FolderOf(path_) + "/.tcli-XXXXXX";
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  fd_ = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd_ < 0) fail(SystemText(errno));
  temporary_ = buffer.data();
  LockConflicts(fd_);  // nobody reads it half-done right after the rename
  if (::fchmod(fd_, mode) != 0) {
    const int error = errno;
    ::close(fd_), fd_ = -1;
    ::unlink(temporary_.c_str()), temporary_.clear();
    fail(SystemText(error));
  }
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  if (formerFd_ >= 0) ::close(formerFd_);
}

void OutputFile::Fail(const std::string& message) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  throw Error(message);
}

void OutputFile::Write(std::string_view bytes) {
  try {
    WriteAll(fd_, bytes, path_);
  } catch (const Error& error) {
    Fail(error.what());
  }
}

void OutputFile::Commit() {
  auto fail = [&](int error) {
    Fail("Stream write error " + Quoted(path_) + ". " + SystemText(error));
  };
  if (::fsync(fd_) != 0 && errno != EINVAL) fail(errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) fail(errno);
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) fail(errno);
  temporary_.clear();
}

}  // namespace tainor::cli
