// tainor-cli: the four ciphers of TAINOR for files of any size, the breaking of the keyed
// Caesar by letter frequencies, frequency tables and re-encoding.
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "messages.h"
#include "system.h"

int main(int argc, char** argv) {
  tainor::cli::InitMessages();
  return tainor::cli::RunCommand(tainor::cli::Arguments(argc, argv), fileno(stdout),
                                 fileno(stderr));
}
