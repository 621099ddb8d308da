// The text-file layer on Win32. Names are UTF-8 inside and UTF-16 at every call (the wide
// calls only, so that every name works whatever the ANSI code page). Windows has share
// modes: a reader lets others read but not write, a writer holds the former file for
// itself, and a conflict is a sharing violation, told as kInUse. Descriptors are the C
// library's, each wrapping a handle, so that the callers' standard input and output work
// alike on both systems.
#include <windows.h>
// After windows.h:
#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>
#include <utility>
#include <vector>

#include "journal.h"
#include "tainor/wide.h"
#include "textio/files.h"

namespace tainor::textio {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// ---- names

// The folder and the name of a full path.
std::pair<std::wstring, std::wstring> SplitFolder(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return {L".", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// ---- the system's messages, in the program's language (the thread's, else the user's)

std::string WindowsText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  DWORD length = 0;
  for (const LANGID language : {::GetThreadUILanguage(), LANGID{0}}) {
    length = ::FormatMessageW(flags, nullptr, error, language, reinterpret_cast<wchar_t*>(&text), 0,
                              nullptr);
    if (length > 0) break;
  }
  if (length == 0) return "Error " + std::to_string(error);
  std::wstring message(text, length);
  ::LocalFree(text);
  // One line, without the full stop the messages put after the reason themselves.
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.'))
    message.pop_back();
  std::replace(message.begin(), message.end(), L'\r', L' ');
  std::replace(message.begin(), message.end(), L'\n', L' ');
  return Utf8OfWide(message);
}

std::string ReasonOf(DWORD error) {
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return std::string(kInUse);
  return WindowsText(error);
}

// ---- handles as the C library's descriptors

int Descriptor(HANDLE handle, int flags) {
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) ::CloseHandle(handle);
  return fd;
}

HANDLE HandleOf(int fd) {
  return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

void CloseQuietly(int& fd) {
  if (fd >= 0) ::_close(fd);
  fd = -1;
}

bool WriteAll(HANDLE handle, const char* data, std::size_t size) {
  while (size > 0) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD put = 0;
    if (!::WriteFile(handle, data, piece, &put, nullptr)) return false;
    if (put == 0) {
      ::SetLastError(ERROR_DISK_FULL);
      return false;
    }
    data += put;
    size -= put;
  }
  return true;
}

struct Identity {
  DWORD volume = 0, high = 0, low = 0;
  bool operator==(const Identity&) const = default;
};

Identity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

std::uint64_t SizeOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
}

std::uint64_t WriteTimeOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32 |
         info.ftLastWriteTime.dwLowDateTime;
}

std::string RandomLetters(std::size_t count) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 generator{std::random_device{}() ^
                                         std::uint64_t{::GetCurrentProcessId()} << 32};
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kLetters) - 2);
  std::string letters;
  for (std::size_t i = 0; i < count; ++i) letters += kLetters[pick(generator)];
  return letters;
}

