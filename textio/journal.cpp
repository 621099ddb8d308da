/*
 * Carries a file's text over in place so that an interruption at any step can be finished or
 * undone later. Begin saves the former text under a fresh id, the caller gathers the new text
 * beside it, and Commit writes a journal before it rewrites the target and drops the group. A
 * later run enters through Recover, which parses each journal, compares the target with both saved
 * texts and rewrites it where needed. The two sides meet only in the cache folder: the names tell
 * which files belong together, and the lock on the .former tells a live write from an abandoned
 * one.
 */
#include "journal.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <random>

namespace tainor::textio::journal {

namespace {

void (*g_beforeStep)() = nullptr;

// Stands before the changes to the files, so a hook that ends the process leaves exactly the state
// a kill at that point would.
void Step() {
  if (g_beforeStep != nullptr) g_beforeStep();
}

// Parse wants this line exactly. A journal with another heading is not acted on, and its group
// stays, because RemoveStrayGroups passes over ids that have a journal.
constexpr std::string_view kHeading = "tainor write in place 1";
constexpr std::string_view kPrefix = "inplace-";
constexpr std::size_t kIdLength = 8;
constexpr std::size_t kBlock = std::size_t{1} << 16;
constexpr std::size_t kLongestJournal = std::size_t{1} << 16;

std::string NameOf(const std::string& id, std::string_view kind) {
  return std::string(kPrefix) + id + "." + std::string(kind);
}

// The id of one of our names, and its kind ("former", "new", "part", "journal").
bool Split(std::string_view name, std::string& id, std::string_view& kind) {
  // The shortest name let through has 8 + 8 + 2 = 18 bytes: the prefix, the id, the dot and one
  // byte of kind. This keeps the indexing below within the name.
  if (!name.starts_with(kPrefix) || name.size() < kPrefix.size() + kIdLength + 2) return false;
  name.remove_prefix(kPrefix.size());
  for (const char c : name.substr(0, kIdLength)) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  if (name[kIdLength] != '.') return false;
  // A view into the caller's name, so it is good only as long as that string lives.
  kind = name.substr(kIdLength + 1);
  if (kind != "former" && kind != "new" && kind != "part" && kind != "journal") return false;
  id = std::string(name.substr(0, kIdLength));
  return true;
}

std::string NewId() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  // One generator for each thread needs no lock. Ids may still collide between processes; Begin
  // finds that out when Create reports EEXIST.
  thread_local std::mt19937_64 generator{std::random_device{}()};
  // sizeof counts the closing null: 37 for 36 letters, so the highest index is 35.
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kLetters) - 2);
  std::string id;
  for (std::size_t i = 0; i < kIdLength; ++i) id += kLetters[pick(generator)];
  return id;
}

// Copies `from` (exactly `size` bytes, else EIO) over the start of `to`.
bool Copy(File& from, std::uint64_t size, File& to) {
  std::string buffer(kBlock, '\0');
  std::uint64_t at = 0;
  for (;;) {
    std::size_t got = 0;
    if (!from.ReadAt(at, buffer.data(), buffer.size(), got)) return false;
    if (got == 0) break;
    // A source that has grown is refused before the excess is written. With size 100000 and a
    // source of 100001 bytes, the first block brings at to 65536, the second read gets 34465, and
    // the loop ends with at short of size, hence EIO. What was copied by then stays in the
    // destination.
    if (at + got > size) break;
    Step();
    if (!to.WriteAt(at, buffer.data(), got)) return false;
    at += got;
  }
  if (at != size) {
    errno = EIO;
    return false;
  }
  return true;
}

// Puts the wanted text in the file: over its start, cut to its size, flushed.
bool Rewrite(File& file, File& text, std::uint64_t size) {
  // Cutting comes after the copy: a kill in between leaves the wanted text followed by the old
  // tail, which Compare still knows as a mix. The flush comes last because callers drop the saved
  // texts once this returns true.
  if (!Copy(text, size, file)) return false;
  Step();
  if (!file.Cut(size)) return false;
  Step();
  return file.Flush();
}

