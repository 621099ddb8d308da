/*
 * Sorts command-line words into options with their values and operands, in one pass from left to
 * right. SplitOptions tells the kinds of word apart and looks names up through FindLong and
 * FindShort. Both lookups return pointers into the caller's table, so that table must outlive the
 * result. Only the first problem is kept, but the pass goes on to the last word.
 */
#include "options.h"

#include <string_view>

#include "messages.h"

namespace tainor::cli {

namespace {

// The long option by its exact name, else the only one whose name starts so.
const KnownOption* FindLong(std::string_view name, std::span<const KnownOption> knownOptions,
                            std::optional<OptionProblem>& problem) {
  // An exact name wins even after longer names were collected: with "--out" and "--output" known,
  // "--out" is not ambiguous.
  std::vector<const KnownOption*> starting;
  for (const KnownOption& known : knownOptions) {
    if (name == known.name) return &known;
    if (std::string_view(known.name).starts_with(name)) starting.push_back(&known);
  }
  if (starting.size() == 1) return starting.front();
  if (!problem) {
    if (starting.empty()) {
      problem = OptionProblem{std::string(name), _("unknown option; see --help")};
    } else {
      std::string candidates;
      for (const KnownOption* known : starting) {
        candidates += (candidates.empty() ? "" : ", ") + std::string(known->name);
      }
      problem = OptionProblem{std::string(name),
                              Format(_("ambiguous option (%s); see --help"), {candidates})};
    }
  }
  return nullptr;
}

const KnownOption* FindShort(char name, std::span<const KnownOption> knownOptions) {
  for (const KnownOption& known : knownOptions) {
    if (known.shortName == name) return &known;
  }
  return nullptr;
}

}  // namespace

SplitWords SplitOptions(std::span<const std::string> words,
                        std::span<const KnownOption> knownOptions) {
  SplitWords split;
  auto fail = [&](std::string where, const char* what) {
    if (!split.problem) split.problem = OptionProblem{std::move(where), what};
  };
  bool options = true;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // A lone "-" and an empty word are operands, as is every word after "--".
    if (!options || word.size() < 2 || word[0] != '-') {
      split.operands.push_back(word);
    } else if (word == "--") {
      options = false;
    } else if (word[1] == '-') {
      const std::size_t equals = word.find('=');
      // Without "=", equals is npos and substr takes the whole word.
      const std::string_view name = std::string_view(word).substr(0, equals);
      const KnownOption* known = FindLong(name, knownOptions, split.problem);
      if (known == nullptr) continue;
      if (!known->takesValue) {
        if (equals != std::string::npos) fail(known->name, _("takes no value"));
        split.options.push_back({known, {}});
      } else if (equals != std::string::npos) {
        split.options.push_back({known, word.substr(equals + 1)});
      } else if (i + 1 < words.size()) {
        // The next word is taken whatever it looks like, even "--" or another option.
        split.options.push_back({known, words[++i]});
      } else {
        fail(known->name, _("needs a value"));
      }
    } else {
      // Short options together; one that takes a value takes the rest of the word, or the next.
      for (std::size_t k = 1; k < word.size(); ++k) {
        const KnownOption* known = FindShort(word[k], knownOptions);
        const std::string written = std::string("-") + word[k];
        if (known == nullptr) {
          fail(written, _("unknown option; see --help"));
          // The rest of the word is dropped, since it could be flags or the unknown option's
          // value.
          break;
        }
        if (!known->takesValue) {
          split.options.push_back({known, {}});
        } else if (k + 1 < word.size()) {
          // For "-oout.txt", k is 1 and the value is "out.txt"; the break keeps its letters from
          // being read as flags.
          split.options.push_back({known, word.substr(k + 1)});
          break;
        } else if (i + 1 < words.size()) {
          split.options.push_back({known, words[++i]});
        } else {
          fail(written, _("needs a value"));
        }
      }
    }
  }
  return split;
}

}  // namespace tainor::cli
