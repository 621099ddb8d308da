#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>

#include "tables.h"
#include "tainor/engine.h"

namespace tainor {

std::array<std::array<char16_t, kSquareSize + 1>, kSquareSize + 1> SQUARE{};
bool SquareReady = false;

namespace detail {
std::array<std::uint8_t, kCodeUnits> squareCell{};
}

namespace {

// The nine characters of no alphabet that fill the last cells.
constexpr std::u16string_view kExtraCells =
    u"\u00B6\u2014\u00B0\u00B1\u00B5\u00A9\u00AE\u2030\u0454";

constexpr char16_t CodeCharacter(int n) {
  return n <= 9 ? static_cast<char16_t>(u'0' + n) : static_cast<char16_t>(u'A' + n - 10);
}

// 0 for anything but the thirteen code characters; lower case and "0" are not among them.
constexpr int CodeValue(char16_t c) {
  if (c >= u'1' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'D') return c - u'A' + 10;
  return 0;
}

template <std::size_t N>
void Append(std::u16string& sequence, const std::array<char16_t, N>& alphabet) {
  sequence.append(alphabet.begin() + 1, alphabet.end());
}

// What each cell number, (row - 1) * 13 + column, writes: its triple and the blank's
// successor slot (overwritten by the next triple), packed for one 8-byte store. Filled by
// BuildSquare; cell 0 ("no cell") writes nothing that is kept.
std::array<std::uint64_t, kSquareSize * kSquareSize + 1> tripleOf{};

// The cell of each pair of code values; value 0 on either side is "not a code character".
std::array<char16_t, (kSquareSize + 1) * (kSquareSize + 1)> pairCell{};

constexpr std::array<std::uint8_t, 0x80> MakeCodeValues() {
  std::array<std::uint8_t, 0x80> values{};
  for (char16_t c = 0; c < 0x80; ++c) values[c] = static_cast<std::uint8_t>(CodeValue(c));
  return values;
}
constexpr std::array<std::uint8_t, 0x80> kCodeValues = MakeCodeValues();

int CodeValueOf(char16_t c) { return c < 0x80 ? kCodeValues[c] : 0; }

void Encrypt() {
  const std::u16string source = std::move(s);
  s.clear();
  // Every character stores a triple; only one with a cell moves on, so the others (no cell:
  // dropped, surrogate halves included) are overwritten by the next. One slot of room for the
  // fourth unit of the last store.
  std::u16string out(source.size() * 3 + 1, u'\0');
  char16_t* at = out.data();
  std::size_t length = 0;
  for (const char16_t c : source) {
    const std::size_t cell = detail::squareCell[c];
    std::memcpy(at + length, &tripleOf[cell], sizeof(std::uint64_t));
    length += cell != 0 ? 3 : 0;
  }
  out.resize(length);
  s = std::move(out);
}

void Decrypt() {
  const std::u16string source = std::move(s);
  s.clear();
  // Pairs sit at fixed places 1, 4, 7, ...; the third character of a triple is never read.
  std::u16string out(source.size() / 3 + 1, u'\0');
  char16_t* at = out.data();
  std::size_t length = 0;
  for (std::size_t p = 0; p + 1 < source.size(); p += 3) {
    const int row = CodeValueOf(source[p]);
    const int column = CodeValueOf(source[p + 1]);
    at[length] = pairCell[static_cast<std::size_t>(row * (kSquareSize + 1) + column)];
    length += row != 0 && column != 0 ? 1 : 0;  // as DecodePair: a bad pair adds nothing
  }
  out.resize(length);
  s = std::move(out);
}

}  // namespace

void BuildSquare() {
  // A square built from empty alphabets would stay wrong for the rest of the run.
  if (!AlphabetsReady) InitAlphabets();
  std::u16string sequence;
  Append(sequence, RU2);
  Append(sequence, EN2);
  Append(sequence, SIM1);
  Append(sequence, SIM2);
  Append(sequence, RU1);
  Append(sequence, EN1);
  sequence.append(kExtraCells);

  detail::squareCell.fill(0);
  for (int row = 1; row <= kSquareSize; ++row) {
    for (int column = 1; column <= kSquareSize; ++column) {
      const int cell = (row - 1) * kSquareSize + column;
      SQUARE[row][column] = sequence[static_cast<std::size_t>(cell - 1)];
      detail::squareCell[SQUARE[row][column]] = static_cast<std::uint8_t>(cell);
      const char16_t triple[4] = {CodeCharacter(row), CodeCharacter(column), u' ', u'\0'};
      std::memcpy(&tripleOf[static_cast<std::size_t>(cell)], triple, sizeof triple);
      pairCell[static_cast<std::size_t>(row * (kSquareSize + 1) + column)] = SQUARE[row][column];
    }
  }
  SquareReady = true;
}

void transfer(int a, int b) {
  s += CodeCharacter(a);
  s += CodeCharacter(b);
  s += u' ';
}

void DecodePair(char16_t first, char16_t second) {
  const int row = CodeValue(first);
  const int column = CodeValue(second);
  // Not two code characters (a line break, a lower-case letter, "0"): no cell, nothing added.
  if (row == 0 || column == 0) return;
  s += SQUARE[row][column];
}

void SquareCipher(Operation operation) {
  if (!SquareReady) BuildSquare();
  if (operation == Operation::Encrypt) {
    Encrypt();
  } else {
    Decrypt();
  }
}

}  // namespace tainor
