// The text-file layer on POSIX systems (Linux): descriptors, advisory locks of both kinds,
// O_TMPFILE, extended attributes and the user's cache folder.
#include "textio/files.h"

#include "cache_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/falloc.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <random>
#include <utility>
#include <vector>

#include "journal.h"

namespace tainor::textio {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

void CloseQuietly(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (put == 0) errno = ENOSPC;
      return false;
    }
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

// A file system or a file kind that cannot be flushed has nothing to report. A file system
// that says it is read-only here has failed since it was written (the kernel makes it so
// on an error): what was not yet on the disk is lost, and the flush has failed.
bool Flushed(int fd) { return ::fsync(fd) == 0 || errno == EINVAL; }

std::string RandomLetters(std::size_t count) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 generator{std::random_device{}() ^
                                         static_cast<std::uint64_t>(::getpid()) << 32};
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kLetters) - 2);
  std::string letters;
  for (std::size_t i = 0; i < count; ++i) letters += kLetters[pick(generator)];
  return letters;
}

std::pair<std::string, std::string> SplitFolder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A descriptor closed at the end of its scope.
struct Descriptor {
  int fd = -1;
  Descriptor() = default;
  explicit Descriptor(int fd) : fd(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  int release() { return std::exchange(fd, -1); }
};

// Where a save goes: the folder that holds the file, the file's name in it, and the file
// itself where there is one, opened for writing. `shown` is the path reached, for people.
struct Place {
  Descriptor folder;  // O_PATH
  std::string name;
  Descriptor file;
  std::string shown;
};

// Finds the place one name at a time from the folder and name it starts with, each lookup
// the kernel's own: a link in the last place read from the folder it lies in and its folder
// part opened from there (relative links against their own folder, chains;
// a dangling link names the file to create). The file is opened without following a link,
// so that nothing is taken by a name that is not the one looked at. 0, the errno, or
// kNameChanged when a link was gone or no link any more at its second look.
constexpr int kNameChanged = -1;
int FindPlace(Place& place) {
  for (int links = 0;; ++links) {
    if (place.name.empty() || place.name == "." || place.name == "..") return EISDIR;
    place.file.fd = ::openat(place.folder.fd, place.name.c_str(),
                             O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (place.file.fd >= 0 || errno == ENOENT) return 0;
    if (errno != ELOOP || links == 40) return errno;
    std::vector<char> text(PATH_MAX + 1);
    const ssize_t length =
        ::readlinkat(place.folder.fd, place.name.c_str(), text.data(), text.size() - 1);
    if (length < 0) return errno == EINVAL || errno == ENOENT ? kNameChanged : errno;
    const std::string link(text.data(), static_cast<std::size_t>(length));
    auto [linkFolder, linkName] = SplitFolder(link);
    const int next =
        ::openat(place.folder.fd, linkFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (next < 0) return errno;
    ::close(place.folder.fd);
    place.folder.fd = next;
    place.name = std::move(linkName);
    place.shown = link.starts_with('/') ? link : SplitFolder(place.shown).first + "/" + link;
  }
}

// Why a file that may not be opened for writing (EPERM) is so, where an attribute says it.
std::string WhyNotPermitted(int folder, const std::string& name) {
  std::string reason = SystemText(EPERM);
  const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  int flags = 0;
  if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    if ((flags & FS_IMMUTABLE_FL) != 0)
      reason = "The file is marked immutable (chattr +i)";
    else if ((flags & FS_APPEND_FL) != 0)
      reason = "The file is marked append-only (chattr +a)";
  }
  if (fd >= 0) ::close(fd);
  return reason;
}

// Files that the kernel makes as they are read (/proc, /sys and their kin): their size says
// nothing of their text (0, or a page), so they are read to their end as cat reads them.
bool MadeAsRead(int fd, const struct stat& status) {
  if (status.st_size == 0) return true;
  struct statfs system {};
  if (::fstatfs(fd, &system) != 0) return false;
  switch (system.f_type) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

// ---- the files this process reads: their shared locks are no other program's

std::mutex g_readingMutex;
std::vector<std::pair<dev_t, ino_t>> g_reading;

void NoteReading(const struct stat& status, bool open) {
  std::lock_guard lock(g_readingMutex);
  const std::pair<dev_t, ino_t> file{status.st_dev, status.st_ino};
  if (open) {
    g_reading.push_back(file);
  } else if (const auto found = std::find(g_reading.begin(), g_reading.end(), file);
             found != g_reading.end()) {
    g_reading.erase(found);
  }
}

bool ReadHere(const struct stat& status) {
  std::lock_guard lock(g_readingMutex);
  return std::find(g_reading.begin(), g_reading.end(),
                   std::pair<dev_t, ino_t>{status.st_dev, status.st_ino}) != g_reading.end();
}

// ---- the new files that signal handlers remove

struct NewFileSlot {
  std::atomic<int> folder{-1};
  char name[64] = {};
};
NewFileSlot g_slots[16];

int TakeSlot(int folder, const std::string& name) {
  if (name.size() >= sizeof g_slots[0].name) return -1;
  for (int i = 0; i < 16; ++i) {
    int expected = -1;
    // -2 while the name is being written
    if (g_slots[i].folder.compare_exchange_strong(expected, -2)) {
      std::memcpy(g_slots[i].name, name.c_str(), name.size() + 1);
      g_slots[i].folder.store(folder);
      return i;
    }
  }
  return -1;
}

void ReleaseSlot(int& slot) {
  if (slot >= 0) g_slots[slot].folder.store(-1);
  slot = -1;
}

void RemoveNewFilesAndDie(int signal) {
  for (NewFileSlot& slot : g_slots) {
    const int folder = slot.folder.load();
    if (folder >= 0) ::unlinkat(folder, slot.name, 0);
  }
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  ::raise(signal);
}

// ---- strays

bool IsOurNewFileName(std::string_view name) {
  auto letters = [&](std::string_view rest, std::size_t count, bool capitals) {
    if (rest.size() != count) return false;
    for (const char c : rest) {
      const bool ok =
          (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (capitals && c >= 'A' && c <= 'Z');
      if (!ok) return false;
    }
    return true;
  };
  if (name.starts_with(kNewFilePrefix))
    return letters(name.substr(kNewFilePrefix.size()), 8, false);
  // The companion's new files of former versions.
  if (name.starts_with(".tcli-")) return letters(name.substr(6), 6, true);
  return false;
}

// The new text gathered for a write in place ("new-" and eight letters); the copies of
// former texts ("former-") are never removed but by the write they belong to.
bool IsGatheredTextName(std::string_view name) {
  if (!name.starts_with("new-") || name.size() != 12) return false;
  for (const char c : name.substr(4)) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// Our new files in the folder, of our own user, that nobody holds locked and that were not
// written to in the last seconds (a writer locks its file as it makes it) are left by a
// crash. Another user's are that user's business, whatever their names.
void RemoveStrays(int folder, bool (*ours)(std::string_view) = IsOurNewFileName) {
  const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* dir = ::fdopendir(listing);
  if (dir == nullptr) {
    ::close(listing);
    return;
  }
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    if (!ours(entry->d_name)) continue;
    const int fd = ::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat status {
    }, named{};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
        status.st_mtime + 2 < now && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(folder, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(named, status)) {
      ::unlinkat(folder, entry->d_name, 0);
    }
    ::close(fd);
  }
  ::closedir(dir);
}

// ---- identity

// The names of a file's extended attributes, each ending in a zero byte; false with errno.
bool AttributeNames(int fd, std::vector<char>& names) {
  for (;;) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) return false;
    names.resize(static_cast<std::size_t>(size) + 1);
    const ssize_t got = ::flistxattr(fd, names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;  // else grown meanwhile
  }
}

bool Listed(const std::vector<char>& names, const char* name) {
  for (std::size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
    if (std::strcmp(names.data() + at, name) == 0) return true;
  }
  return false;
}

// The former file's extended attributes (its ACLs among them) on the new file. False when
// one cannot be carried; an attribute the system has already given the same value counts.
// What the new file got from its folder alone (a default ACL) is taken off again: an ACL
// the former file lacked would give others access to it.
bool CopyAttributes(int from, int to) {
  std::vector<char> names;
  if (!AttributeNames(from, names)) return errno == ENOTSUP;
  std::vector<char> given;
  if (AttributeNames(to, given)) {
    for (std::size_t at = 0; at < given.size(); at += std::strlen(given.data() + at) + 1) {
      const char* name = given.data() + at;
      if (!Listed(names, name) && ::fremovexattr(to, name) != 0 && errno != ENODATA &&
          std::strcmp(name, "system.posix_acl_access") == 0)
        return false;
    }
  }
  const auto size = static_cast<ssize_t>(names.size());
  std::vector<char> value, present;
  for (ssize_t at = 0; at < size;) {
    const char* name = names.data() + at;
    at += static_cast<ssize_t>(std::strlen(name)) + 1;
    const ssize_t length = ::fgetxattr(from, name, nullptr, 0);
    if (length < 0) return false;
    value.resize(static_cast<std::size_t>(length) + 1);
    const ssize_t got = ::fgetxattr(from, name, value.data(), value.size());
    if (got < 0) return false;
    if (::fsetxattr(to, name, value.data(), static_cast<std::size_t>(got), 0) == 0) continue;
    present.resize(value.size());
    const ssize_t has = ::fgetxattr(to, name, present.data(), present.size());
    if (has != got || std::memcmp(present.data(), value.data(), static_cast<std::size_t>(got)) != 0)
      return false;
  }
  return true;
}

// Owner and group one at a time, so that the group is given where the owner cannot be;
// then the attributes; the rights last, without set-user and set-group bits that would
// belong to another owner. False when the new file cannot be the former one.
bool CarryIdentity(int former, const struct stat& status, int fd) {
  bool same = true;
  if (status.st_uid != ::geteuid() && ::fchown(fd, status.st_uid, static_cast<gid_t>(-1)) != 0)
    same = false;
  if (status.st_gid != ::getegid() && ::fchown(fd, static_cast<uid_t>(-1), status.st_gid) != 0)
    same = false;
  if (!same || !CopyAttributes(former, fd)) return false;
  // The rights after the attributes: an ACL taken off leaves its mask in the group's bits.
  struct stat now {};
  if (::fstat(fd, &now) != 0) return false;
  mode_t mode = status.st_mode & 07777;
  if (now.st_uid != status.st_uid) mode &= ~mode_t{S_ISUID};
  if (now.st_gid != status.st_gid) mode &= ~mode_t{S_ISGID};
  return ::fchmod(fd, mode) == 0 || (now.st_mode & 07777) == mode;
}

// Where room cannot be reserved ahead (no fallocate: exFAT through FUSE, ext2), the free
// room is checked instead, before the first byte: the blocks the new text needs beyond the
// file's own. A file system that tells nothing of its room is taken at its word.
bool RoomFor(int fd, std::uint64_t size) {
  struct statvfs room {};
  struct stat status {};
  if (::fstatvfs(fd, &room) != 0 || ::fstat(fd, &status) != 0) return true;
  const std::uint64_t block = room.f_frsize != 0 ? room.f_frsize : room.f_bsize;
  if (block == 0) return true;
  const std::uint64_t needed = (size + block - 1) / block * block;
  const std::uint64_t held = static_cast<std::uint64_t>(status.st_blocks) * 512;
  const std::uint64_t free = (::geteuid() == 0 ? room.f_bfree : room.f_bavail) * block;
  return needed <= held || needed - held <= free;
}

// ---- the user's own folder for copies

// Finishes an interrupted write in place of the open file before anything else; the file's
// status anew after one. The locks of a file this process reads are its own.
std::vector<Recovery> FinishInterruptedWrite(int fd, struct stat& status) {
  const journal::Identity file{static_cast<std::uint64_t>(status.st_dev),
                               static_cast<std::uint64_t>(status.st_ino), journal::BirthOf(fd)};
  std::vector<Recovery> done = journal::Recover(file, fd, !ReadHere(status));
  if (!done.empty()) ::fstat(fd, &status);
  return done;
}

std::string Absolute(const std::string& path) {
  if (path.starts_with('/')) return path;
  std::vector<char> here(PATH_MAX + 1);
  return ::getcwd(here.data(), here.size()) != nullptr ? std::string(here.data()) + "/" + path
                                                       : path;
}

// The file's path with every link followed, as the kernel names the folder it opened, for
// the journal of a write in place: its next run takes no link on the way. Where the kernel
// cannot name it, the path as given.
std::string JournalPath(int folder, const std::string& name, const std::string& given) {
  std::vector<char> text(PATH_MAX + 1);
  const std::string self = "/proc/self/fd/" + std::to_string(folder);
  const ssize_t length = ::readlink(self.c_str(), text.data(), text.size() - 1);
  const std::string path(text.data(), static_cast<std::size_t>(std::max<ssize_t>(length, 0)));
  if (!path.starts_with('/') || path.ends_with(" (deleted)")) return Absolute(given);
  return (path == "/" ? "" : path) + "/" + name;
}

}  // namespace

std::string SystemText(int error) { return std::strerror(error); }

// A BSD lock (flock) and a POSIX record lock (fcntl, as office suites and many editors
// take), each taken in turn. The record lock belongs to the open file itself (F_OFD_SETLK),
// so it sees the record locks of every other process and no other descriptor of this one
// can drop it. Only a lock held by someone else is a conflict.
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

// ---- reading

FileReader::FileReader(const std::string& path, Options options) : path_(path) {
  if (path.empty() || path.find('\0') != std::string::npos) Fail(SystemText(ENOENT));
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (options.nonBlocking ? O_NONBLOCK : 0));
  if (fd_ < 0) Fail(SystemText(errno));
  owned_ = true;
  struct stat status {};
  if (::fstat(fd_, &status) != 0) Fail(SystemText(errno));
  if (S_ISDIR(status.st_mode)) Fail(SystemText(EISDIR));
  regular_ = S_ISREG(status.st_mode);
  if (!regular_ && options.regularOnly) Fail(std::string(kNotRegular));
  if (regular_) {
    recovered_ = FinishInterruptedWrite(fd_, status);
    if (HeldByAnother(fd_, false)) Fail(std::string(kInUse));
    NoteReading(status, true);
    noted_ = true;
    madeAsRead_ = MadeAsRead(fd_, status);
    size_ = madeAsRead_ ? 0 : static_cast<std::uint64_t>(status.st_size);
    mtimeSeconds_ = status.st_mtim.tv_sec;
    mtimeNanoseconds_ = status.st_mtim.tv_nsec;
  } else if (options.nonBlocking) {
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  }
}

FileReader FileReader::Adopt(int fd, std::string name) {
  FileReader reader;
  reader.path_ = std::move(name);
  reader.fd_ = fd;
  struct stat status {};
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && at >= 0 && at <= status.st_size) {
    reader.regular_ = true;
    reader.size_ = static_cast<std::uint64_t>(status.st_size - at);
    reader.mtimeSeconds_ = status.st_mtim.tv_sec;
    reader.mtimeNanoseconds_ = status.st_mtim.tv_nsec;
  }
  return reader;
}

