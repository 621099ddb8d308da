// The text-file layer on Windows, on real files in a temporary folder: Unicode names,
// other programs holding a file (a helper process with a share mode or a byte-range
// lock), the replacement keeping attributes and streams, the change check, writes in
// place over hard links, kills during them, and strays.
#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <shlobj.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "textio/files.h"

namespace tainor::textio {
namespace {

namespace fs = std::filesystem;

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

fs::path PathOf(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

class TempFolder {
 public:
  TempFolder() {
    path_ = fs::temp_directory_path() / ("textio-test-" + std::to_string(::GetCurrentProcessId()) +
                                         "-" + std::to_string(++count_));
    fs::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return Utf8(path_ / PathOf(name)); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_))
      names.push_back(Utf8(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  static inline int count_ = 0;
  fs::path path_;
};

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(PathOf(path), std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(PathOf(path), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Outcome(const std::function<void()>& step) {
  try {
    step();
    return "ok";
  } catch (const std::exception& error) {
    return error.what();
  }
}

void Save(const std::string& path, const std::string& bytes) {
  SafeWriter writer(path);
  writer.Write(bytes);
  writer.Commit();
}

std::string Read(const std::string& path) {
  FileReader reader(path);
  std::string bytes;
  char buffer[4096];
  while (const std::size_t got = reader.Read(buffer, sizeof buffer)) bytes.append(buffer, got);
  return bytes;
}

// The copies of writes in place: %LOCALAPPDATA%\TAINOR, the variable where it is set.
std::vector<std::string> Copies() {
  fs::path folder;
  wchar_t variable[MAX_PATH];
  if (const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", variable, MAX_PATH);
      length > 0 && length < MAX_PATH) {
    folder = variable;
  } else {
    wchar_t* local = nullptr;
    if (::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local) == S_OK) folder = local;
    ::CoTaskMemFree(local);
  }
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder / "TAINOR", ignored))
    names.push_back(Utf8(entry.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

// %LOCALAPPDATA% in a temporary folder of its own for this process and the ones it starts,
// as long as the object lives, so that no other test's writes meet this one's.
class OwnLocalAppData {
 public:
  OwnLocalAppData() {
    wchar_t former[MAX_PATH];
    const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", former, MAX_PATH);
    if (length > 0 && length < MAX_PATH) former_ = former;
    ::SetEnvironmentVariableW(L"LOCALAPPDATA",
                              PathOf(folder_.File("")).parent_path().wstring().c_str());
  }
  ~OwnLocalAppData() {
    ::SetEnvironmentVariableW(L"LOCALAPPDATA", former_.empty() ? nullptr : former_.c_str());
  }

 private:
  TempFolder folder_;
  std::wstring former_;
};

// Another program that holds the file: this test program started again as
// `--hold ACCESS SHARE LOCK PATH`, which opens it so, says "held" and waits for its input
// to close.
class Holder {
 public:
  Holder(const std::string& path, DWORD access, DWORD share, bool lock) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readIn, writeOut;
    ::CreatePipe(&readIn, &input_, &inherit, 0);
    ::CreatePipe(&output_, &writeOut, &inherit, 0);
    ::SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" --hold " + std::to_wstring(access) +
                           L" " + std::to_wstring(share) + L" " + (lock ? L"1 \"" : L"0 \"") +
                           PathOf(path).wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = readIn;
    startup.hStdOutput = writeOut;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    started_ = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                nullptr, &startup, &process_);
    ::CloseHandle(readIn);
    ::CloseHandle(writeOut);
    char said[5] = {};
    DWORD got = 0;
    held_ = started_ && ::ReadFile(output_, said, 4, &got, nullptr) && got == 4 &&
            std::string(said) == "held";
  }
  ~Holder() {
    ::CloseHandle(input_);
    if (started_) {
      ::WaitForSingleObject(process_.hProcess, 10000);
      ::CloseHandle(process_.hProcess);
      ::CloseHandle(process_.hThread);
    }
    ::CloseHandle(output_);
  }
  bool held() const { return held_; }
  void Kill() {
    ::TerminateProcess(process_.hProcess, 9);
    ::WaitForSingleObject(process_.hProcess, 10000);
  }

 private:
  HANDLE input_ = nullptr, output_ = nullptr;
  PROCESS_INFORMATION process_{};
  bool started_ = false, held_ = false;
};

// Access 0: a save of the file that is never committed, to be killed midway.
int Hold(DWORD access, DWORD share, bool lock, const wchar_t* path) {
  std::unique_ptr<SafeWriter> writer;
  if (access == 0) {
    writer = std::make_unique<SafeWriter>(Utf8(fs::path(path)));
    writer->Write(std::string(100000, 'n'));
    DWORD put = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), "held", 4, &put, nullptr);
    ::Sleep(INFINITE);
  }
  const HANDLE file = ::CreateFileW(path, access, share, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  OVERLAPPED whole{};
  if (lock && !::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) return 1;
  DWORD put = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), "held", 4, &put, nullptr);
  char buffer[16];
  DWORD got = 0;
  while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) &&
         got > 0) {
  }
  return 0;
}

