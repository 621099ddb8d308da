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

// The kinds of alphabet a key shifts by its own amount.
enum class AlphabetKind { None, Russian, English, Symbols };
AlphabetKind KindOf(char16_t c);  // the alphabets must be filled
inline constexpr int kRussianPeriod = 33, kEnglishPeriod = 26, kSymbolPeriod = 21;

// The counts of one alphabet beside the frequencies the crack expects, both in per cent
// of that alphabet's counted characters.
struct AlphabetTable {
  const char* title;                 // English, for Translate
  std::vector<char16_t> characters;  // position order; the small letter for the Russian and English
  std::vector<std::uint64_t> counts;
  std::vector<double> expected;  // per cent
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
  // Russian, English, the first and the second symbol alphabet.
  std::vector<AlphabetTable> Tables() const;

 private:
  // Counts by position (0-based): the Russian capitals and small letters together, the
  // English together, and the two symbol alphabets each on its own.
  std::array<std::uint64_t, 33> russian_{};
  std::array<std::uint64_t, 26> english_{};
  std::array<std::uint64_t, 21> symbols1_{};
  std::array<std::uint64_t, 21> symbols2_{};
  std::uint64_t counted_ = 0;
};

// The characters a preview of the text shows: its start, and where the start lacks a kind of
// alphabet that the text uses, a few characters from where that kind first appears.
class PreviewSample {
 public:
  static constexpr std::size_t kStart = 60;
  static constexpr std::size_t kSnippet = 24;

  void Feed(std::u16string_view text);
  // The start first, then the snippets in the order of the text.
  const std::vector<std::u16string>& Parts() const { return parts_; }

 private:
  std::vector<std::u16string> parts_;
  bool seen_[4] = {true, false, false, false};  // by AlphabetKind
};

}  // namespace tainor::cli
