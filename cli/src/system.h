// What the companion asks of its system beyond the text-file layer, one file per system
// behind it (system_posix.cpp, system_windows.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tainor::cli {

// The command line's arguments after the program's name, as UTF-8 on Windows (from the
// wide command line, so that every name survives), as the bytes given elsewhere.
std::vector<std::string> Arguments(int argc, char** argv);

// A file of its own for the bytes kept for a second reading, gone when its descriptor is
// closed, in the folder of temporary files (named in `where` for messages). -1 on failure,
// with errno.
int AnonymousFile(std::string& where);

// One character of a name as the messages' character set reads it (the locale's on Linux,
// UTF-8 on Windows): its bytes and whether it prints as itself. A byte that starts no
// character is a character of its own that does not.
struct Character {
  std::size_t size;
  bool printable;
};
Character LocaleCharacterAt(std::string_view text, std::size_t i);

// The processors this process may run on.
std::size_t ProcessorsAvailable();

}  // namespace tainor::cli
