// Writes in place that a kill, a crash or a power cut cannot leave mixed: the journal.
//
// A write in place keeps a group of files in the user's cache folder, named by one id of
// eight letters:
//   inplace-<id>.former   the former text, copied and flushed before anything else;
//   inplace-<id>.new      the new text, gathered while it is written, flushed at Commit;
//   inplace-<id>.journal  written whole as inplace-<id>.part, flushed, renamed so and the
//                         folder flushed; only then is the file touched.
// The journal is text, one field a line, the path last so that it may hold any byte:
//   tainor write in place 1
//   wants new             (or "wants former": the text the file must end with)
//   device <st_dev, or the volume's serial number on Windows, decimal>
//   inode <st_ino, or the file index on Windows, decimal>
//   born <the file's birth time, nanoseconds, decimal>  (where the file system keeps one)
//   former <bytes>
//   new <bytes>
//   path <the file's absolute path, links followed, up to the end of the journal>
// The writer locks its .former from its creation to its end, so a group whose .former
// nobody locks is no live write's. The file is written over from its start, cut to the
// new size and flushed; then the journal goes, then the copies. A write that fails midway
// rewrites the journal to want the former text before it puts that text back.
//
// The next run that opens or saves a file of that device and inode, and the window at
// start for every journal, does what the journal wants: a file that holds the wanted text
// is left so; a file each of whose bytes is the former or the new text's byte at its place
// (or a zero past the former end) gets the wanted text, flushed; a file that is neither, or
// another file at the path on the same device (another inode, or the same inode born at
// another time), was changed since and is left as it is.
// Then the journal goes, and its copies. A file that cannot be reached or written keeps its
// journal for a later run. A group without a journal never touched its file: removed.
//
// The logic and the format are the system's alike (journal.cpp); the few steps it takes
// on files are the system's own (journal_posix.cpp, journal_windows.cpp: there a File is a
// C library descriptor wrapping a handle, and names are UTF-8).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textio/files.h"

namespace tainor::textio::journal {

// A file: its device and inode, and its birth time (nanoseconds, 0 where the file system
// keeps none), which tells a file from a later one given the same inode number once it was
// removed.
struct Identity {
  std::uint64_t device = 0, inode = 0, birth = 0;
  // The same inode born at the same time; where a birth time is not known, the same inode on
  // the same device. A device's number may change between starts (a stick plugged in anew,
  // an image mounted on another loop device); the birth time stays with the file.
  bool Same(const Identity& other) const {
    if (inode != other.inode) return false;
    if (birth != 0 && other.birth != 0) return birth == other.birth;
    return device == other.device;
  }
};

// The birth time of the open file, 0 where it is not known.
std::uint64_t BirthOf(int fd);

struct Entry {
  bool wantsNew = true;
  Identity file;
  std::uint64_t formerSize = 0, newSize = 0;
  std::string path;
};

std::string Format(const Entry& entry);
std::optional<Entry> Parse(std::string_view text);

// ---- the system's steps: each false (or a closed File) with the reason in errno

// An open file, closed with the object.
class File {
 public:
  File() = default;
  explicit File(int fd) : fd_(fd) {}
  File(File&& other) noexcept : fd_(other.Release()) {}
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { Close(); }

  bool isOpen() const noexcept { return fd_ >= 0; }
  int fd() const noexcept { return fd_; }
  int Release() noexcept;
  bool Close() noexcept;  // false when the system reports a failed write only now
  // Up to n bytes at `at`; got 0 at the end.
  bool ReadAt(std::uint64_t at, char* buffer, std::size_t n, std::size_t& got);
  bool WriteAt(std::uint64_t at, const char* bytes, std::size_t n);
  bool Cut(std::uint64_t size);
  bool Flush();
  bool Status(Identity& identity, std::uint64_t& size);
  // An exclusive lock of ours, taken without waiting: false when another holds one.
  bool LockAlone();

 private:
  int fd_ = -1;
};

// The same file open anew for reading and writing (not through its name).
File Reopen(int fd);
// The regular file a path names, open for reading and writing; ELOOP where a name on the
// way is a symbolic link (the path has them followed already).
File OpenPath(const std::string& path);
// True for a path a journal may name: absolute in the system's own terms.
bool Absolute(std::string_view path);
// The path as a journal and a message name it: on Windows without the prefix of long paths
// ("\\?\"), which OpenPath adds again; elsewhere as it is.
std::string Plain(std::string path);

// The cache folder, open.
class Folder {
 public:
  Folder() = default;
  Folder(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  const std::string& path() const noexcept { return path_; }
  std::string PathOf(const std::string& name) const;
  bool isOpen() const noexcept { return fd_.isOpen(); }
  int fd() const noexcept { return fd_.fd(); }
  bool Names(std::vector<std::string>& names);
  File Create(const std::string& name);  // a new file of ours alone
  File Open(const std::string& name);    // one of ours, for reading and writing, no link
  bool Rename(const std::string& from, const std::string& to);
  bool Remove(const std::string& name);
  bool Flush();
  // True when the entry was last changed seconds ago or longer (so not a file being made).
  bool Older(const std::string& name, int seconds);

 private:
  File fd_;
  std::string path_;
};

// The user's own cache folder (cache_folder.h), made where missing when `make`; false with
// the reason.
bool OpenCacheFolder(Folder& folder, bool make, std::string& path, std::string& reason);

// ---- the logic

// A write in place from its copies to its end; each step false with errno on a failure.
class InPlaceWrite {
 public:
  // Makes the group: the former text copied from `source` (formerSize bytes) and flushed,
  // the file for the new text made; `made` hears each name as soon as its file is there.
  // False with errno (nothing left then).
  bool Begin(Folder& cache, File& source, Identity file, std::uint64_t formerSize, std::string path,
             const std::function<void(const std::string&)>& made);
  File& fresh() noexcept { return new_; }
  const std::string& formerPath() const noexcept { return formerPath_; }
  // Flushes the new text (newSize bytes), writes the journal, writes the file over from it
  // and flushes it, then drops the journal and the copies. On a failure before the file is
  // touched, false with errno and `touched` false; after it, the former text is put back
  // first: `touched` true and `kept` false when it is back, else the journal stays (wanting
  // the former text) and `kept` is true.
  bool Commit(File& target, std::uint64_t newSize, bool& touched, bool& kept);
  // Drops the group, unless a journal must stay.
  void Drop() noexcept;
  ~InPlaceWrite() { Drop(); }

 private:
  bool WriteJournal(const Entry& entry);
  Folder* cache_ = nullptr;
  std::string id_, formerPath_;
  File former_, new_;
  Entry entry_;
  bool journaled_ = false, keep_ = false;
};

// Finishes the interrupted writes of `file` (every one when `file` is empty), found in the
// cache folder, and says what became of each. `open` is the file already open by the caller
// (reopened here for writing); else each journal's path is opened. A file another program
// holds locked is left for later, unless `checkLocks` is false (the caller holds the locks
// itself, or reads the file meanwhile). Removes the stray groups too.
std::vector<Recovery> Recover(const std::optional<Identity>& file, int open, bool checkLocks);

// Removes the groups in the cache folder that no live write holds and that have no journal.
void RemoveStrayGroups(Folder& cache);

}  // namespace tainor::textio::journal