// ---- names

// Every Unicode name works, in the name and in the folders: read, replaced, written new.
TEST(SafeWriter, WritesAndReadsEveryUnicodeName) {
  for (const std::string name :
       {"текст.txt", "😀 emoji 👨‍👩‍👧.txt", "中文 ü ß.txt", "Ёлка — ещё.txt"}) {
    TempFolder folder;
    const std::string path = folder.File(name);
    EXPECT_EQ(Outcome([&] { Save(path, "one"); }), "ok") << name;
    EXPECT_EQ(Read(path), "one") << name;
    EXPECT_EQ(Outcome([&] { Save(path, "two"); }), "ok") << name;
    EXPECT_EQ(ReadFile(path), "two") << name;
    EXPECT_EQ(folder.Names(), std::vector<std::string>{name}) << "nothing beside it";
  }
}

TEST(FileReader, NamesTheFileAndTheSystemsReason) {
  TempFolder folder;
  const std::string path = folder.File("нет.txt");
  wchar_t* text = nullptr;
  ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, ERROR_FILE_NOT_FOUND, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring reason(text);
  ::LocalFree(text);
  while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' ||
                             reason.back() == L'.' || reason.back() == L' '))
    reason.pop_back();
  EXPECT_EQ(Outcome([&] { Read(path); }),
            "Cannot open file \"" + path + "\". " + Utf8(fs::path(reason)));
  EXPECT_EQ(Outcome([&] { FileReader reader(std::string("bad \xff name")); }).substr(0, 16),
            "Cannot open file");
  // A folder is neither read nor written over.
  const std::string isFolder = ". " + std::string(std::strerror(EISDIR));
  const std::string here = Utf8(fs::path(folder.File("")).parent_path());
  EXPECT_EQ(Outcome([&] { Read(here); }), "Cannot open file \"" + here + "\"" + isFolder);
  EXPECT_EQ(Outcome([&] { Save(here, "x"); }), "Cannot create file \"" + here + "\"" + isFolder);
}

// ---- other programs

