// Text files of both programs, below their policies: reading under a shared lock with a
// check that the file stayed as it was, and the safe writer, which streams the new text
// into a file beside the target and puts it in the target's place only on Commit, durably
// and with the former file's owner, group, rights, ACLs and extended attributes. Names are
// the system's bytes; messages name the path as the caller gave it.
//
// Linux has no share modes, so advisory locks stand in for them, of both kinds other
// programs take (flock and POSIX record locks): a reader takes a shared lock (others may
// read but not write), a writer an exclusive one, and a conflict is an open or create
// failure.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tainor/errors.h"

namespace tainor::textio {

// A failure of a file step. message() reads "Cannot open file "<path>". <reason>",
// "Cannot read file "<path>". <reason>", "Cannot create file "<path>". <reason>" or
// "Stream write error "<path>". <reason>",
// with "The former text is kept in "<copy>"." after it where a copy was kept; the parts
// are there for callers that word their messages otherwise.
class FileError : public Exception {
 public:
  enum class Step { Open, Read, Create, Write };
  FileError(Step step, std::string path, std::string reason, std::string keptCopy = {});
  Step step() const noexcept { return step_; }
  const std::string& path() const noexcept { return path_; }
  const std::string& reason() const noexcept { return reason_; }
  // Where the former text is, when a failed in-place write had to leave it elsewhere.
  const std::string& keptCopy() const noexcept { return keptCopy_; }

 private:
  Step step_;
  std::string path_, reason_, keptCopy_;
};

// The reasons that are not the system's.
std::string SystemText(int error);
inline constexpr std::string_view kInUse = "The file is in use by another program";
inline constexpr std::string_view kNotRegular = "Not a regular file";
inline constexpr std::string_view kChangedWhileRead = "The file changed while it was read";
// A name on the way to the file (the file's own, or a link's) was changed by another
// program while the file was being saved; nothing was written.
inline constexpr std::string_view kReplaced =
    "The file or a link to it was replaced by another program while it was saved";

// What became of a write in place that a kill, a crash or a power cut interrupted, as the
// next run that opens or saves the file finds it (and the window at start, for any): the
// write is finished (or undone, where it had failed), from the journal and the two texts it
// kept in the cache folder.
struct Recovery {
  enum class Outcome {
    New,      // the file holds the new text: the write is finished
    Former,   // the file holds its former text: the failed write is undone
    Changed,  // the file was changed or replaced since: left as it is, the texts dropped
    Kept,     // the file cannot be reached or written now (reason): the texts stay for later
  };
  Outcome outcome = Outcome::New;
  std::string path;           // the file, absolute, as the interrupted write named it
  std::string reason;         // Kept: why (the system's text, kInUse, or kReplaced: a link
                              // stands on the path now)
  std::string former, fresh;  // Kept: where the former and the new text are
};

// Every interrupted write the user's cache folder holds a journal of, finished or undone.
std::vector<Recovery> RecoverInterruptedWrites();

// True when another program holds a lock that conflicts with reading (forWriting false)
// or with writing. Takes the locks itself meanwhile (a BSD lock and an open-file record
// lock), held while the descriptor is open; a file system without locks has none.
bool HeldByAnother(int fd, bool forWriting);

// A file open for reading, under a shared lock. Read gives its bytes in pieces; at the end
// of a regular file it checks that the size and the modification time are still those of
// the opening, so that a file truncated or rewritten meanwhile is refused, not taken. The
// kernel's files (size 0, /proc, /sys), whose size says nothing of their text, are read to
// their end as cat reads them, with a size of 0.
class FileReader {
 public:
  struct Options {
    bool regularOnly = true;  // else pipes and devices are read too, without the check
    bool nonBlocking = true;  // a pipe put in the file's place cannot hang the caller
  };
  // Throws FileError(Open).
  FileReader(const std::string& path, Options options);
  explicit FileReader(const std::string& path) : FileReader(path, Options{}) {}
  // An open descriptor (standard input); not closed here. `name` is for messages.
  static FileReader Adopt(int fd, std::string name);
  FileReader(FileReader&& other) noexcept;
  FileReader& operator=(FileReader&&) = delete;
  ~FileReader();

  bool regular() const noexcept { return regular_; }
  // At the opening; 0 unless regular, and for the kernel's files.
  std::uint64_t size() const noexcept { return size_; }
  // Up to n bytes; 0 at the end. Throws FileError(Read) with the system's reason, or
  // kChangedWhileRead.
  std::size_t Read(char* buffer, std::size_t n);
  // The first bytes without moving on (a regular file only), for FewestCharacters.
  std::string Peek(std::size_t n);
  // An interrupted write of this file, finished before it was opened.
  const std::vector<Recovery>& recovered() const noexcept { return recovered_; }

 private:
  FileReader() = default;
  [[noreturn]] void Fail(const std::string& reason) const;

