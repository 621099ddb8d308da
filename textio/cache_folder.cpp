/*
 * Opens the per-user cache folder and the files in it, handing back descriptors rather than paths.
 * OpenCacheFolder picks a base folder from the environment or the password database, holds it open
 * while it makes and opens "tainor" beneath it, then checks owner and mode. The descriptor it
 * returns is what OpenCacheFile takes as `folder`. Checks run on what was already opened, so
 * renaming a path meanwhile cannot swap the object checked.
 */
#include "cache_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tainor::textio {

namespace {

// The folders above ours, as the user's environment names them (links followed there).
bool MakeFolders(const std::string& path) {
  // Starting at 1 skips the root slash: "/a/b" makes "/a", then "/a/b" on the last pass, where
  // npos takes the whole path.
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

// $XDG_CACHE_HOME, or ~/.cache; empty when there is no home.
std::string CacheHome() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') return cache;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.cache";
  const passwd* user = ::getpwuid(::geteuid());
  if (user == nullptr || user->pw_dir == nullptr || user->pw_dir[0] != '/') return {};
  return std::string(user->pw_dir) + "/.cache";
}

}  // namespace

int OpenCacheFolder(std::string& path, std::string& reason, bool make) {
  const std::string home = CacheHome();
  if (home.empty()) {
    reason = std::strerror(ENOENT);
    return -1;
  }
  path = home + "/tainor";
  int parent = -1;
  // When MakeFolders fails, parent stays -1 and its errno supplies the reason below.
  if (!make || MakeFolders(home)) parent = ::open(home.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) {
    reason = std::strerror(errno);
    return -1;
  }
  if (make && ::mkdirat(parent, "tainor", 0700) != 0 && errno != EEXIST) {
    reason = std::strerror(errno);
    ::close(parent);
    return -1;
  }
  const int folder = ::openat(parent, "tainor", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // Saved at once, since fstatat and close may overwrite errno.
  const int error = errno;
  struct stat status {};
  // With O_DIRECTORY a link may fail as ENOTDIR, so a second look tells it from a plain file.
  const bool link = folder < 0 && ::fstatat(parent, "tainor", &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISLNK(status.st_mode);
  ::close(parent);
  if (folder < 0) {
    reason = link ? "The folder is a symbolic link" : std::strerror(error);
    return -1;
  }
  if (::fstat(folder, &status) != 0 || status.st_uid != ::geteuid()) {
    reason = "The folder belongs to another user";
    ::close(folder);
    return -1;
  }
  // Any other mode is reset, narrower ones too: 0500 also becomes 0700.
  if ((status.st_mode & 07777) != 0700 && ::fchmod(folder, 0700) != 0) {
    reason = std::strerror(errno);
    ::close(folder);
    return -1;
  }
  return folder;
}

int OpenCacheFile(int folder, const char* name, int flags) {
  const int fd = ::openat(folder, name, flags | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat status {};
  int error = 0;
  if (::fstat(fd, &status) != 0) {
    error = errno;
  } else if (!S_ISREG(status.st_mode)) {
    error = EINVAL;
  } else if (status.st_uid != ::geteuid()) {
    error = EACCES;
  } else if ((status.st_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0) {
    error = errno;
  }
  if (error == 0) return fd;
  ::close(fd);
  // Set after close, which may change errno itself.
  errno = error;
  return -1;
}

}  // namespace tainor::textio