FileReader::FileReader(FileReader&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      owned_(std::exchange(other.owned_, false)),
      noted_(std::exchange(other.noted_, false)),
      regular_(other.regular_),
      madeAsRead_(other.madeAsRead_),
      size_(other.size_),
      read_(other.read_),
      mtimeSeconds_(other.mtimeSeconds_),
      mtimeNanoseconds_(other.mtimeNanoseconds_),
      recovered_(std::move(other.recovered_)) {}

FileReader::~FileReader() {
  if (noted_) {
    struct stat status {};
    if (::fstat(fd_, &status) == 0) NoteReading(status, false);
  }
  if (owned_) CloseQuietly(fd_);
}

void FileReader::Fail(const std::string& reason) const {
  throw FileError(FileError::Step::Open, path_, reason);
}

std::size_t FileReader::Read(char* buffer, std::size_t n) {
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, n);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw FileError(FileError::Step::Read, path_, SystemText(errno));
    read_ += static_cast<std::uint64_t>(got);
    if (regular_ && !madeAsRead_ && (read_ > size_ || (got == 0 && n > 0))) {
      struct stat status {};
      if (::fstat(fd_, &status) != 0) Fail(SystemText(errno));
      if (read_ != size_ || static_cast<std::uint64_t>(status.st_size) < size_ ||
          status.st_mtim.tv_sec != mtimeSeconds_ || status.st_mtim.tv_nsec != mtimeNanoseconds_)
        throw FileError(FileError::Step::Read, path_, std::string(kChangedWhileRead));
    }
    return static_cast<std::size_t>(got);
  }
}