// A new file of our own, to be deleted when its handle closes unless kept: a crash or a
// kill leaves nothing behind while it is written.
HANDLE CreateNew(const std::wstring& path, DWORD access) {
  HANDLE file = ::CreateFileW(path.c_str(), access | DELETE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return file;
  FILE_DISPOSITION_INFO dispose{TRUE};
  if (!::SetFileInformationByHandle(file, FileDispositionInfo, &dispose, sizeof dispose)) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(file);
    ::DeleteFileW(path.c_str());
    ::SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

bool Keep(HANDLE file) {
  FILE_DISPOSITION_INFO keep{FALSE};
  return ::SetFileInformationByHandle(file, FileDispositionInfo, &keep, sizeof keep);
}

// ---- the files this process reads: it may write them (a file replaced by its own cipher)

std::mutex g_readingMutex;
std::vector<Identity> g_reading;

void NoteReading(const Identity& file, bool open) {
  std::lock_guard lock(g_readingMutex);
  if (open) {
    g_reading.push_back(file);
  } else if (const auto found = std::find(g_reading.begin(), g_reading.end(), file);
             found != g_reading.end()) {
    g_reading.erase(found);
  }
}

bool ReadHere(const Identity& file) {
  std::lock_guard lock(g_readingMutex);
  return std::find(g_reading.begin(), g_reading.end(), file) != g_reading.end();
}

// ---- the new files that Ctrl+C and the console's closing remove

struct NewFileSlot {
  std::atomic<HANDLE> file{nullptr};
  wchar_t path[MAX_PATH + 1] = {};  // for a file between its handle's close and the rename
  std::atomic<bool> named{false};
};
NewFileSlot g_slots[16];
std::mutex g_slotsMutex;

int TakeSlot(HANDLE file) {
  std::lock_guard lock(g_slotsMutex);
  for (int i = 0; i < 16; ++i) {
    HANDLE expected = nullptr;
    if (g_slots[i].file.compare_exchange_strong(expected, file)) return i;
  }
  return -1;
}

// The handle is closing: from now on the file is removed by its name.
void NameSlot(int slot, const std::wstring& path) {
  if (slot < 0 || path.size() > MAX_PATH) return;
  std::memcpy(g_slots[slot].path, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
  g_slots[slot].named = true;
  g_slots[slot].file = INVALID_HANDLE_VALUE;
}

void ReleaseSlot(int& slot) {
  if (slot >= 0) {
    g_slots[slot].named = false;
    g_slots[slot].file = nullptr;
  }
  slot = -1;
}

BOOL WINAPI RemoveNewFilesAndEnd(DWORD) {
  for (NewFileSlot& slot : g_slots) {
    const HANDLE file = slot.file.load();
    if (file == nullptr) continue;
    if (slot.named) {
      ::DeleteFileW(slot.path);
    } else if (file != INVALID_HANDLE_VALUE) {
      FILE_DISPOSITION_INFO dispose{TRUE};
      ::SetFileInformationByHandle(file, FileDispositionInfo, &dispose, sizeof dispose);
    }
  }
  return FALSE;  // the next handler, the system's, ends the process
}

// ---- strays

bool IsOurNewFileName(std::wstring_view name) {
  const std::wstring prefix(kNewFilePrefix.begin(), kNewFilePrefix.end());
  if (!name.starts_with(prefix) || name.size() != prefix.size() + 8) return false;
  return std::all_of(
      name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
      [](wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9'); });
}

bool OwnedByUs(HANDLE file) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                        nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  bool ours = false;
  HANDLE token = nullptr;
  if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
    alignas(TOKEN_USER) char buffer[256];
    DWORD size = 0;
    if (::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size))
      ours = ::EqualSid(owner, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid) != FALSE;
    ::CloseHandle(token);
  }
  ::LocalFree(descriptor);
  return ours;
}

// Our new files in the folder that nobody holds open, that we own and that were not
// written in the last seconds are left by a crash between a file's close and its rename
// (until then it is deleted with its handle).
void RemoveStrays(const std::wstring& folder) {
  WIN32_FIND_DATAW entry{};
  const std::wstring pattern = folder + std::wstring(kNewFilePrefix.begin(), kNewFilePrefix.end());
  HANDLE find = ::FindFirstFileExW((pattern + L"*").c_str(), FindExInfoBasic, &entry,
                                   FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return;
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  const std::uint64_t recent =
      (std::uint64_t{now.dwHighDateTime} << 32 | now.dwLowDateTime) - 2 * std::uint64_t{10'000'000};
  do {
    if (!IsOurNewFileName(entry.cFileName) ||
        (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
      continue;
    const HANDLE file = ::CreateFileW((folder + entry.cFileName).c_str(),
                                      DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES, 0, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;  // open elsewhere: alive
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(file, &info) && WriteTimeOf(info) < recent &&
        OwnedByUs(file)) {
      FILE_DISPOSITION_INFO dispose{TRUE};
      ::SetFileInformationByHandle(file, FileDispositionInfo, &dispose, sizeof dispose);
    }
    ::CloseHandle(file);
  } while (::FindNextFileW(find, &entry));
  ::FindClose(find);
}

HANDLE CreateIn(const std::wstring& folder, const std::wstring& prefix, std::wstring& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string letters = RandomLetters(8);
    path = folder + prefix + std::wstring(letters.begin(), letters.end());
    const HANDLE file = CreateNew(path, GENERIC_READ | GENERIC_WRITE);
    if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

// A folder's entries on the disk, where the file system lets a folder be flushed.
void FlushFolder(const std::wstring& folder) {
  const HANDLE handle = ::CreateFileW(folder.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  ::FlushFileBuffers(handle);
  ::CloseHandle(handle);
}

// ---- the console, in UTF-16 whatever its code page

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return ::GetFileType(handle) == FILE_TYPE_CHAR && ::GetConsoleMode(handle, &mode);
}

// UTF-8 to the console as UTF-16; a sequence cut between two writes waits for its end.
bool WriteConsole(HANDLE console, std::string_view bytes) {
  static std::mutex mutex;
  static std::string pending;
  std::lock_guard lock(mutex);
  std::string text = pending + std::string(bytes);
  std::size_t whole = text.size();
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto b = static_cast<unsigned char>(text[text.size() - back]);
    if ((b & 0xC0) == 0x80) continue;
    const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (length > back) whole = text.size() - back;
    break;
  }
  pending = text.substr(whole);
  text.resize(whole);
  if (text.empty()) return true;
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  for (std::size_t at = 0; at < wide.size();) {
    DWORD put = 0;
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(wide.size() - at, 1 << 14));
    if (!::WriteConsoleW(console, wide.data() + at, piece, &put, nullptr) || put == 0) return false;
    at += put;
  }
  return true;
}

// Console input as UTF-8: typed lines until Ctrl+Z at a line's start.
struct ConsoleInput {
  std::string ready;
  bool ended = false;
};

std::size_t ReadConsole(HANDLE console, ConsoleInput& input, char* buffer, std::size_t n) {
  while (input.ready.empty() && !input.ended) {
    wchar_t typed[4096];
    DWORD got = 0;
    if (!::ReadConsoleW(console, typed, 4096, &got, nullptr)) return 0;
    std::wstring_view line(typed, got);
    if (got == 0) input.ended = true;
    if (const std::size_t end = line.find(L'\x1A'); end != std::wstring_view::npos) {
      line = line.substr(0, end);
      input.ended = true;
    }
    input.ready += Utf8OfWide(line);
  }
  const std::size_t take = std::min(n, input.ready.size());
  std::memcpy(buffer, input.ready.data(), take);
  input.ready.erase(0, take);
  return take;
}

ConsoleInput g_consoleInput;

// Finishes an interrupted write in place of the file a path names before the caller opens
// it, through a handle that reads its attributes alone: unlike the caller's own, it keeps
// nobody from opening the file anew to write it. The files this process reads are not
// another's to lock.
std::vector<Recovery> FinishInterruptedWrite(const std::wstring& path) {
  // A device's path names no file a journal could name, and opening a pipe's would take
  // one of its instances.
  if (path.starts_with(L"\\\\.\\")) return {};
  const HANDLE query = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (query == INVALID_HANDLE_VALUE) return {};
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(query) != FILE_TYPE_DISK || !::GetFileInformationByHandle(query, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ::CloseHandle(query);
    return {};
  }
  const int fd = Descriptor(query, _O_RDONLY);
  if (fd < 0) return {};
  const journal::Identity file{info.dwVolumeSerialNumber,
                               std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
  std::vector<Recovery> done = journal::Recover(file, fd, !ReadHere(IdentityOf(info)));
  ::_close(fd);
  return done;
}

}  // namespace

// ---- errors

// The callers' own reasons come as errno values: the system's message where Windows has one.
std::string SystemText(int error) {
  switch (error) {
    case ENOENT:
      return WindowsText(ERROR_FILE_NOT_FOUND);
    case ENOMEM:
      return WindowsText(ERROR_NOT_ENOUGH_MEMORY);
    case EACCES:
      return WindowsText(ERROR_ACCESS_DENIED);
    case ENOSPC:
      return WindowsText(ERROR_DISK_FULL);
    case EBUSY:  // a sharing violation, or another's lock
      return std::string(kInUse);
    default:
      return std::strerror(error);
  }
}

// Share modes keep other programs out while the handle is open; a byte-range lock of
// another program over the file is a conflict too.
bool HeldByAnother(int fd, bool forWriting) {
  const HANDLE handle = HandleOf(fd);
  OVERLAPPED whole{};
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (forWriting ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  if (::LockFileEx(handle, flags, 0, MAXDWORD, MAXDWORD, &whole)) {
    ::UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &whole);
    return false;
  }
  return ::GetLastError() == ERROR_LOCK_VIOLATION;
}

// ---- reading

FileReader::FileReader(const std::string& path, Options options) : path_(path) {
  std::wstring wide;
  if (path.empty() || path.find('\0') != std::string::npos) Fail(WindowsText(ERROR_FILE_NOT_FOUND));
  if (!WideOfUtf8(path, wide)) Fail(WindowsText(ERROR_NO_UNICODE_TRANSLATION));
  recovered_ = FinishInterruptedWrite(wide);
  // Others may read it meanwhile, and rename it (then this handle reads the former file
  // to its end), but not write it.
  const HANDLE handle =
      ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) Fail(ReasonOf(::GetLastError()));
  fd_ = Descriptor(handle, _O_RDONLY);
  if (fd_ < 0) Fail(SystemText(errno));
  owned_ = true;
  const DWORD type = ::GetFileType(handle);
  BY_HANDLE_FILE_INFORMATION info{};
  if (type == FILE_TYPE_DISK) {
    if (!::GetFileInformationByHandle(handle, &info)) Fail(ReasonOf(::GetLastError()));
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) Fail(SystemText(EISDIR));
  }
  regular_ = type == FILE_TYPE_DISK;
  if (!regular_ && options.regularOnly) Fail(std::string(kNotRegular));
  if (regular_) {
    if (HeldByAnother(fd_, false)) Fail(std::string(kInUse));
    NoteReading(IdentityOf(info), true);
    noted_ = true;
    size_ = SizeOf(info);
    mtimeSeconds_ = static_cast<std::int64_t>(WriteTimeOf(info));
  }
}

FileReader FileReader::Adopt(int fd, std::string name) {
  FileReader reader;
  reader.path_ = std::move(name);
  reader.fd_ = fd;
  const HANDLE handle = HandleOf(fd);
  BY_HANDLE_FILE_INFORMATION info{};
  LARGE_INTEGER at{};
  if (::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info) &&
      ::SetFilePointerEx(handle, LARGE_INTEGER{}, &at, FILE_CURRENT) && at.QuadPart >= 0 &&
      static_cast<std::uint64_t>(at.QuadPart) <= SizeOf(info)) {
    reader.regular_ = true;
    reader.size_ = SizeOf(info) - static_cast<std::uint64_t>(at.QuadPart);
    reader.mtimeSeconds_ = static_cast<std::int64_t>(WriteTimeOf(info));
  }
  return reader;
}

FileReader::FileReader(FileReader&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      owned_(std::exchange(other.owned_, false)),
      noted_(std::exchange(other.noted_, false)),
      regular_(other.regular_),
      size_(other.size_),
      read_(other.read_),
      mtimeSeconds_(other.mtimeSeconds_),
      mtimeNanoseconds_(other.mtimeNanoseconds_),
      recovered_(std::move(other.recovered_)) {}

FileReader::~FileReader() {
  if (noted_) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(HandleOf(fd_), &info)) NoteReading(IdentityOf(info), false);
  }
  if (owned_) CloseQuietly(fd_);
}

