#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <bit>
#include <cerrno>

#include "system.h"
#include "tainor/wide.h"

namespace tainor::cli {

// The C library's argv is in the ANSI code page, which loses every other character.
std::vector<std::string> Arguments(int, char**) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(Utf8OfWide(wide[i]));
  ::LocalFree(wide);
  return args;
}

int AnonymousFile(std::string& where) {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) {
    errno = ENOENT;
    return -1;
  }
  where = Utf8OfWide(std::wstring_view(folder, length));
  wchar_t name[MAX_PATH + 1];
  if (::GetTempFileNameW(folder, L"tcl", 0, name) == 0) {
    errno = EACCES;
    return -1;
  }
  const HANDLE file =
      ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, TRUNCATE_EXISTING,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    ::DeleteFileW(name);
    errno = EACCES;
    return -1;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
  if (fd < 0) ::CloseHandle(file);
  return fd;
}

// The C library here has no UTF-8 locale: the sequence is read as UTF-8 itself, and
// printable is what is not a control character (nor a lone or unassigned one).
Character LocaleCharacterAt(std::string_view text, std::size_t i) {
  const auto byte = static_cast<unsigned char>(text[i]);
  if (byte < 0x80) return {1, byte >= 0x20 && byte < 0x7F};
  const std::size_t n = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
  if (n == 0 || n > text.size() - i) return {1, false};
  wchar_t wide[2];
  const int units = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data() + i,
                                          static_cast<int>(n), wide, 2);
  if (units <= 0) return {1, false};
  WORD types[2] = {};
  if (!::GetStringTypeW(CT_CTYPE1, wide, units, types)) return {n, false};
  return {n, types[0] != 0 && !(types[0] & C1_CNTRL)};
}

std::size_t ProcessorsAvailable() {
  DWORD_PTR process = 0, system = 0;
  if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) || process == 0) return 1;
  return static_cast<std::size_t>(std::popcount(static_cast<std::uint64_t>(process)));
}

}  // namespace tainor::cli