// Compare only ever clears these flags. Former and fresh can both stay true when the two texts are
// equal.
struct Shape {
  bool former = true, fresh = true, mixed = true;  // wholly former, wholly new, or a mix
};

// Reads one block at `at` (short only at the end).
bool Block(File& file, std::uint64_t at, std::string& buffer, std::size_t& got) {
  // One read may bring less than was asked for, so it is repeated until the buffer is full or the
  // file ends. Compare needs this to keep its three buffers at the same offset.
  got = 0;
  while (got < buffer.size()) {
    std::size_t n = 0;
    if (!file.ReadAt(at + got, buffer.data() + got, buffer.size() - got, n)) return false;
    if (n == 0) break;
    got += n;
  }
  return true;
}

// What the file holds against the two texts, read side by side.
bool Compare(File& file, std::uint64_t size, File& former, std::uint64_t formerSize, File& fresh,
             std::uint64_t newSize, Shape& shape) {
  shape.former = size == formerSize;
  shape.fresh = size == newSize;
  // An interrupted rewrite never leaves the file longer than the longer text. With 10 former and 4
  // new bytes it has 10 until the cut and 4 after it; 11 means that something else wrote to it.
  shape.mixed = size <= std::max(formerSize, newSize);
  std::string f(kBlock, '\0'), o(kBlock, '\0'), n(kBlock, '\0');
  for (std::uint64_t at = 0; at < size && (shape.former || shape.fresh || shape.mixed);) {
    std::size_t gotF = 0, gotO = 0, gotN = 0;
    if (!Block(file, at, f, gotF) || !Block(former, at, o, gotO) || !Block(fresh, at, n, gotN))
      return false;
    if (gotF == 0) break;  // shorter than it was a moment ago
    // The length is checked first, since past the end of a shorter text the buffer still holds
    // bytes of an earlier block.
    shape.former = shape.former && gotO >= gotF && std::memcmp(f.data(), o.data(), gotF) == 0;
    shape.fresh = shape.fresh && gotN >= gotF && std::memcmp(f.data(), n.data(), gotF) == 0;
    for (std::size_t i = 0; i < gotF && shape.mixed; ++i) {
      // Each byte is judged at its own place. With former "abc" and new "xyzuv", a file of x, b, z
      // and two zeros is a mix: x and z are new, b is former, and the zeros lie at 3 and 4, past
      // the former end. A q at place 1 would match neither text and clear the flag.
      shape.mixed = (i < gotO && f[i] == o[i]) || (i < gotN && f[i] == n[i]) ||
                    (at + i >= formerSize && f[i] == 0);
    }
    at += gotF;
  }
  return true;
}

bool ReadWhole(File& file, std::string& text) {
  text.assign(kLongestJournal, '\0');
  std::size_t got = 0;
  if (!Block(file, 0, text, got)) return false;
  text.resize(got);
  return true;
}

// The journal's group, one id: the journal first, so that copies without it are strays, and
// the .former before the .new, so that a .former alone is always one being made.
void RemoveGroup(Folder& cache, const std::string& id) {
  for (const char* kind : {"journal", "part", "former", "new"}) {
    Step();
    // The result is not looked at, as a group seldom has all four files: the part, for one, is
    // gone once it was renamed to the journal.
    cache.Remove(NameOf(id, kind));
  }
}

// Takes one line off the front of text: "inode 42" gives 42 and leaves text at the next line. The
// digits must fill the rest of the line, so "42x", a sign, an empty value or a number beyond 64
// bits fails.
bool NumberLine(std::string_view& text, std::string_view key, std::uint64_t& value) {
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos || !text.starts_with(key)) return false;
  const std::string_view digits = text.substr(key.size(), end - key.size());
  text.remove_prefix(end + 1);
  const auto [rest, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc() && rest == digits.data() + digits.size() && !digits.empty();
}

