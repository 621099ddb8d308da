// Breaking the keyed Caesar by letter counting. The Russian alphabets shift by fk mod 33,
// the English by fk mod 26 and the symbols by fk mod 21, so a text fixes its key only
// modulo the alphabets it uses (6006 different keys when it uses all three kinds). Each
// kind's shifts are scored by the log-likelihood of the deciphered counts under the
// language's letter frequencies, and the keys are ranked by the sum.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tainor::cli {

struct KeyCandidate {
  int key = 0;         // the smallest non-negative key that gives these shifts
  double score = 0.0;  // mean natural log-likelihood per counted character; higher is better
};

class FrequencyCounter {
 public:
  FrequencyCounter();  // the alphabets must be filled
  void Feed(std::u16string_view text);
  // The period of the keys the text tells apart: 1 when it holds nothing of the alphabets.
  int KeyPeriod() const;
  std::uint64_t Counted() const { return counted_; }
  // The best `count` keys below KeyPeriod(), best first; equal scores, smaller key first.
  std::vector<KeyCandidate> Rank(std::size_t count) const;

 private:
  // Counts by position (0-based): the Russian capitals and small letters together, the
  // English together, and the two symbol alphabets each on its own.
  std::array<std::uint64_t, 33> russian_{};
  std::array<std::uint64_t, 26> english_{};
  std::array<std::uint64_t, 21> symbols1_{};
  std::array<std::uint64_t, 21> symbols2_{};
  std::uint64_t counted_ = 0;
};

}  // namespace tainor::cli