void FileReader::Fail(const std::string& reason) const {
  throw FileError(FileError::Step::Open, path_, reason);
}

std::size_t FileReader::Read(char* buffer, std::size_t n) {
  const HANDLE handle = HandleOf(fd_);
  if (!regular_ && IsConsole(handle)) return ReadConsole(handle, g_consoleInput, buffer, n);
  DWORD got = 0;
  if (!::ReadFile(handle, buffer, static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30)), &got,
                  nullptr)) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF)
      throw FileError(FileError::Step::Read, path_, ReasonOf(error));
    got = 0;  // the writing end of a pipe closed
  }
  read_ += got;
  if (regular_ && (read_ > size_ || (got == 0 && n > 0))) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) Fail(ReasonOf(::GetLastError()));
    if (read_ != size_ || SizeOf(info) < size_ ||
        static_cast<std::int64_t>(WriteTimeOf(info)) != mtimeSeconds_)
      throw FileError(FileError::Step::Read, path_, std::string(kChangedWhileRead));
  }
  return got;
}

std::string FileReader::Peek(std::size_t n) {
  const HANDLE handle = HandleOf(fd_);
  LARGE_INTEGER at{};
  if (!::SetFilePointerEx(handle, LARGE_INTEGER{}, &at, FILE_CURRENT))
    Fail(ReasonOf(::GetLastError()));
  std::string head(n, '\0');
  OVERLAPPED start{};
  DWORD got = 0;
  if (!::ReadFile(handle, head.data(), static_cast<DWORD>(n), &got, &start) &&
      ::GetLastError() != ERROR_HANDLE_EOF)
    Fail(ReasonOf(::GetLastError()));
  ::SetFilePointerEx(handle, at, nullptr, FILE_BEGIN);  // a read at an offset moves it
  head.resize(got);
  return head;
}