// Reading lets others read but not write; saving wants the file to itself. A file another
// program holds otherwise, or locks, is neither read nor written, with one message.
TEST(SafeWriter, RefusesAFileAnotherProgramHolds) {
  struct Case {
    const char* what;
    DWORD access, share;
    bool lock;
    bool readable, writable;
  };
  const Case cases[] = {
      {"reading, sharing reading", GENERIC_READ, FILE_SHARE_READ, false, true, false},
      {"reading, sharing everything", GENERIC_READ,
       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false, true, false},
      {"writing, sharing reading", GENERIC_WRITE, FILE_SHARE_READ, false, false, false},
      {"writing, sharing everything", GENERIC_READ | GENERIC_WRITE,
       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false, false, false},
      {"sharing nothing", GENERIC_READ, 0, false, false, false},
      {"a byte-range lock", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
       true, false, false},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const std::string path = folder.File("held.txt");
    WriteFile(path, "former");
    {
      Holder holder(path, c.access, c.share, c.lock);
      ASSERT_TRUE(holder.held()) << c.what;
      const std::string inUse = std::string(kInUse);
      EXPECT_EQ(Outcome([&] { EXPECT_EQ(Read(path), "former"); }),
                c.readable ? "ok" : "Cannot open file \"" + path + "\". " + inUse)
          << c.what;
      EXPECT_EQ(Outcome([&] { Save(path, "new"); }),
                c.writable ? "ok" : "Cannot create file \"" + path + "\". " + inUse)
          << c.what;
    }
    EXPECT_EQ(ReadFile(path), "former") << c.what;
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"held.txt"}) << c.what;
  }
}

// The program may replace the file it reads (its own cipher's output over its input).
TEST(SafeWriter, ReplacesAFileThisProgramReads) {
  TempFolder folder;
  const std::string path = folder.File("same.txt");
  WriteFile(path, "former");
  FileReader reader(path);
  EXPECT_EQ(Outcome([&] { Save(path, "new"); }), "ok");
  EXPECT_EQ(ReadFile(path), "new");
}

// ---- replacement

bool UnderWine() {
  return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The replacement keeps what the former file was: its attributes.
TEST(SafeWriter, KeepsAttributes) {
  TempFolder folder;
  const std::string path = folder.File("kept.txt");
  const std::wstring wide = PathOf(path).wstring();
  WriteFile(path, "former");
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
  ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), kept));
  Save(path, "new");
  EXPECT_EQ(ReadFile(path), "new");
  EXPECT_EQ(::GetFileAttributesW(wide.c_str()) & kept, kept);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"kept.txt"});
}

// ReplaceFileW keeps the former file's other streams and creation time (and its ACL).
TEST(SafeWriter, KeepsOtherStreamsAndCreationTime) {
  if (UnderWine())
    GTEST_SKIP() << "Wine on Linux's file systems keeps no alternate data streams and sets no "
                    "creation time";
  TempFolder folder;
  const std::string path = folder.File("kept.txt");
  const std::wstring wide = PathOf(path).wstring();
  WriteFile(path, "former");
  WriteFile(path + ":note", "a stream of its own");
  WIN32_FILE_ATTRIBUTE_DATA before{}, after{};
  ASSERT_TRUE(::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &before));
  ::Sleep(20);
  Save(path, "new");
  ASSERT_TRUE(::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &after));
  EXPECT_EQ(ReadFile(path), "new");
  EXPECT_EQ(ReadFile(path + ":note"), "a stream of its own");
  EXPECT_EQ(::CompareFileTime(&before.ftCreationTime, &after.ftCreationTime), 0);
}

// Abandoned or never committed, a new file leaves nothing and the former file stays.
TEST(SafeWriter, AbandonedLeavesTheFormerFileAndNothingBeside) {
  TempFolder folder;
  const std::string path = folder.File("former.txt");
  WriteFile(path, "former");
  {
    SafeWriter writer(path);
    writer.Write("new text that is never committed");
  }
  {
    SafeWriter writer(folder.File("never.txt"));
    writer.Write("new");
  }
  EXPECT_EQ(ReadFile(path), "former");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"former.txt"});
}

// A file with other names is written in place, so that every name shows the new text; its
// copy is gone once the new text is on the disk.
TEST(SafeWriter, WritesInPlaceOverHardLinks) {
  TempFolder folder;
  const std::string path = folder.File("one.txt"), other = folder.File("two.txt");
  WriteFile(path, "former text, longer than the new");
  ASSERT_TRUE(::CreateHardLinkW(PathOf(other).c_str(), PathOf(path).c_str(), nullptr));
  const std::vector<std::string> copiesBefore = Copies();
  SafeWriter writer(path);
  EXPECT_TRUE(writer.inPlace());
  writer.Write("new");
  writer.Commit();
  EXPECT_EQ(ReadFile(path), "new");
  EXPECT_EQ(ReadFile(other), "new");
  EXPECT_EQ(Copies(), copiesBefore);
}