// One interrupted write: what became of it, or nothing where it is none of ours to do now
// (a live write's, another file's, a journal that cannot be read).
std::optional<Recovery> RecoverOne(Folder& cache, const std::string& id,
                                   const std::optional<Identity>& only, int open, bool checkLocks) {
  File former = cache.Open(NameOf(id, "former"));
  // The lock is held until this function returns, so two runs cannot recover the same group at
  // once.
  if (former.isOpen() && !former.LockAlone()) return std::nullopt;
  File journal = cache.Open(NameOf(id, "journal"));
  std::string text;
  if (!journal.isOpen() || !ReadWhole(journal, text)) return std::nullopt;
  const std::optional<Entry> entry = Parse(text);
  if (!entry || (only && !entry->file.Same(*only))) return std::nullopt;
  Recovery done;
  done.path = entry->path;
  // Gives up for now without removing anything, so that a later run finds the journal and both
  // texts again.
  auto keep = [&](std::string reason) {
    done.outcome = Recovery::Outcome::Kept;
    done.reason = std::move(reason);
    done.former = cache.PathOf(NameOf(id, "former"));
    done.fresh = cache.PathOf(NameOf(id, "new"));
    return done;
  };
  // A caller that has the file open gets that very file, whatever the journal's path names by now.
  File target = only ? Reopen(open) : OpenPath(entry->path);
  Identity now;
  std::uint64_t size = 0;
  if (!target.isOpen() && errno == ELOOP) return keep(std::string(kReplaced));
  if (!target.isOpen() || !target.Status(now, size)) return keep(SystemText(errno));
  // Device numbers may change between starts (a stick plugged in anew); the inode on the
  // same device names another file.
  if (now.inode != entry->file.inode ||
      (now.birth != 0 && entry->file.birth != 0 && now.birth != entry->file.birth)) {
    // Another inode on another device may only mean that a different volume is mounted there, so
    // the file counts as missing and its texts are kept.
    if (now.device != entry->file.device) return keep(SystemText(ENOENT));
    done.outcome = Recovery::Outcome::Changed;
    RemoveGroup(cache, id);
    return done;
  }
  if (checkLocks && HeldByAnother(target.fd(), true)) return keep(std::string(kInUse));
  File fresh = cache.Open(NameOf(id, "new"));
  Identity ignored;
  std::uint64_t formerSize = 0, newSize = 0;
  if (!former.isOpen() || !fresh.isOpen() || !former.Status(ignored, formerSize) ||
      !fresh.Status(ignored, newSize))
    return keep(SystemText(errno));
  // Copies that differ in size from what the journal recorded are not written into the file.
  if (formerSize != entry->formerSize || newSize != entry->newSize) return keep(SystemText(EIO));
  Shape shape;
  if (!Compare(target, size, former, formerSize, fresh, newSize, shape))
    return keep(SystemText(errno));
  const bool whole = entry->wantsNew ? shape.fresh : shape.former;
  // The file holds bytes of neither text, so it was changed after the interruption, and writing
  // either text would destroy that change.
  if (!whole && !shape.mixed) {
    done.outcome = Recovery::Outcome::Changed;
  } else {
    // The rewrite starts from the beginning each time. If it is interrupted too, the file is still
    // a mix and the group still there, so the next run can repeat it.
    if (!whole &&
        !Rewrite(target, entry->wantsNew ? fresh : former, entry->wantsNew ? newSize : formerSize))
      return keep(SystemText(errno));
    done.outcome = entry->wantsNew ? Recovery::Outcome::New : Recovery::Outcome::Former;
  }
  RemoveGroup(cache, id);
  return done;
}

}  // namespace

