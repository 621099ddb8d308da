// The journal's steps on files, for Windows: a File is a C library descriptor wrapping a
// handle (as the rest of the text-file layer has them), names are UTF-8 and go to the wide
// calls, the cache folder is %LOCALAPPDATA%\TAINOR. FlushFileBuffers stands for fsync, a
// rename is written through, and the Win32 errors come back as errno values. The files of
// the folder are shared for reading, writing and removal, so that another run can always
// open them and the byte-range lock on a .former alone tells a live write from a dead one.
#include <windows.h>
// After windows.h:
#include <io.h>
#include <shlobj.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "journal.h"
#include "tainor/wide.h"

namespace tainor::textio::journal {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_INVALID_NAME:
    case ERROR_NO_UNICODE_TRANSLATION:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    default:
      return EIO;
  }
}

bool Failed() {
  errno = ErrnoOf(::GetLastError());
  return false;
}

HANDLE HandleOf(int fd) {
  return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

// The handle as a descriptor; closed on a failure.
File Adopt(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE) {
    Failed();
    return File();
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), 0);
  if (fd < 0) {
    ::CloseHandle(handle);
    errno = EMFILE;
  }
  return File(fd);
}

OVERLAPPED At(std::uint64_t at) {
  OVERLAPPED overlapped{};
  overlapped.Offset = static_cast<DWORD>(at);
  overlapped.OffsetHigh = static_cast<DWORD>(at >> 32);
  return overlapped;
}

// A regular file open for reading and writing, nobody else having it open meanwhile: a
// file another program holds is in use (EBUSY).
File OpenAlone(const std::wstring& path) {
  File file = Adopt(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (file.isOpen() && (::GetFileType(HandleOf(file.fd())) != FILE_TYPE_DISK ||
                        !::GetFileInformationByHandle(HandleOf(file.fd()), &info) ||
                        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))) {
    file.Close();
    errno = EINVAL;
  }
  return file;
}

// The path the system gives an open file, links followed ("\\?\C:\...").
bool FinalPath(HANDLE handle, std::wstring& path) {
  path.assign(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length == 0) return Failed();
    if (length < path.size()) {
      path.resize(length);
      return true;
    }
    path.resize(length + 1);
  }
}

}  // namespace

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.Release();
  }
  return *this;
}

int File::Release() noexcept { return std::exchange(fd_, -1); }

bool File::Close() noexcept {
  if (fd_ < 0) return true;
  return ::_close(std::exchange(fd_, -1)) == 0;
}

bool File::ReadAt(std::uint64_t at, char* buffer, std::size_t n, std::size_t& got) {
  OVERLAPPED from = At(at);
  DWORD read = 0;
  got = 0;
  if (!::ReadFile(HandleOf(fd_), buffer, static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30)),
                  &read, &from)) {
    if (::GetLastError() == ERROR_HANDLE_EOF) return true;
    return Failed();
  }
  got = read;
  return true;
}

bool File::WriteAt(std::uint64_t at, const char* bytes, std::size_t n) {
  while (n > 0) {
    OVERLAPPED to = At(at);
    DWORD put = 0;
    if (!::WriteFile(HandleOf(fd_), bytes, static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30)),
                     &put, &to))
      return Failed();
    if (put == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes += put;
    n -= put;
    at += put;
  }
  return true;
}

// Through the handle's own position, which nothing else here uses (reads and writes name
// their offsets).
bool File::Cut(std::uint64_t size) {
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(size);
  const HANDLE handle = HandleOf(fd_);
  return (::SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(handle)) ||
         Failed();
}

// A file system that cannot be flushed has nothing to report.
bool File::Flush() {
  return ::FlushFileBuffers(HandleOf(fd_)) || ::GetLastError() == ERROR_INVALID_FUNCTION ||
         Failed();
}

bool File::Status(Identity& identity, std::uint64_t& size) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(HandleOf(fd_), &info)) return Failed();
  identity = {info.dwVolumeSerialNumber,
              std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
  size = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
             ? 0
             : std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
  return true;
}