// Our new file left by a crash between its close and its rename is removed by the next
// save into its folder; one another program holds open is alive, a name not ours is not ours.
TEST(SafeWriter, RemovesStraysOfCrashes) {
  TempFolder folder;
  const std::string stray = folder.File(".tainor-abcdefgh"), held = folder.File(".tainor-12345678"),
                    other = folder.File(".tainor-notours");
  for (const std::string& path : {stray, held, other}) {
    WriteFile(path, "left");
    const HANDLE file = ::CreateFileW(PathOf(path).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    FILETIME old{};
    ::GetSystemTimeAsFileTime(&old);
    old.dwHighDateTime -= 1;  // some minutes ago
    ::SetFileTime(file, nullptr, nullptr, &old);
    ::CloseHandle(file);
  }
  Holder holder(held, GENERIC_READ, FILE_SHARE_READ, false);
  ASSERT_TRUE(holder.held());
  Save(folder.File("new.txt"), "new");
  EXPECT_EQ(folder.Names(),
            (std::vector<std::string>{".tainor-12345678", ".tainor-notours", "new.txt"}));
}

// A save killed before its end leaves the former file as it was and nothing beside it, nor
// a copy: its new file, and a write in place's copy, go with their handles.
TEST(SafeWriter, AKilledSaveLeavesNothing) {
  for (const bool hardLinked : {false, true}) {
    TempFolder folder;
    const std::string path = folder.File("файл.txt");
    WriteFile(path, "former");
    if (hardLinked) {
      ASSERT_TRUE(::CreateHardLinkW(PathOf(folder.File("link.txt")).c_str(), PathOf(path).c_str(),
                                    nullptr));
    }
    const std::vector<std::string> copiesBefore = Copies();
    Holder saving(path, 0, 0, false);
    ASSERT_TRUE(saving.held()) << hardLinked;
    if (hardLinked) {
      EXPECT_NE(Copies(), copiesBefore) << "the copy is made when the save opens";
    }
    saving.Kill();
    EXPECT_EQ(ReadFile(path), "former");
    const std::vector<std::string> names = hardLinked
                                               ? std::vector<std::string>{"link.txt", "файл.txt"}
                                               : std::vector<std::string>{"файл.txt"};
    EXPECT_EQ(folder.Names(), names);
    EXPECT_EQ(Copies(), copiesBefore) << hardLinked;
  }
}

// ---- the change check

// A file written meanwhile through a handle that shares writing (standard input, opened
// by another) is refused at its end, never taken in part.
TEST(FileReader, RefusesAFileChangedWhileItIsRead) {
  for (const bool extend : {false, true}) {
    TempFolder folder;
    const std::string path = folder.File("changing.txt");
    WriteFile(path, std::string(10000, 'a'));
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    const HANDLE input = ::CreateFileW(PathOf(path).c_str(), GENERIC_READ, share, nullptr,
                                       OPEN_EXISTING, 0, nullptr);
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(input), _O_RDONLY | _O_BINARY);
    FileReader reader = FileReader::Adopt(fd, "input");
    EXPECT_TRUE(reader.regular());
    EXPECT_EQ(reader.size(), 10000u);
    char buffer[4096];
    reader.Read(buffer, sizeof buffer);
    const HANDLE writer = ::CreateFileW(PathOf(path).c_str(), GENERIC_WRITE, share, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER at{};
    at.QuadPart = extend ? 10000 : 5000;
    ::SetFilePointerEx(writer, at, nullptr, FILE_BEGIN);
    DWORD put = 0;
    if (extend) {
      ::WriteFile(writer, "more", 4, &put, nullptr);
    } else {
      ::SetEndOfFile(writer);
    }
    ::CloseHandle(writer);
    EXPECT_EQ(Outcome([&] {
                while (reader.Read(buffer, sizeof buffer) > 0) {
                }
              }),
              "Cannot read file \"input\". " + std::string(kChangedWhileRead))
        << (extend ? "extended" : "truncated");
    ::_close(fd);
  }
}

// ---- kills during a write in place

int g_stepsLeft = 0;

// This test program started again as `--killed-at STEP SIZE PATH`: saves SIZE letters over
// the file and ends itself, as a kill would, before the given step of the write in place.
int SaveKilledAt(int step, std::size_t size, const wchar_t* path) {
  g_stepsLeft = step;
  SetBeforeInPlaceStep([] {
    if (g_stepsLeft-- == 0) ::TerminateProcess(::GetCurrentProcess(), 9);
  });
  Save(Utf8(fs::path(path)), std::string(size, 'n'));
  return 0;
}

// The save above in another process; true when it was killed, false when it got past its
// last step.
bool SavedKilledAt(const std::string& target, std::size_t size, int step) {
  wchar_t self[MAX_PATH];
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\" --killed-at " + std::to_wstring(step) +
                         L" " + std::to_wstring(size) + L" \"" + PathOf(target).wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    ADD_FAILURE() << "cannot start the saving process";
    return false;
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  EXPECT_TRUE(code == 9 || code == 0) << code;
  return code == 9;
}

// A write in place over a hard-linked file, killed at each of its steps in turn, then the next
// run, which opens the file, saves it, or is the window at start: the file holds the former
// text or the new one whole (the new one wherever the file may have been touched, and then
// the run says so), and nothing is left in %LOCALAPPDATA%\TAINOR.
TEST(SafeWriter, AWriteInPlaceKilledAtAnyStepIsFinishedByTheNextRun) {
  OwnLocalAppData cache;
  TempFolder folder;
  const std::string target = folder.File("текст.txt"), second = folder.File("second.txt");
  const std::vector<std::string> before = Copies();
  struct Texts {
    std::size_t former, fresh;
  };
  // Several pieces each, longer and shorter than the former text.
  const Texts rows[] = {{150000, 330000}, {330000, 150000}};
  enum class NextRun { Opens, Saves, Starts };
  int killed = 0, recovered = 0;
  for (const Texts& row : rows) {
    const std::string former(row.former, 'f'), fresh(row.fresh, 'n');
    bool touched = false;  // the journal was there at an earlier kill
    for (int step = 0;; ++step) {
      SCOPED_TRACE("killed before step " + std::to_string(step));
      WriteFile(target, former);
      fs::remove(PathOf(second));
      ASSERT_TRUE(::CreateHardLinkW(PathOf(second).c_str(), PathOf(target).c_str(), nullptr));
      if (!SavedKilledAt(target, row.fresh, step)) {  // past the last step: done whole
        EXPECT_TRUE(ReadFile(second) == fresh);
        break;
      }
      ++killed;
      const std::vector<std::string> left = Copies();
      const bool journaled = std::any_of(left.begin(), left.end(), [](const std::string& name) {
        return name.ends_with(".journal");
      });
      touched = touched || journaled;
      std::vector<Recovery> done;
      switch (static_cast<NextRun>(step % 3)) {
        case NextRun::Opens:
          done = FileReader(second).recovered();
          break;
        case NextRun::Saves: {
          SafeWriter writer(target);
          done = writer.recovered();
          break;  // abandoned: the file as the recovery left it
        }
        case NextRun::Starts:
          done = RecoverInterruptedWrites();
          break;
      }
      const std::string now = ReadFile(second);
      EXPECT_TRUE(now == (touched ? fresh : former)) << now.size() << " bytes";
      ASSERT_EQ(done.size(), journaled ? 1u : 0u);
      if (journaled) {
        ++recovered;
        EXPECT_EQ(done[0].outcome, Recovery::Outcome::New);
        EXPECT_TRUE(fs::equivalent(PathOf(done[0].path), PathOf(target))) << done[0].path;
      }
      EXPECT_EQ(Copies(), before);
    }
  }
  EXPECT_GT(killed, 20);
  EXPECT_GT(recovered, 10);
}

// Killed amid the file's pieces, then the window at start: a file written since by another
// program, or replaced, is left as it is; one another program holds, or that cannot be
// reached, keeps the journal and the texts until it can be written.
TEST(SafeWriter, AnInterruptedWriteOfAFileChangedSinceIsLeftAsItIs) {
  OwnLocalAppData cache;
  TempFolder folder;
  const std::string target = folder.File("sub/text.txt"), second = folder.File("second.txt");
  const std::string fresh(330000, 'n');
  const std::vector<std::string> before = Copies();
  auto keptFor = [&](const std::string& reason) {
    const std::vector<Recovery> kept = RecoverInterruptedWrites();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].outcome, Recovery::Outcome::Kept);
    EXPECT_EQ(kept[0].reason, reason);
    EXPECT_TRUE(ReadFile(kept[0].fresh) == fresh);
    EXPECT_EQ(Copies().size(), before.size() + 3);
  };
  struct Row {
    const char* name;
    std::function<void()> meanwhile;
    Recovery::Outcome outcome;
    std::string after;  // the file's text afterwards
  };
  const Row rows[] = {
      {"written since", [&] { WriteFile(target, "other"); }, Recovery::Outcome::Changed, "other"},
      {"replaced since",
       [&] {
         fs::remove(PathOf(target));
         WriteFile(target, "other");
       },
       Recovery::Outcome::Changed, "other"},
      {"held by another program, then let go",
       [&] {
         Holder holder(target, GENERIC_READ, FILE_SHARE_READ, false);
         ASSERT_TRUE(holder.held());
         keptFor(std::string(kInUse));
       },
       Recovery::Outcome::New, fresh},
      {"out of reach, then back",
       [&] {
         fs::rename(PathOf(folder.File("sub")), PathOf(folder.File("away")));
         keptFor(SystemText(ENOENT));
         fs::rename(PathOf(folder.File("away")), PathOf(folder.File("sub")));
       },
       Recovery::Outcome::New, fresh},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::create_directory(PathOf(folder.File("sub")));
    WriteFile(target, std::string(150000, 'f'));
    ASSERT_TRUE(::CreateHardLinkW(PathOf(second).c_str(), PathOf(target).c_str(), nullptr));
    ASSERT_TRUE(SavedKilledAt(target, fresh.size(), 8));  // past the journal, amid the pieces
    ASSERT_EQ(Copies().size(), before.size() + 3);
    row.meanwhile();
    const std::vector<Recovery> done = RecoverInterruptedWrites();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].outcome, row.outcome);
    EXPECT_TRUE(fs::equivalent(PathOf(done[0].path), PathOf(target))) << done[0].path;
    EXPECT_TRUE(ReadFile(target) == row.after);
    EXPECT_EQ(Copies(), before);
    fs::remove_all(PathOf(folder.File("sub")));
    fs::remove(PathOf(second));
  }
}

}  // namespace
}  // namespace tainor::textio

// The holder of the tests above, or the tests.
int main(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (count == 6 && std::wstring(wide[1]) == L"--hold")
    return tainor::textio::Hold(std::stoul(wide[2]), std::stoul(wide[3]), wide[4][0] == L'1',
                                wide[5]);
  if (count == 5 && std::wstring(wide[1]) == L"--killed-at")
    return tainor::textio::SaveKilledAt(std::stoi(wide[2]), std::stoul(wide[3]), wide[4]);
  ::LocalFree(wide);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
