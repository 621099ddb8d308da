// The command line of tainor-cli, parsed and run.
#pragma once

#include <string>
#include <vector>

namespace tainor::cli {

// Exit statuses.
inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;    // a file or a text that cannot be read or written
inline constexpr int kBadUsage = 2;  // a command line that cannot be run

// Runs one command line (without the program name); the result goes to `out` unless -o
// names a file, messages to `err`.
int RunCommand(const std::vector<std::string>& args, int out, int err);

}  // namespace tainor::cli