// ---- writing
//
// The members keep full paths in UTF-8: target_ the file written, temporary_ the new file
// beside it. Writing in place, inPlaceWrite_ holds the journal's group in
// %LOCALAPPDATA%\TAINOR: the former text's copy and the new text gathered beside it.

struct SafeWriter::InPlace {
  journal::Folder cache;
  journal::InPlaceWrite write;
  // Until Commit touches the file its copies are not needed: they are deleted with their last
  // handle, these, so that a kill before then leaves nothing in the folder.
  std::vector<HANDLE> pending;
  ~InPlace() {
    for (const HANDLE file : pending) ::CloseHandle(file);
  }
};

SafeWriter::SafeWriter(std::string path, Options options) : path_(std::move(path)) {
  std::wstring wide;
  if (path_.empty() || path_.find('\0') != std::string::npos)
    Fail(FileError::Step::Create, WindowsText(ERROR_FILE_NOT_FOUND));
  if (!WideOfUtf8(path_, wide))
    Fail(FileError::Step::Create, WindowsText(ERROR_NO_UNICODE_TRANSLATION));
  if (path_.back() == '/' || path_.back() == '\\')
    Fail(FileError::Step::Create, SystemText(EISDIR));
  recovered_ = FinishInterruptedWrite(wide);
  // The former file for this writer alone until Commit: nobody reads or writes it meanwhile.
  HANDLE former = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
  DWORD error = ::GetLastError();
  if (former == INVALID_HANDLE_VALUE && error == ERROR_SHARING_VIOLATION) {
    // Held open by another program, or read by this one (a file replaced by its own
    // cipher): the file's identity says which. Asking for attributes alone is never refused.
    const HANDLE query = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool here = query != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(query, &info) &&
                      ReadHere(IdentityOf(info));
    if (query != INVALID_HANDLE_VALUE) ::CloseHandle(query);
    if (!here) Fail(FileError::Step::Create, std::string(kInUse));
    former = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    error = ::GetLastError();
  }
  if (former == INVALID_HANDLE_VALUE && options.straightThrough &&
      (error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_PARAMETER)) {
    // A device (NUL, CON) or a pipe: shared as such things are.
    former = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    error = ::GetLastError();
  }
  if (former == INVALID_HANDLE_VALUE && error == ERROR_ACCESS_DENIED) {
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
      Fail(FileError::Step::Create, SystemText(EISDIR));
  }
  if (former == INVALID_HANDLE_VALUE && error != ERROR_FILE_NOT_FOUND)
    Fail(FileError::Step::Create, ReasonOf(error));
  BY_HANDLE_FILE_INFORMATION info{};
  if (former != INVALID_HANDLE_VALUE) {
    former_ = Descriptor(former, 0);
    if (former_ < 0) Fail(FileError::Step::Create, SystemText(errno));
    if (::GetFileType(former) != FILE_TYPE_DISK) {
      if (!options.straightThrough) Fail(FileError::Step::Create, std::string(kNotRegular));
      fd_ = std::exchange(former_, -1);
      straight_ = true;
      target_ = path_;
      return;
    }
    if (!::GetFileInformationByHandle(former, &info))
      Fail(FileError::Step::Create, ReasonOf(::GetLastError()));
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      Fail(FileError::Step::Create, SystemText(EISDIR));
    if (HeldByAnother(former_, true)) Fail(FileError::Step::Create, std::string(kInUse));
    // The file the system opened, its links followed once, from the handle itself.
    std::wstring final(MAX_PATH, L'\0');
    for (;;) {
      const DWORD length =
          ::GetFinalPathNameByHandleW(former, final.data(), static_cast<DWORD>(final.size()), 0);
      if (length == 0) Fail(FileError::Step::Create, ReasonOf(::GetLastError()));
      if (length < final.size()) {
        final.resize(length);
        break;
      }
      final.resize(length + 1);
    }
    wide = final;
  } else {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
      const DWORD length =
          ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
      if (length == 0) Fail(FileError::Step::Create, ReasonOf(::GetLastError()));
      if (length < full.size()) {
        full.resize(length);
        break;
      }
      full.resize(length + 1);
    }
    wide = full;
  }
  target_ = Utf8OfWide(wide);
  const auto [folder, name] = SplitFolder(wide);
  if (name.empty() || name == L"." || name == L"..")
    Fail(FileError::Step::Create, SystemText(EISDIR));
  RemoveStrays(folder);
  if (former_ < 0) {
    OpenReplacement(nullptr);
  } else if (info.nNumberOfLinks > 1) {
    OpenInPlace({}, "The file has other names (hard links)");
  } else {
    struct ::stat exists {};
    OpenReplacement(&exists);
  }
}