std::string FileReader::Peek(std::size_t n) {
  std::string head(n, '\0');
  ssize_t got;
  while ((got = ::pread(fd_, head.data(), n, 0)) < 0 && errno == EINTR) {
  }
  if (got < 0) Fail(SystemText(errno));
  head.resize(static_cast<std::size_t>(got));
  return head;
}

// ---- writing

SafeWriter::SafeWriter(std::string path, Options options) : path_(std::move(path)) {
  if (path_.empty() || path_.find('\0') != std::string::npos)
    Fail(FileError::Step::Create, SystemText(ENOENT));
  if (path_.back() == '/') Fail(FileError::Step::Create, SystemText(EISDIR));
  // The folder as the path names it, opened once (the kernel follows the links on the way);
  // what opening the name in it reaches, by the kernel's rules for links
  // (fs.protected_symlinks among them), opened for nothing, so that it changes nothing and
  // cannot block.
  Place place;
  auto [folder, name] = SplitFolder(path_);
  place.folder.fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (place.folder.fd < 0) Fail(FileError::Step::Create, SystemText(errno));
  place.name = std::move(name);
  place.shown = path_;
  Descriptor reach(::openat(place.folder.fd, place.name.c_str(), O_PATH | O_CLOEXEC));
  struct stat reached {};
  if (reach.fd < 0 && errno != ENOENT) Fail(FileError::Step::Create, SystemText(errno));
  if (reach.fd >= 0 && ::fstat(reach.fd, &reached) != 0)
    Fail(FileError::Step::Create, SystemText(errno));
  if (reach.fd >= 0 && S_ISDIR(reached.st_mode)) Fail(FileError::Step::Create, SystemText(EISDIR));
  if (reach.fd >= 0 && !S_ISREG(reached.st_mode)) {
    // Renaming over a device or a pipe would replace it, not write to it.
    if (!options.straightThrough) Fail(FileError::Step::Create, std::string(kNotRegular));
    OpenStraightThrough(reach.fd, reached);
    return;
  }
  if (const int error = FindPlace(place); error != 0)
    Fail(FileError::Step::Create, error == kNameChanged ? std::string(kReplaced)
                                  : error == EPERM ? WhyNotPermitted(place.folder.fd, place.name)
                                                   : SystemText(error));
  // Found by names another user may change meanwhile: it must be what the kernel reached.
  struct stat status {};
  if (place.file.fd >= 0 && ::fstat(place.file.fd, &status) != 0)
    Fail(FileError::Step::Create, SystemText(errno));
  if (place.file.fd >= 0 ? reach.fd < 0 || !SameFile(status, reached) : reach.fd >= 0)
    Fail(FileError::Step::Create, std::string(kReplaced));
  former_ = place.file.release();
  if (former_ >= 0) recovered_ = FinishInterruptedWrite(former_, status);
  // The program may write the file it reads (a file replaced by its own cipher).
  if (former_ >= 0 && HeldByAnother(former_, true) && !ReadHere(status))
    Fail(FileError::Step::Create, std::string(kInUse));
  target_ = std::move(place.shown);
  name_ = std::move(place.name);
  // Read access, so that the folder can be flushed; a folder that can only be searched
  // can still take the file.
  folder_ = ::openat(place.folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0 && errno == EACCES) {
    folder_ = place.folder.release();
    folderFlushable_ = false;
  }
  if (folder_ < 0) Fail(FileError::Step::Create, SystemText(errno));
  RemoveStrays(folder_);

  if (former_ < 0) {
    OpenReplacement(nullptr);
  } else if (status.st_nlink > 1) {
    OpenInPlace(status, "The file has other names (hard links)");
  } else {
    OpenReplacement(&status);
  }
}