// The fields stand in the order in which Parse takes them off. The path ends the text with no
// newline after it, and the born line is left out when the birth time is 0.
std::string Format(const Entry& entry) {
  return std::string(kHeading) + "\nwants " + (entry.wantsNew ? "new" : "former") + "\ndevice " +
         std::to_string(entry.file.device) + "\ninode " + std::to_string(entry.file.inode) +
         (entry.file.birth != 0 ? "\nborn " + std::to_string(entry.file.birth) : "") + "\nformer " +
         std::to_string(entry.formerSize) + "\nnew " + std::to_string(entry.newSize) + "\npath " +
         entry.path;
}

std::optional<Entry> Parse(std::string_view text) {
  Entry entry;
  const std::string heading = std::string(kHeading) + "\n";
  if (!text.starts_with(heading)) return std::nullopt;
  text.remove_prefix(heading.size());
  if (text.starts_with("wants new\n")) {
    text.remove_prefix(10);
  } else if (text.starts_with("wants former\n")) {
    entry.wantsNew = false;
    text.remove_prefix(13);
  } else {
    return std::nullopt;
  }
  // Each call consumes its line, so the order of these tests is the order of the format. Only the
  // born line may be absent; birth then stays 0, which Identity takes as unknown.
  if (!NumberLine(text, "device ", entry.file.device) ||
      !NumberLine(text, "inode ", entry.file.inode) ||
      (text.starts_with("born ") && !NumberLine(text, "born ", entry.file.birth)) ||
      !NumberLine(text, "former ", entry.formerSize) || !NumberLine(text, "new ", entry.newSize) ||
      !text.starts_with("path ") || !Absolute(text.substr(5)))
    return std::nullopt;
  entry.path = std::string(text.substr(5));
  return entry;
}

// ---- one write

bool InPlaceWrite::Begin(Folder& cache, File& source, Identity file, std::uint64_t formerSize,
                         std::string path, const std::function<void(const std::string&)>& made) {
  // Kept as a pointer and used again by Drop, also from the destructor, so the folder must outlive
  // this object or its Drop.
  cache_ = &cache;
  // Only a name already taken is worth another id; any other error ends the attempts at once.
  for (int attempt = 0; attempt < 100 && !former_.isOpen(); ++attempt) {
    id_ = NewId();
    former_ = cache.Create(NameOf(id_, "former"));
    if (!former_.isOpen() && errno != EEXIST) break;
  }
  if (!former_.isOpen()) {
    // By now id_ may name another write's group. With no cache set, Drop does nothing and that
    // group stays untouched.
    cache_ = nullptr;
    return false;
  }
  former_.LockAlone();  // a live write's from here on
  made(NameOf(id_, "former"));
  formerPath_ = cache.PathOf(NameOf(id_, "former"));
  entry_ = Entry{};
  entry_.file = file;
  entry_.formerSize = formerSize;
  entry_.path = std::move(path);
  // Made only after the .former is locked, because RemoveStrayGroups removes an unlocked group
  // that has a .new, however young it is.
  new_ = cache.Create(NameOf(id_, "new"));
  if (new_.isOpen()) made(NameOf(id_, "new"));
  if (!new_.isOpen() || !Copy(source, formerSize, former_) || !former_.Flush() || !cache.Flush()) {
    // The removals in Drop may overwrite errno, which the caller reads for the reason.
    const int error = errno;
    Drop();
    errno = error;
    return false;
  }
  return true;
}

bool InPlaceWrite::WriteJournal(const Entry& entry) {
  const std::string part = NameOf(id_, "part");
  const std::string text = Format(entry);
  // Create fails on a name that exists, so a part left by an earlier attempt has to go first.
  cache_->Remove(part);
  Step();
  File file = cache_->Create(part);
  const bool written =
      file.isOpen() && file.WriteAt(0, text.data(), text.size()) && file.Flush() && file.Close();
  Step();
  const bool renamed = written && cache_->Rename(part, NameOf(id_, "journal"));
  Step();
  if (!renamed || !cache_->Flush()) {
    const int error = errno;
    cache_->Remove(part);
    errno = error;
    return false;
  }
  journaled_ = true;
  return true;
}

