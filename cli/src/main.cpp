// tainor-cli: the four ciphers of TAINOR for files of any size, and the breaking of the
// keyed Caesar by letter frequencies.
#include <unistd.h>

#include <string>
#include <vector>

#include "command.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return tainor::cli::RunCommand(args, STDOUT_FILENO, STDERR_FILENO);
}