SafeWriter::~SafeWriter() { Abandon(); }

// A new file beside the target, under a short name of our own, deleted with its handle
// until Commit keeps it. ReplaceFileW gives it the former file's ACL, attributes, streams
// and creation time in the rename.
void SafeWriter::OpenReplacement(const struct ::stat* former) {
  std::wstring target;
  WideOfUtf8(target_, target);
  const std::wstring folder = SplitFolder(target).first;
  std::wstring path;
  const HANDLE file =
      CreateIn(folder, std::wstring(kNewFilePrefix.begin(), kNewFilePrefix.end()), path);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (former != nullptr && error == ERROR_ACCESS_DENIED) {
      OpenInPlace({}, "The folder takes no new file");
      return;
    }
    Fail(FileError::Step::Create, ReasonOf(error));
  }
  slot_ = TakeSlot(file);
  temporary_ = Utf8OfWide(path);
  fd_ = Descriptor(file, 0);
  if (fd_ < 0) Fail(FileError::Step::Create, SystemText(errno));
}

// The former text goes to a copy in %LOCALAPPDATA%\TAINOR, flushed, before anything else;
// the new text is gathered beside it, so that Commit knows its size before the file is
// touched and a journal can name both (journal.h). Where no copy can be kept, nothing safe
// is possible: refuse.
void SafeWriter::OpenInPlace(const struct ::stat&, const std::string& why) {
  inPlace_ = true;
  std::string folder;
  auto refuse = [&](const std::string& reason) {
    const std::string where = folder.empty() ? "" : " in " + Quoted(folder);
    Fail(FileError::Step::Create, why + ", so the file must be written in place, and no copy of " +
                                      "its text can be kept" + where + ": " + reason);
  };
  const HANDLE former = HandleOf(former_);
  BY_HANDLE_FILE_INFORMATION info{};
  HANDLE copy = INVALID_HANDLE_VALUE;
  if (!::GetFileInformationByHandle(former, &info) ||
      !::DuplicateHandle(::GetCurrentProcess(), former, ::GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
    refuse(WindowsText(::GetLastError()));
  journal::File source(Descriptor(copy, 0));
  if (!source.isOpen()) refuse(SystemText(errno));
  inPlaceWrite_ = std::make_unique<InPlace>();
  InPlace& state = *inPlaceWrite_;
  std::string cacheRefusal;
  if (!journal::OpenCacheFolder(state.cache, true, folder, cacheRefusal)) refuse(cacheRefusal);
  journal::RemoveStrayGroups(state.cache);
  auto made = [&](const std::string& name) {
    std::wstring wide;
    WideOfUtf8(state.cache.PathOf(name), wide);
    const HANDLE file =
        ::CreateFileW(wide.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    FILE_DISPOSITION_INFO dispose{TRUE};
    if (::SetFileInformationByHandle(file, FileDispositionInfo, &dispose, sizeof dispose)) {
      state.pending.push_back(file);
    } else {
      ::CloseHandle(file);
    }
  };
  const journal::Identity file{info.dwVolumeSerialNumber,
                               std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
  if (!state.write.Begin(state.cache, source, file, SizeOf(info), journal::Plain(target_), made))
    refuse(SystemText(errno));
}

void SafeWriter::Write(std::string_view bytes) {
  if (done_) return;
  const HANDLE handle = HandleOf(inPlaceWrite_ ? inPlaceWrite_->write.fresh().fd() : fd_);
  const bool written = straight_ && IsConsole(handle)
                           ? WriteConsole(handle, bytes)
                           : WriteAll(handle, bytes.data(), bytes.size());
  if (!written) Fail(FileError::Step::Write, ReasonOf(::GetLastError()));
  written_ += bytes.size();
}

void SafeWriter::Commit() {
  if (done_) return;
  if (straight_) {
    const HANDLE handle = HandleOf(fd_);
    if (::GetFileType(handle) == FILE_TYPE_DISK && !::FlushFileBuffers(handle))
      Fail(FileError::Step::Write, ReasonOf(::GetLastError()));
  } else if (inPlace_) {
    CommitInPlace();
  } else {
    CommitReplacement();
  }
  done_ = true;
  Abandon();
}

void SafeWriter::CommitReplacement() {
  const HANDLE file = HandleOf(fd_);
  // On the disk before it takes the former file's place, so that a crash leaves the former
  // text or the new one.
  if (!::FlushFileBuffers(file)) Fail(FileError::Step::Write, ReasonOf(::GetLastError()));
  // ReplaceFileW carries these too; given here as well, they hold where the file system
  // does the rename alone.
  FILE_BASIC_INFO former{};
  if (former_ >= 0 &&
      ::GetFileInformationByHandleEx(HandleOf(former_), FileBasicInfo, &former, sizeof former)) {
    FILE_BASIC_INFO basic{};
    basic.CreationTime = former.CreationTime;
    basic.FileAttributes =
        former.FileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                 FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    ::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
  }
  if (!Keep(file)) Fail(FileError::Step::Write, ReasonOf(::GetLastError()));
  std::wstring replacement, target;
  WideOfUtf8(temporary_, replacement);
  WideOfUtf8(target_, target);
  NameSlot(slot_, replacement);
  CloseQuietly(fd_);
  // The former file is let go only now; another program that takes it meanwhile makes
  // the replacement fail, as if it had held it all along.
  const bool replacing = former_ >= 0;
  CloseQuietly(former_);
  const BOOL moved = replacing ? ::ReplaceFileW(target.c_str(), replacement.c_str(), nullptr,
                                                REPLACEFILE_WRITE_THROUGH, nullptr, nullptr)
                               : ::MoveFileExW(replacement.c_str(), target.c_str(),
                                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!moved) Fail(FileError::Step::Create, ReasonOf(::GetLastError()));
  temporary_.clear();
  ReleaseSlot(slot_);
  FlushFolder(SplitFolder(target).first);
}

void SafeWriter::CommitInPlace() {
  // From here on the copies may be all that is left of the former text: kept, by Ctrl+C too.
  for (const HANDLE file : inPlaceWrite_->pending) {
    if (!Keep(file)) Fail(FileError::Step::Write, ReasonOf(::GetLastError()));
  }
  for (const HANDLE file : std::exchange(inPlaceWrite_->pending, {})) ::CloseHandle(file);
  // Room for the new text first: a full disk is found before the file is touched. Where the
  // system cannot reserve room (Wine), a full disk is found midway and the former text put
  // back.
  const HANDLE former = HandleOf(former_);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(former, &info))
    Fail(FileError::Step::Write, ReasonOf(::GetLastError()));
  if (written_ > SizeOf(info)) {
    FILE_ALLOCATION_INFO room{};
    room.AllocationSize.QuadPart = static_cast<LONGLONG>(written_);
    if (!::SetFileInformationByHandle(former, FileAllocationInfo, &room, sizeof room)) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_CALL_NOT_IMPLEMENTED && error != ERROR_NOT_SUPPORTED &&
          error != ERROR_INVALID_PARAMETER)
        Fail(FileError::Step::Write, ReasonOf(error));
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
  // The new file goes with its handle; one already closed for its rename by its name. The
  // copies of a write in place go, unless a journal must stay.
  CloseQuietly(fd_);
  std::wstring wide;
  if (!temporary_.empty() && WideOfUtf8(temporary_, wide)) ::DeleteFileW(wide.c_str());
  temporary_.clear();
  ReleaseSlot(slot_);
  inPlaceWrite_.reset();
  CloseQuietly(former_);
  done_ = true;
}

void SafeWriter::Fail(FileError::Step step, const std::string& reason, std::string keptCopy) {
  Abandon();
  throw FileError(step, path_, reason, std::move(keptCopy));
}

void WriteAll(int fd, std::string_view bytes, const std::string& name) {
  const HANDLE handle = HandleOf(fd);
  const bool written = IsConsole(handle) ? WriteConsole(handle, bytes)
                                         : WriteAll(handle, bytes.data(), bytes.size());
  if (!written) {
    const DWORD error = ::GetLastError();
    // A pipe whose reader has gone ends the output as EPIPE ends it on Linux.
    throw FileError(FileError::Step::Write, name,
                    error == ERROR_NO_DATA ? WindowsText(ERROR_BROKEN_PIPE) : ReasonOf(error));
  }
}

std::vector<Recovery> RecoverInterruptedWrites() {
  return journal::Recover(std::nullopt, -1, true);
}

void RemoveNewFilesOnSignals() { ::SetConsoleCtrlHandler(RemoveNewFilesAndEnd, TRUE); }

}  // namespace tainor::textio
