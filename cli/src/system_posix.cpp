/*
 * Linux's answers to what the command line asks of the system: the arguments as given, a scratch
 * file with no name, the length and printability of one character in the current locale, and the
 * number of processors this process may run on.
 */
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <cwchar>
#include <cwctype>

#include "system.h"

namespace tainor::cli {

std::vector<std::string> Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

int AnonymousFile(std::string& where) {
  const char* folder = std::getenv("TMPDIR");
  where = folder != nullptr && *folder != '\0' ? folder : "/tmp";
  int fd = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // O_TMPFILE needs the file system's support; where that is lacking, a named file is made and
  // unlinked at once, so that the descriptor alone keeps it.
  if (fd < 0) {
    std::string name = where + "/tainor-cli-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
  }
  return fd;
}

Character LocaleCharacterAt(std::string_view text, std::size_t i) {
  const auto byte = static_cast<unsigned char>(text[i]);
  if (byte < 0x80) return {1, byte >= 0x20 && byte < 0x7F};
  if (MB_CUR_MAX == 1) return {1, false};
  std::mbstate_t state{};
  wchar_t c = 0;
  const std::size_t n = std::mbrtowc(&c, text.data() + i, text.size() - i, &state);
  if (n == 0 || n > text.size() - i) return {1, false};  // malformed or cut short
  return {n, std::iswprint(static_cast<std::wint_t>(c)) != 0};
}

std::size_t ProcessorsAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<std::size_t>(CPU_COUNT(&set));
}

}  // namespace tainor::cli