// A device, a pipe or a terminal, written as it is: what was reached, opened again through
// its descriptor (without /proc, by the path, and then it must be the same).
void SafeWriter::OpenStraightThrough(int reach, const struct stat& reached) {
  std::string self = "/proc/self/fd/" + std::to_string(reach);
  if (::access("/proc/self/fd", X_OK) != 0) self = path_;
  fd_ = ::open(self.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0 && errno == ENXIO)  // a pipe nobody reads yet
    fd_ = ::open(self.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd_ < 0) Fail(FileError::Step::Create, SystemText(errno));
  struct stat status {};
  if (::fstat(fd_, &status) != 0) Fail(FileError::Step::Create, SystemText(errno));
  if (!SameFile(status, reached)) Fail(FileError::Step::Create, std::string(kReplaced));
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  straight_ = true;
  target_ = path_;
}

SafeWriter::~SafeWriter() { Abandon(); }

// A new file beside the target: anonymous where the system can make one and give it a
// name later, so that nothing is left behind by a crash while it is written; else under a
// short name of our own, locked at once. A name made from the target's would not always
// fit: the target's may already be as long as a name can be (255 bytes).
void SafeWriter::OpenReplacement(const struct stat* former) {
  const mode_t mode = former != nullptr ? 0600 : 0666;
  int error = 0;
  if (::access("/proc/self/fd", X_OK) == 0) {
    fd_ = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd_ >= 0) anonymous_ = true;
    error = errno;
  }
  if (fd_ < 0 && error != EACCES && error != EPERM && error != EROFS && error != ENOSPC &&
      error != EDQUOT) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string candidate = std::string(kNewFilePrefix) + RandomLetters(8);
      fd_ = ::openat(folder_, candidate.c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      if (fd_ >= 0) {
        temporary_ = candidate;
        slot_ = TakeSlot(folder_, temporary_);
        break;
      }
      if (errno != EEXIST) break;
    }
    error = errno;
  }
  if (fd_ < 0) {
    if (former != nullptr && (error == EACCES || error == EPERM)) {
      OpenInPlace(*former, "The folder takes no new file");
      return;
    }
    Fail(FileError::Step::Create, SystemText(error));
  }
  // Locked from its making until it has the target's name: another save's clean-up takes
  // only the new files that nobody holds.
  ::flock(fd_, LOCK_EX | LOCK_NB);
  if (former != nullptr && !CarryIdentity(former_, *former, fd_)) {
    CloseQuietly(fd_);
    if (!temporary_.empty()) ::unlinkat(folder_, temporary_.c_str(), 0);
    ReleaseSlot(slot_);
    temporary_.clear();
    anonymous_ = false;
    OpenInPlace(*former,
                "The file's owner, group, rights or attributes cannot be given to a new file");
  }
}

