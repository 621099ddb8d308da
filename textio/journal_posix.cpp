// The journal's steps on files, for POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <utility>

#include "cache_folder.h"
#include "journal.h"

namespace tainor::textio::journal {

// The descriptor held before is closed first, so assigning over an open File leaks nothing.
// Without the self check, a File moved onto itself would be closed and left at -1.
File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.Release();
  }
  return *this;
}

// The caller owns the descriptor from here on; the -1 left behind makes a later Close do nothing.
int File::Release() noexcept { return std::exchange(fd_, -1); }

bool File::Close() noexcept {
  if (fd_ < 0) return true;
  // The field is emptied before the call, so even a failed close is not tried a second time on a
  // number the system may have given out again.
  return ::close(std::exchange(fd_, -1)) == 0;
}

// One successful read is enough: got may be less than n, and is 0 at the end of the file.
bool File::ReadAt(std::uint64_t at, char* buffer, std::size_t n, std::size_t& got) {
  for (;;) {
    const ssize_t read = ::pread(fd_, buffer, n, static_cast<off_t>(at));
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return false;
    got = static_cast<std::size_t>(read);
    return true;
  }
}

bool File::WriteAt(std::uint64_t at, const char* bytes, std::size_t n) {
  while (n > 0) {
    const ssize_t put = ::pwrite(fd_, bytes, n, static_cast<off_t>(at));
    if (put < 0 && errno == EINTR) continue;
    // A write may take only part: of 10 bytes at offset 100, 4 taken leave 6 to go at 104. A count
    // of 0 sets no errno, so one is given here.
    if (put <= 0) {
      if (put == 0) errno = ENOSPC;
      return false;
    }
    bytes += put;
    n -= static_cast<std::size_t>(put);
    at += static_cast<std::uint64_t>(put);
  }
  return true;
}

bool File::Cut(std::uint64_t size) { return ::ftruncate(fd_, static_cast<off_t>(size)) == 0; }

// A file system that cannot be flushed has nothing to report; one that says it is read-only
// has failed since it was written (see Flushed in files_posix.cpp).
bool File::Flush() { return ::fsync(fd_) == 0 || errno == EINVAL; }

bool File::Status(Identity& identity, std::uint64_t& size) {
  struct stat status {};
  if (::fstat(fd_, &status) != 0) return false;
  identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
              BirthOf(fd_)};
  // Anything but a regular file reports size 0.
  size = S_ISREG(status.st_mode) ? static_cast<std::uint64_t>(status.st_size) : 0;
  return true;
}

bool File::LockAlone() {
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    return errno != EWOULDBLOCK;  // a file system without locks has no other holder
  }
  return true;
}

// Nanoseconds since the epoch (2 s and 5 ns give 2000000005), or 0 where the file system does not
// tell the birth time.
std::uint64_t BirthOf(int fd) {
  struct statx status {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &status) != 0 ||
      (status.stx_mask & STATX_BTIME) == 0)
    return 0;
  return static_cast<std::uint64_t>(status.stx_btime.tv_sec) * 1000000000u +
         status.stx_btime.tv_nsec;
}

// Opening through /proc gives a new open file with its own access mode, so it can be written even
// where fd was opened only for reading.
File Reopen(int fd) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return File(::open(self.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

File OpenPath(const std::string& path) {
  // One name at a time from the root, none of them a link: the journal's path has its links
  // followed already, so a link met now was put there since, and where it leads is none of
  // this write's business (another file, perhaps another user's, perhaps on another device).
  File folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  // Skips the leading slash, so the path must be absolute. For "/a/b/c" the loop opens a, then b,
  // and leaves c for the last open.
  std::size_t start = 1;
  for (std::size_t slash; folder.isOpen() && (slash = path.find('/', start)) != path.npos;
       start = slash + 1) {
    const std::string name = path.substr(start, slash - start);
    if (name.empty()) continue;
    File next(::openat(folder.fd(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    // With these flags a link fails as ENOTDIR, just as a plain file in a folder's place does;
    // looking at the name itself tells the two apart.
    if (!next.isOpen() && errno == ENOTDIR &&
        ::fstatat(folder.fd(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(status.st_mode))
      errno = ELOOP;
    folder = std::move(next);
  }
  if (!folder.isOpen()) return File();
  // O_NONBLOCK keeps the open from waiting on a FIFO, which the check below then refuses.
  File file(::openat(folder.fd(), path.substr(start).c_str(),
                     O_RDWR | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
  struct stat status {};
  if (file.isOpen() && (::fstat(file.fd(), &status) != 0 || !S_ISREG(status.st_mode))) {
    file.Close();
    errno = EINVAL;
  }
  return file;
}

bool Absolute(std::string_view path) { return path.starts_with('/'); }

std::string Plain(std::string path) { return path; }

std::string Folder::PathOf(const std::string& name) const { return path_ + "/" + name; }

bool Folder::Names(std::vector<std::string>& names) {
  // A fresh descriptor, because closedir closes the one it was given and fd_ must stay open.
  const int listing = ::openat(fd_.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return false;
  DIR* dir = ::fdopendir(listing);
  // After a failure fdopendir has not taken the descriptor over, so it is closed here.
  if (dir == nullptr) {
    ::close(listing);
    return false;
  }
  while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
  ::closedir(dir);
  return true;
}

// O_EXCL makes an existing name fail with EEXIST instead of opening it.
File Folder::Create(const std::string& name) {
  return File(
      ::openat(fd_.fd(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
}

File Folder::Open(const std::string& name) {
  return File(OpenCacheFile(fd_.fd(), name.c_str(), O_RDWR | O_NONBLOCK));
}

bool Folder::Rename(const std::string& from, const std::string& to) {
  return ::renameat(fd_.fd(), from.c_str(), fd_.fd(), to.c_str()) == 0;
}

// A name already gone counts as removed.
bool Folder::Remove(const std::string& name) {
  return ::unlinkat(fd_.fd(), name.c_str(), 0) == 0 || errno == ENOENT;
}

bool Folder::Flush() { return fd_.Flush(); }

// Strictly older: with 60 seconds, a file written at 1000 counts from 1061. A name that cannot be
// examined is not older.
bool Folder::Older(const std::string& name, int seconds) {
  struct stat status {};
  return ::fstatat(fd_.fd(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
         status.st_mtime + seconds < std::time(nullptr);
}

bool OpenCacheFolder(Folder& folder, bool make, std::string& path, std::string& reason) {
  // The qualifier matters: the bare name would find this function's own overload first. The folder
  // is replaced only on success.
  const int fd = textio::OpenCacheFolder(path, reason, make);
  if (fd < 0) return false;
  folder = Folder(fd, path);
  return true;
}

}  // namespace tainor::textio::journal
