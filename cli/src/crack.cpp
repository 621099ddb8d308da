#include "crack.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "messages.h"
#include "tainor/engine.h"

namespace tainor::cli {

namespace {

// Letter frequencies in per cent, in the alphabets' order.
// Russian (а б в г д е ё ж ... я): the Russian National Corpus (Национальный корпус
// русского языка), as tabulated in the Russian Wikipedia article «Частотность».
constexpr std::array<double, 33> kRussian = {8.01, 1.59, 4.54, 1.70, 2.98, 8.45, 0.04,  0.94, 1.65,
                                             7.35, 1.21, 3.49, 4.40, 3.21, 6.70, 10.97, 2.81, 4.73,
                                             5.47, 6.26, 2.62, 0.26, 0.97, 0.48, 1.44,  0.73, 0.36,
                                             0.04, 1.90, 1.74, 0.32, 0.64, 2.01};
// English (a to z): R. E. Lewand, Cryptological Mathematics (Mathematical Association of
// America, 2000), the table also given in the English Wikipedia article "Letter frequency".
constexpr std::array<double, 26> kEnglish = {
    8.167, 1.492, 2.782, 4.253, 12.702, 2.228, 2.015, 6.094, 6.966, 0.153, 0.772, 4.025, 2.406,
    6.749, 7.507, 1.929, 0.095, 5.987,  6.327, 9.056, 2.758, 0.978, 2.360, 0.150, 1.974, 0.074};

// The symbols have no published table of this alphabet; this is our own estimate for
// ordinary prose, in relative weights: the blank far ahead (about one character in six of
// a text), then the comma and the full stop, a few common marks, digits, and a small
// weight for every other symbol, so that no shift is ruled out.
// SIM1: 1 ! ` ~ 3 # № + 5 % - 7 & ? 9 ) ] | < . '
constexpr std::array<double, 21> kSymbols1 = {0.3, 0.8, 0.05, 0.05, 0.3,  0.05, 0.1,
                                              0.1, 0.3, 0.1,  1.5,  0.3,  0.05, 0.8,
                                              0.3, 0.4, 0.05, 0.05, 0.05, 6.0,  0.3};
// SIM2: 2 @ [ { 4 $ ; = 6 ^ : 8 * } 0 ( \ / , > blank
constexpr std::array<double, 21> kSymbols2 = {0.3,  0.05, 0.05, 0.05, 0.3, 0.05, 0.3,
                                              0.05, 0.3,  0.05, 0.6,  0.3, 0.05, 0.05,
                                              0.3,  0.4,  0.05, 0.1,  6.5, 0.05, 80.0};

template <std::size_t N>
std::array<double, N> Logs(const std::array<double, N>& weights) {
  const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
  std::array<double, N> logs{};
  for (std::size_t i = 0; i < N; ++i) logs[i] = std::log(weights[i] / total);
  return logs;
}

// The log-likelihood of the counts deciphered with each shift d: the character at
// position j came from position (j - d) mod n.
template <std::size_t N>
std::array<double, N> ShiftScores(const std::array<std::uint64_t, N>& counts,
                                  const std::array<double, N>& weights) {
  const std::array<double, N> logs = Logs(weights);
  std::array<double, N> scores{};
  for (std::size_t d = 0; d < N; ++d) {
    for (std::size_t j = 0; j < N; ++j) {
      scores[d] += static_cast<double>(counts[j]) * logs[(j + N - d) % N];
    }
  }
  return scores;
}

template <std::size_t N>
bool Any(const std::array<std::uint64_t, N>& counts) {
  return std::any_of(counts.begin(), counts.end(), [](std::uint64_t c) { return c != 0; });
}

// Which of the counts a 16-bit character adds to: 1 + kind * 64 + position, 0 for none.
struct Lookup {
  std::vector<std::uint8_t> kind = std::vector<std::uint8_t>(0x10000, 0);
  std::vector<std::uint8_t> position = std::vector<std::uint8_t>(0x10000, 0);
};

const Lookup& Characters() {
  static const Lookup lookup = [] {
    Lookup l;
    auto add = [&](const auto& alphabet, std::uint8_t kind) {
      for (std::size_t k = 1; k < alphabet.size(); ++k) {
        l.kind[alphabet[k]] = kind;
        l.position[alphabet[k]] = static_cast<std::uint8_t>(k - 1);
      }
    };
    add(RU1, 1), add(RU2, 1), add(EN1, 2), add(EN2, 2), add(SIM1, 3), add(SIM2, 4);
    return l;
  }();
  return lookup;
}

}  // namespace

AlphabetKind KindOf(char16_t c) {
  switch (Characters().kind[c]) {
    case 1:
      return AlphabetKind::Russian;
    case 2:
      return AlphabetKind::English;
    case 3:
    case 4:
      return AlphabetKind::Symbols;
    default:
      return AlphabetKind::None;
  }
}

FrequencyCounter::FrequencyCounter() { Characters(); }

void FrequencyCounter::Feed(std::u16string_view text) {
  const Lookup& lookup = Characters();
  for (const char16_t c : text) {
    const std::uint8_t position = lookup.position[c];
    switch (lookup.kind[c]) {
      case 1:
        ++russian_[position];
        break;
      case 2:
        ++english_[position];
        break;
      case 3:
        ++symbols1_[position];
        break;
      case 4:
        ++symbols2_[position];
        break;
      default:
        continue;
    }
    ++counted_;
  }
}

int FrequencyCounter::KeyPeriod() const {
  int period = 1;
  if (Any(russian_)) period = std::lcm(period, 33);
  if (Any(english_)) period = std::lcm(period, 26);
  if (Any(symbols1_) || Any(symbols2_)) period = std::lcm(period, 21);
  return period;
}

std::vector<KeyCandidate> FrequencyCounter::Rank(std::size_t count) const {
  const auto russian = ShiftScores(russian_, kRussian);
  const auto english = ShiftScores(english_, kEnglish);
  const auto symbols1 = ShiftScores(symbols1_, kSymbols1);
  const auto symbols2 = ShiftScores(symbols2_, kSymbols2);
  const int period = KeyPeriod();
  const double counted = counted_ == 0 ? 1.0 : static_cast<double>(counted_);
  std::vector<KeyCandidate> keys;
  keys.reserve(static_cast<std::size_t>(period));
  for (int key = 0; key < period; ++key) {
    const double total =
        russian[key % 33] + english[key % 26] + symbols1[key % 21] + symbols2[key % 21];
    keys.push_back({key, total / counted});
  }
  std::stable_sort(keys.begin(), keys.end(),
                   [](const KeyCandidate& a, const KeyCandidate& b) { return a.score > b.score; });
  if (keys.size() > count) keys.resize(count);
  return keys;
}

namespace {

template <std::size_t N, std::size_t M>
AlphabetTable Table(const char* title, const std::array<char16_t, M>& alphabet,
                    const std::array<std::uint64_t, N>& counts,
                    const std::array<double, N>& weights) {
  static_assert(M == N + 1, "positions from 1");
  AlphabetTable table{title, {}, {}, {}};
  const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
  for (std::size_t i = 0; i < N; ++i) {
    table.characters.push_back(alphabet[i + 1]);
    table.counts.push_back(counts[i]);
    table.expected.push_back(100.0 * weights[i] / total);
  }
  return table;
}

}  // namespace

std::vector<AlphabetTable> FrequencyCounter::Tables() const {
  return {Table(N_("Russian letters (capitals counted with small ones)"), RU2, russian_, kRussian),
          Table(N_("English letters (capitals counted with small ones)"), EN2, english_, kEnglish),
          Table(N_("Symbols, first alphabet"), SIM1, symbols1_, kSymbols1),
          Table(N_("Symbols, second alphabet"), SIM2, symbols2_, kSymbols2)};
}

void PreviewSample::Feed(std::u16string_view text) {
  if (parts_.empty()) parts_.emplace_back();
  std::u16string& start = parts_.front();
  if (start.size() < kStart) {
    const std::u16string_view head = text.substr(0, kStart - start.size());
    for (const char16_t c : head) seen_[static_cast<int>(KindOf(c))] = true;
    start.append(head);
    text.remove_prefix(head.size());
  }
  if (seen_[1] && seen_[2] && seen_[3]) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int kind = static_cast<int>(KindOf(text[i]));
    if (seen_[kind]) continue;
    // A few characters before the first of its kind, as far as this piece reaches.
    const std::size_t from = i >= 6 ? i - 6 : 0;
    const std::u16string_view snippet = text.substr(from, kSnippet);
    for (const char16_t c : snippet) seen_[static_cast<int>(KindOf(c))] = true;
    parts_.emplace_back(snippet);
    i = from + snippet.size() - 1;
  }
}

}  // namespace tainor::cli