bool InPlaceWrite::Commit(File& target, std::uint64_t newSize, bool& touched, bool& kept) {
  touched = kept = false;
  entry_.newSize = newSize;
  Identity ignored;
  std::uint64_t size = 0;
  // The new text must be on disk before a journal wants it, since recovery may have nothing else
  // to finish the file from.
  if (!new_.Flush() || !new_.Status(ignored, size)) return false;
  if (size != newSize) {
    errno = EIO;
    return false;
  }
  if (!WriteJournal(entry_)) return false;
  // Set before the rewrite, because one that fails may already have changed some bytes.
  touched = true;
  if (Rewrite(target, new_, newSize)) {
    Drop();
    return true;
  }
  const int error = errno;
  // The former text back, the journal first wanting it, so that a kill meanwhile ends so too.
  entry_.wantsNew = false;
  const bool undoing = WriteJournal(entry_);
  // If the second journal could not be written, the first may still want the new text. It must
  // then be removed, or the next run would put the new text over the restored former one.
  if (Rewrite(target, former_, entry_.formerSize) &&
      (undoing || cache_->Remove(NameOf(id_, "journal")))) {
    Drop();
  } else {
    // Drop now leaves the files but still closes the .former, which gives up its lock so that a
    // later run can take the group.
    keep_ = kept = true;
  }
  errno = error;
  return false;
}

void InPlaceWrite::Drop() noexcept {
  if (cache_ == nullptr) return;
  new_.Close();
  // The group goes while the .former is still locked, so no other run takes it up half removed.
  if (!keep_) RemoveGroup(*cache_, id_);
  former_.Close();  // its lock with it
  cache_ = nullptr;
}

// ---- later runs

std::vector<Recovery> Recover(const std::optional<Identity>& file, int open, bool checkLocks) {
  std::vector<Recovery> done;
  Folder cache;
  std::string path, refusal;
  std::vector<std::string> names;
  // The folder is not made here: where there is none, no write was interrupted.
  if (!OpenCacheFolder(cache, false, path, refusal) || !cache.Names(names)) return done;
  for (const std::string& name : names) {
    std::string id;
    std::string_view kind;
    if (!Split(name, id, kind) || kind != "journal") continue;
    if (std::optional<Recovery> one = RecoverOne(cache, id, file, open, checkLocks))
      done.push_back(*one);
  }
  RemoveStrayGroups(cache);
  return done;
}

void RemoveStrayGroups(Folder& cache) {
  std::vector<std::string> names;
  if (!cache.Names(names)) return;
  std::vector<std::string> ids, journaled;
  for (const std::string& name : names) {
    std::string id;
    std::string_view kind;
    if (!Split(name, id, kind)) continue;
    (kind == "journal" ? journaled : ids).push_back(id);
  }
  // A group without a journal can give its id more than once, from its .former, .new and .part.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  for (const std::string& id : ids) {
    if (std::find(journaled.begin(), journaled.end(), id) != journaled.end()) continue;
    // A live write locks its .former right after making it, before its .new: a .former
    // alone may be one being made, unless it is old.
    const std::string formerName = NameOf(id, "former");
    File former = cache.Open(formerName);
    if (former.isOpen() && !former.LockAlone()) continue;
    const bool made = std::find(names.begin(), names.end(), NameOf(id, "new")) != names.end();
    // An unlocked group with a .new is abandoned, and one without a .former has no live writer. A
    // lone .former may have been made an instant ago and not locked yet, so it goes only after two
    // seconds without change.
    if (made || !former.isOpen() || cache.Older(formerName, 2)) RemoveGroup(cache, id);
  }
}

}  // namespace tainor::textio::journal

namespace tainor::textio {
// A null hook turns the calls off again. The pointer is shared by all threads without a lock, so
// it is to be set while no write in place is running.
void SetBeforeInPlaceStep(void (*hook)()) { journal::g_beforeStep = hook; }
}  // namespace tainor::textio
