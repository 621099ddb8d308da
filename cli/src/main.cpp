// tainor-cli: the four ciphers of TAINOR for files of any size, the breaking of the keyed
// Caesar by letter frequencies, frequency tables and re-encoding.
#include <unistd.h>

#include <string>
#include <vector>

#include "command.h"
#include "messages.h"

int main(int argc, char** argv) {
  tainor::cli::InitMessages();
  const std::vector<std::string> args(argv + 1, argv + argc);
  return tainor::cli::RunCommand(args, STDOUT_FILENO, STDERR_FILENO);
}