  std::string path_;
  int fd_ = -1;
  bool owned_ = false;
  bool noted_ = false;  // among the files this process reads
  bool regular_ = false;
  bool madeAsRead_ = false;  // a file of the kernel's (/proc, /sys): no change check
  std::uint64_t size_ = 0, read_ = 0;
  std::int64_t mtimeSeconds_ = 0, mtimeNanoseconds_ = 0;
  std::vector<Recovery> recovered_;
};

// The safe writer: Open, Write pieces, Commit, or Abandon (the destructor abandons).
//
// The target is what the path names after its links are followed by the system (relative
// links against their own folder, chains, a dangling link's target is created), so a link
// stays a link. It is found once, by the kernel, one name at a time from the folder's
// descriptor, and must be what opening the path reaches (so the kernel's rules for links,
// fs.protected_symlinks, hold); from then on the writer works from descriptors. A name on
// the way that another program changes meanwhile, or the target's name changed before the
// rename, refuses the save (kReplaced) with nothing written. A former file must be a
// regular file, writable, and locked by nobody else; its locks are held until Commit is
// done.
//
// Replacement: the text goes into a new file in the target's folder (anonymous while it is
// written where the system allows, else under a name ".tainor-" and eight letters; locked
// from its making until it has the target's name), which gets the former file's owner, group,
// rights, ACLs and extended attributes; Commit flushes it, renames it over the target and flushes
// the folder before it returns.
//
// In place: where the former file's identity cannot go to a new file (an owner that cannot
// be given, a group that cannot, an attribute that cannot, hard links, a folder that takes
// no new file), the former text is first copied to the user's own folder
// ($XDG_CACHE_HOME/tainor or ~/.cache/tainor) and flushed, the new text gathered there too;
// Commit reserves the new size, flushes the new text and a journal beside them, writes the
// file over, flushes it and only then drops the journal and the copies (the journal's
// format and its recovery: journal.h). A kill meanwhile leaves the journal, and the next
// run that opens or saves the file finishes the write first (recovered()). A failure after
// the file was touched puts the former text back; only where that fails too is the copy
// named (FileError::keptCopy). Where no copy can be kept, opening refuses with the reason.
//
// Before anything else, an interrupted write of the former file is finished (recovered()).
//
// A new file's name must be representable: the path's bytes are used as given.
class SafeWriter {
 public:
  struct Options {
    // A target that is not a regular file (a pipe, a terminal, /dev/null) is written
    // straight through instead of being refused; Commit then flushes what it can.
    bool straightThrough = false;
  };
  // Throws FileError(Create).
  SafeWriter(std::string path, Options options);
  explicit SafeWriter(std::string path) : SafeWriter(std::move(path), Options{}) {}
  SafeWriter(const SafeWriter&) = delete;
  SafeWriter& operator=(const SafeWriter&) = delete;
  ~SafeWriter();

  // Throws FileError(Write); the writer is abandoned then.
  void Write(std::string_view bytes);
  // Throws FileError(Write), or FileError(Create) when the last step is refused; the
  // former file stays as it was, unless keptCopy() says where its text is.
  void Commit();
  // Drops what was written; the former file stays as it was.
  void Abandon() noexcept;

  bool inPlace() const noexcept { return inPlace_; }
  // An interrupted write of the target, finished before this one began.
  const std::vector<Recovery>& recovered() const noexcept { return recovered_; }
  bool straightThrough() const noexcept { return straight_; }
  const std::string& target() const noexcept { return target_; }

 private:
  [[noreturn]] void Fail(FileError::Step step, const std::string& reason,
                         std::string keptCopy = {});
  void OpenStraightThrough(int reach, const struct ::stat& reached);
  void OpenReplacement(const struct ::stat* former);
  void OpenInPlace(const struct ::stat& former, const std::string& why);
  void CommitReplacement();
  int RenameIntoPlace();
  void CommitInPlace();

  std::string path_;             // as given, for messages
  std::string target_;           // the file that is written, links followed
  int folder_ = -1;              // the target's folder
  bool folderFlushable_ = true;  // else it may be entered but not read
  std::string name_;             // the target's name in it
  int former_ = -1;              // the former file, locked until Commit
  int fd_ = -1;                  // where the text goes
  std::string temporary_;        // its name in the folder, when it has one
  bool anonymous_ = false;
  bool inPlace_ = false, straight_ = false, done_ = false;
  struct InPlace;  // in place: the copies and the journal
  std::unique_ptr<InPlace> inPlaceWrite_;
  int slot_ = -1;  // where the signal handlers find a named file to remove
  int copySlot_ = -1, stagingSlot_ = -1;
  std::uint64_t written_ = 0;
  std::vector<Recovery> recovered_;
};

// Writes all bytes to a descriptor (standard output), or throws FileError(Write) naming it.
void WriteAll(int fd, std::string_view bytes, const std::string& name);

// SIGINT, SIGTERM and SIGHUP remove the named new files of open writers (and, writing in
// place, the gathered new text, and the copy until the file is touched), then end the
// process by the same signal. For a program that writes files and may be interrupted.
void RemoveNewFilesOnSignals();

// For tests: called before each step a write in place takes on its files once the former
// text is copied (each piece written, each cut, flush, rename and removal), so that a test
// can end its process at each of them in turn.
void SetBeforeInPlaceStep(void (*hook)());

// The prefix of our new files' names; a file so named, of the same user, that nobody holds
// locked and that is some seconds old is a stray of a crash, removed by the next
// replacement in its folder.
inline constexpr std::string_view kNewFilePrefix = ".tainor-";

}  // namespace tainor::textio