struct SafeWriter::InPlace {
  journal::Folder cache;
  journal::InPlaceWrite write;
};

// The former text goes to a copy in the user's own folder, flushed, before anything else;
// the new text is gathered beside it, so that Commit knows its size before the file is
// touched and a journal can name both. Where no copy can be kept, nothing safe is possible:
// refuse.
void SafeWriter::OpenInPlace(const struct stat& former, const std::string& why) {
  inPlace_ = true;
  std::string folder;
  auto refuse = [&](int error) {
    const std::string where = folder.empty() ? "" : " in " + Quoted(folder);
    Fail(FileError::Step::Create, why + ", so the file must be written in place, and no copy of " +
                                      "its text can be kept" + where + ": " + SystemText(error));
  };
  // The file may be written but not read.
  journal::File source(
      ::openat(folder_, name_.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (!source.isOpen()) refuse(errno);
  struct stat opened {};
  if (::fstat(source.fd(), &opened) != 0 || !SameFile(opened, former))
    Fail(FileError::Step::Create, std::string(kReplaced));
  inPlaceWrite_ = std::make_unique<InPlace>();
  journal::Folder& cache = inPlaceWrite_->cache;
  std::string cacheRefusal;
  if (!journal::OpenCacheFolder(cache, true, folder, cacheRefusal)) {
    Fail(FileError::Step::Create, why + ", so the file must be written in place, and no copy of " +
                                      "its text can be kept in " + Quoted(folder) + ": " +
                                      cacheRefusal);
  }
  RemoveStrays(cache.fd(), IsGatheredTextName);
  journal::RemoveStrayGroups(cache);
  const journal::Identity file{static_cast<std::uint64_t>(former.st_dev),
                               static_cast<std::uint64_t>(former.st_ino),
                               journal::BirthOf(source.fd())};
  // Until the file is touched, a signal takes both copies with it.
  auto made = [&](const std::string& name) {
    (name.ends_with(".former") ? copySlot_ : stagingSlot_) = TakeSlot(cache.fd(), name);
  };
  if (!inPlaceWrite_->write.Begin(cache, source, file, static_cast<std::uint64_t>(former.st_size),
                                  JournalPath(folder_, name_, target_), made))
    refuse(errno);
}

void SafeWriter::Write(std::string_view bytes) {
  if (done_) return;
  const int fd = inPlaceWrite_ ? inPlaceWrite_->write.fresh().fd() : fd_;
  if (!WriteAll(fd, bytes.data(), bytes.size())) Fail(FileError::Step::Write, SystemText(errno));
  written_ += bytes.size();
}

void SafeWriter::Commit() {
  if (done_) return;
  if (straight_) {
    const int fd = std::exchange(fd_, -1);
    const bool flushed = Flushed(fd) || errno == ENOTTY;
    const int error = errno;
    if (::close(fd) != 0 && flushed) Fail(FileError::Step::Write, SystemText(errno));
    if (!flushed) Fail(FileError::Step::Write, SystemText(error));
  } else if (inPlace_) {
    CommitInPlace();
  } else {
    CommitReplacement();
  }
  done_ = true;
  Abandon();
}

void SafeWriter::CommitReplacement() {
  // On the disk before it takes the former file's place, so that a crash leaves the former
  // text or the new one.
  if (!Flushed(fd_)) Fail(FileError::Step::Write, SystemText(errno));
  if (anonymous_) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < 100 && temporary_.empty(); ++attempt) {
      const std::string candidate = std::string(kNewFilePrefix) + RandomLetters(8);
      if (::linkat(AT_FDCWD, self.c_str(), folder_, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        temporary_ = candidate;
        slot_ = TakeSlot(folder_, temporary_);
      } else if (errno != EEXIST) {
        Fail(FileError::Step::Create, SystemText(errno));
      }
    }
    if (temporary_.empty()) Fail(FileError::Step::Create, SystemText(EEXIST));
  }
  // A second descriptor keeps the new file locked past the close below, until it has the
  // target's name; the whole file system is flushed through it where the folder may be
  // entered but not read (and so cannot be flushed).
  Descriptor held(::dup(fd_));
  if (held.fd < 0) Fail(FileError::Step::Write, SystemText(errno));
  // Some file systems report a failed write only at the close.
  if (::close(std::exchange(fd_, -1)) != 0) Fail(FileError::Step::Write, SystemText(errno));
  // The last step can be refused too (a sticky folder keeps another user's file from
  // being replaced): then the former file stays and the user is told why.
  if (const int error = RenameIntoPlace(); error != 0)
    Fail(FileError::Step::Create, error == EEXIST ? std::string(kReplaced) : SystemText(error));
  temporary_.clear();
  ReleaseSlot(slot_);
  // The rename itself on the disk: without this a power cut can bring the former file back.
  const bool flushed = folderFlushable_ ? ::fsync(folder_) == 0 : ::syncfs(held.fd) == 0;
  if (!flushed && errno != EINVAL) Fail(FileError::Step::Write, SystemText(errno));
}

// The new file takes the name only while the name is still what was opened: the former
// file, or no file. Another user who shares the folder may have put something else there
// (EEXIST then); whatever it is stays as it is. 0, or the errno.
int SafeWriter::RenameIntoPlace() {
  struct stat now {
  }, was{};
  const bool named = ::fstatat(folder_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
  if (!named && errno != ENOENT) return errno;
  if (former_ >= 0) {
    if (!named || ::fstat(former_, &was) != 0 || !SameFile(now, was)) return EEXIST;
    return ::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) == 0 ? 0 : errno;
  }
  if (named) return EEXIST;
  if (::renameat2(folder_, temporary_.c_str(), folder_, name_.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;  // else the file system cannot
  return ::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) == 0 ? 0 : errno;
}

void SafeWriter::CommitInPlace() {
  // From here on the copies may be all that is left of the former text: a signal keeps them.
  ReleaseSlot(copySlot_);
  ReleaseSlot(stagingSlot_);
  // Room for the new text first: a full disk is found before the file is touched. The size
  // stays (a failed reservation may have taken some blocks, never the text's length).
  if (written_ > 0 &&
      ::fallocate(former_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(written_)) != 0) {
    const int error = errno;
    const bool unsupported = error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
    if (unsupported && !RoomFor(former_, written_))
      Fail(FileError::Step::Write, SystemText(ENOSPC));
    if (!unsupported) {
      struct stat status {};
      if (::fstat(former_, &status) == 0) ::ftruncate(former_, status.st_size);  // frees them
      Fail(FileError::Step::Write, SystemText(error));
    }
  }
  journal::File target(std::exchange(former_, -1));
  bool touched = false, kept = false;
  if (!inPlaceWrite_->write.Commit(target, written_, touched, kept)) {
    const int error = errno;
    Fail(FileError::Step::Write, SystemText(error), kept ? inPlaceWrite_->write.formerPath() : "");
  }
  if (!target.Close()) Fail(FileError::Step::Write, SystemText(errno));
}

void SafeWriter::Abandon() noexcept {
  CloseQuietly(fd_);
  if (!temporary_.empty() && folder_ >= 0) ::unlinkat(folder_, temporary_.c_str(), 0);
  temporary_.clear();
  ReleaseSlot(slot_);
  ReleaseSlot(stagingSlot_);
  ReleaseSlot(copySlot_);
  inPlaceWrite_.reset();  // the copies go, unless a journal must stay
  CloseQuietly(former_);
  CloseQuietly(folder_);
  done_ = true;
}

void SafeWriter::Fail(FileError::Step step, const std::string& reason, std::string keptCopy) {
  Abandon();
  throw FileError(step, path_, reason, std::move(keptCopy));
}

void WriteAll(int fd, std::string_view bytes, const std::string& name) {
  if (!WriteAll(fd, bytes.data(), bytes.size()))
    throw FileError(FileError::Step::Write, name, SystemText(errno));
}

std::vector<Recovery> RecoverInterruptedWrites() {
  return journal::Recover(std::nullopt, -1, true);
}

void RemoveNewFilesOnSignals() {
  struct sigaction action {};
  action.sa_handler = RemoveNewFilesAndDie;
  ::sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction former {};
    // A signal the caller's parent set to be ignored stays ignored (nohup).
    if (::sigaction(signal, nullptr, &former) == 0 && former.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace tainor::textio
