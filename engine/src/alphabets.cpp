#include <cstddef>
#include <string_view>

#include "tables.h"
#include "tainor/engine.h"

namespace tainor {

Alphabet<kRussianSize> RU1{};
Alphabet<kRussianSize> RU2{};
Alphabet<kEnglishSize> EN1{};
Alphabet<kEnglishSize> EN2{};
Alphabet<kSymbolSize> SIM1{};
Alphabet<kSymbolSize> SIM2{};
bool AlphabetsReady = false;

namespace detail {

std::array<std::uint8_t, kCodeUnits> alphabetSlot{};

namespace {

struct AlphabetView {
  const char16_t* positions;  // positions[1..n]
  int n;
  int firstSlot;  // slot of position 1
};

// The slot order is the order of this list; nothing outside this file depends on it.
std::array<AlphabetView, kAlphabetCount> Alphabets() {
  return {{{RU1.data(), kRussianSize, 1},
           {RU2.data(), kRussianSize, 1 + kRussianSize},
           {EN1.data(), kEnglishSize, 1 + 2 * kRussianSize},
           {EN2.data(), kEnglishSize, 1 + 2 * kRussianSize + kEnglishSize},
           {SIM1.data(), kSymbolSize, 1 + 2 * kRussianSize + 2 * kEnglishSize},
           {SIM2.data(), kSymbolSize, 1 + 2 * kRussianSize + 2 * kEnglishSize + kSymbolSize}}};
}

}  // namespace

SlotDelta MakeDelta(PositionMap newPosition) {
  SlotDelta delta{};
  for (const AlphabetView& alphabet : Alphabets()) {
    for (int j = 1; j <= alphabet.n; ++j) {
      const char16_t to = alphabet.positions[newPosition(alphabet.n, j)];
      delta[alphabet.firstSlot + j - 1] = static_cast<std::uint16_t>(to - alphabet.positions[j]);
    }
  }
  return delta;
}

SlotDelta MakeShiftDelta(std::int64_t shift) {
  SlotDelta delta{};
  for (const AlphabetView& alphabet : Alphabets()) {
    const int turn = static_cast<int>((shift % alphabet.n + alphabet.n) % alphabet.n);
    for (int j = 1; j <= alphabet.n; ++j) {
      const char16_t to = alphabet.positions[(j - 1 + turn) % alphabet.n + 1];
      delta[alphabet.firstSlot + j - 1] = static_cast<std::uint16_t>(to - alphabet.positions[j]);
    }
  }
  return delta;
}

}  // namespace detail

namespace {

template <std::size_t Size>
void Fill(std::array<char16_t, Size>& alphabet, std::u16string_view characters) {
  for (std::size_t k = 1; k < Size; ++k) alphabet[k] = characters[k - 1];
}

}  // namespace

void InitAlphabets() {
  // Ё and ё stand after Е and е, not where their codes would put them.
  for (int k = 1; k <= kRussianSize; ++k) {
    RU1[k] = k <= 6 ? static_cast<char16_t>(0x040F + k)
                    : (k == 7 ? u'\u0401' : static_cast<char16_t>(0x040E + k));
    RU2[k] = k <= 6 ? static_cast<char16_t>(0x042F + k)
                    : (k == 7 ? u'\u0451' : static_cast<char16_t>(0x042E + k));
  }
  for (int k = 1; k <= kEnglishSize; ++k) {
    EN1[k] = static_cast<char16_t>(u'A' + k - 1);
    EN2[k] = static_cast<char16_t>(u'a' + k - 1);
  }
  // Odd digits in the first symbol alphabet, even ones in the second; the blank is a symbol.
  Fill(SIM1, u"1!`~3#\u2116+5%-7&?9)]|<.'");
  Fill(SIM2, u"2@[{4$;=6^:8*}0(\\/,> ");

  detail::alphabetSlot.fill(0);
  for (const detail::AlphabetView& alphabet : detail::Alphabets()) {
    for (int j = 1; j <= alphabet.n; ++j) {
      detail::alphabetSlot[alphabet.positions[j]] =
          static_cast<std::uint8_t>(alphabet.firstSlot + j - 1);
    }
  }
  AlphabetsReady = true;
}

}  // namespace tainor
