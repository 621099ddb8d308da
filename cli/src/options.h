// The words of a command line split into options and operands by getopt_long's rules, in
// portable C++ (the same on every system): a long option by its name or an unambiguous
// start of it ("--cip" for "--cipher"), its value after "=" or in the next word; a short
// option with its value attached ("-oout.txt") or in the next word, short flags together;
// options anywhere among the operands; "-" an operand, "--" the end of the options.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tainor::cli {

struct KnownOption {
  const char* name;  // "--cipher"
  char shortName;    // 'o', or 0
  bool takesValue;
};

struct GivenOption {
  const KnownOption* known;
  std::string value;  // empty for a flag
};

// The first word that cannot be taken: the option as written or as found, and what is wrong.
struct OptionProblem {
  std::string where, what;
};

struct SplitWords {
  std::vector<GivenOption> options;  // in their order
  std::vector<std::string> operands;
  std::optional<OptionProblem> problem;  // the words after a problem are still looked at
};

SplitWords SplitOptions(std::span<const std::string> words,
                        std::span<const KnownOption> knownOptions);

}  // namespace tainor::cli