bool File::LockAlone() {
  OVERLAPPED whole{};
  if (::LockFileEx(HandleOf(fd_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                   MAXDWORD, &whole))
    return true;
  return ::GetLastError() != ERROR_LOCK_VIOLATION;  // a file system without locks: no holder
}

// The handle may be one that only reads attributes, or one whose share mode keeps writers
// out: the file is opened anew by the name the system gives the handle, and taken only
// where that is still the same file.
File Reopen(int fd) {
  const HANDLE handle = HandleOf(fd);
  std::wstring path;
  if (!FinalPath(handle, path)) return File();
  File file = OpenAlone(path);
  BY_HANDLE_FILE_INFORMATION was{}, now{};
  if (file.isOpen() &&
      (!::GetFileInformationByHandle(handle, &was) ||
       !::GetFileInformationByHandle(HandleOf(file.fd()), &now) ||
       was.dwVolumeSerialNumber != now.dwVolumeSerialNumber ||
       was.nFileIndexHigh != now.nFileIndexHigh || was.nFileIndexLow != now.nFileIndexLow)) {
    file.Close();
    errno = ENOENT;
  }
  return file;
}

std::uint64_t BirthOf(int) {
  // NTFS's file index holds a sequence number, so a record used again is another index; the
  // creation time tells nothing (any program may set it, and a file made anew under a name
  // just removed is given the former one's).
  return 0;
}

std::string Plain(std::string path) {
  if (path.starts_with("\\\\?\\UNC\\")) {
    path.erase(0, 6);  // "\\?\UNC\server" to "\\server"
    path[0] = '\\';
  } else if (path.starts_with("\\\\?\\") && path.size() > 6 && path[5] == ':') {
    path.erase(0, 4);
  }
  return path;
}

// The journal's path has its links and junctions followed already: the file opened must be
// known by that path still, else a link put on the way since leads elsewhere (ELOOP), to a
// file that is none of this write's business. Opened with the prefix that lets the path be
// longer than MAX_PATH.
File OpenPath(const std::string& path) {
  std::wstring wide;
  if (!WideOfUtf8(path, wide)) return File();
  if (!wide.starts_with(L"\\\\")) {
    wide = L"\\\\?\\" + wide;
  } else if (!wide.starts_with(L"\\\\?\\") && !wide.starts_with(L"\\\\.\\")) {
    wide = L"\\\\?\\UNC\\" + wide.substr(2);
  }
  File file = OpenAlone(wide);
  std::wstring final;
  if (file.isOpen() &&
      (!FinalPath(HandleOf(file.fd()), final) ||
       ::CompareStringOrdinal(wide.c_str(), static_cast<int>(wide.size()), final.c_str(),
                              static_cast<int>(final.size()), TRUE) != CSTR_EQUAL)) {
    file.Close();
    errno = ELOOP;
  }
  return file;
}

// A drive's root ("C:\"), a share or a device path ("\\server\", "\\?\").
bool Absolute(std::string_view path) {
  if (path.starts_with("\\\\")) return true;
  return path.size() >= 3 &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
         path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

std::string Folder::PathOf(const std::string& name) const { return path_ + "\\" + name; }

bool Folder::Names(std::vector<std::string>& names) {
  std::wstring pattern;
  if (!WideOfUtf8(PathOf("*"), pattern)) return false;
  WIN32_FIND_DATAW entry{};
  const HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry,
                                         FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND || Failed();
  do {
    names.push_back(Utf8OfWide(entry.cFileName));
  } while (::FindNextFileW(find, &entry));
  ::FindClose(find);
  return true;
}

File Folder::Create(const std::string& name) {
  std::wstring wide;
  if (!WideOfUtf8(PathOf(name), wide)) return File();
  return Adopt(::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, kShareAll,
                             nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Never through a link or a junction, and only a regular file.
File Folder::Open(const std::string& name) {
  std::wstring wide;
  if (!WideOfUtf8(PathOf(name), wide)) return File();
  File file = Adopt(::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, kShareAll,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (file.isOpen() &&
      (!::GetFileInformationByHandle(HandleOf(file.fd()), &info) ||
       (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))) {
    file.Close();
    errno = ELOOP;
  }
  return file;
}

bool Folder::Rename(const std::string& from, const std::string& to) {
  std::wstring wideFrom, wideTo;
  if (!WideOfUtf8(PathOf(from), wideFrom) || !WideOfUtf8(PathOf(to), wideTo)) return false;
  return ::MoveFileExW(wideFrom.c_str(), wideTo.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
         Failed();
}

bool Folder::Remove(const std::string& name) {
  std::wstring wide;
  if (!WideOfUtf8(PathOf(name), wide)) return false;
  return ::DeleteFileW(wide.c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND || Failed();
}

// The renames are written through already; the folder's own entries where the file system
// lets a folder be flushed.
bool Folder::Flush() {
  std::wstring wide;
  if (!WideOfUtf8(path_, wide)) return false;
  const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return true;
  ::FlushFileBuffers(handle);
  ::CloseHandle(handle);
  return true;
}

bool Folder::Older(const std::string& name, int seconds) {
  std::wstring wide;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!WideOfUtf8(PathOf(name), wide) ||
      !::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data))
    return false;
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  const auto ticks = [](const FILETIME& time) {
    return std::uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime;
  };
  return ticks(data.ftLastWriteTime) + std::uint64_t(seconds) * 10'000'000 < ticks(now);
}

// %LOCALAPPDATA%\TAINOR (the variable where it is set, as a program started with another
// one gets it, else the known folder), held open while the folder is used: it cannot be
// renamed or replaced meanwhile. A link or a junction in its place would send the texts
// elsewhere.
bool OpenCacheFolder(Folder& folder, bool make, std::string& path, std::string& reason) {
  std::wstring wide(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetEnvironmentVariableW(L"LOCALAPPDATA", wide.data(), static_cast<DWORD>(wide.size()));
    if (length < wide.size()) {
      wide.resize(length);
      break;
    }
    wide.resize(length);
  }
  if (wide.empty()) {
    wchar_t* local = nullptr;
    const HRESULT found = ::SHGetKnownFolderPath(
        FOLDERID_LocalAppData, make ? DWORD{KF_FLAG_CREATE} : DWORD{0}, nullptr, &local);
    if (found != S_OK) {
      ::CoTaskMemFree(local);
      errno = ENOENT;
      reason = SystemText(ENOENT);
      return false;
    }
    wide = local;
    ::CoTaskMemFree(local);
  }
  wide += L"\\TAINOR";
  path = Utf8OfWide(wide);
  if (make && !::CreateDirectoryW(wide.c_str(), nullptr) &&
      ::GetLastError() != ERROR_ALREADY_EXISTS) {
    Failed();
    reason = SystemText(errno);
    return false;
  }
  File held = Adopt(::CreateFileW(
      wide.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!held.isOpen()) {
    reason = SystemText(errno);
    return false;
  }
  if (!::GetFileInformationByHandle(HandleOf(held.fd()), &info) ||
      !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    errno = EACCES;
    reason = SystemText(EACCES);
    return false;
  }
  folder = Folder(held.Release(), path);
  return true;
}

}  // namespace tainor::textio::journal
