#include <cstddef>
#include <string_view>
#include <utility>

#include "tables.h"
#include "tainor/engine.h"

namespace tainor {

std::array<std::array<char16_t, kSquareSize + 1>, kSquareSize + 1> SQUARE{};
bool SquareReady = false;

namespace {

// The nine characters of no alphabet that fill the last cells.
constexpr std::u16string_view kExtraCells =
    u"\u00B6\u2014\u00B0\u00B1\u00B5\u00A9\u00AE\u2030\u0454";

template <std::size_t N>
void Append(std::u16string& sequence, const std::array<char16_t, N>& alphabet) {
  sequence.append(alphabet.begin() + 1, alphabet.end());
}

// The first equal cell of the row-by-row scan, by table: row * 16 + column for each code
// unit, 0 for a character without a cell. Filled by BuildSquare.
std::array<std::uint8_t, detail::kCodeUnits> cellOf{};

void Encrypt() {
  const std::u16string source = std::move(s);
  // Room for a triple for every character, and transfer's scratch unit after the last.
  s.assign(source.size() * 3 + 1, u'\0');
  s.resize(static_cast<std::size_t>(detail::SquareEncrypt(source.data(), source.size(), s.data()) -
                                    s.data()));
}

void Decrypt() {
  const std::u16string source = std::move(s);
  s.assign(source.size() / 3 + 1, u'\0');
  s.resize(static_cast<std::size_t>(detail::SquareDecrypt(source.data(), source.size(), s.data()) -
                                    s.data()));
}

}  // namespace

namespace detail {

char16_t* SquareEncrypt(const char16_t* from, std::size_t length, char16_t* to) {
  char16_t* end = to;
  for (std::size_t i = 0; i < length; ++i) {
    const int cell = cellOf[from[i]];
    // A character without a cell (a line break, a tab, a surrogate half, another script) is
    // dropped: its triple, of row and column 0, is written but `end` stays, so the next one
    // writes over it. Adding a step of 0 or 3 rather than branching keeps mixed text fast,
    // and the step does not wait for the end before it.
    const std::size_t step = cell != 0 ? 3 : 0;
    transfer(end, cell >> 4, cell & 0xF);
    end += step;
  }
  return end;
}

char16_t* SquareDecrypt(const char16_t* from, std::size_t length, char16_t* to) {
  char16_t* end = to;
  // Pairs sit at fixed places 1, 4, 7, ...; the third character of a triple is never read.
  // Each pair is read before its cell is written, and the cell lands at most a third of the
  // way along: `to` may be `from`.
  for (std::size_t p = 0; p + 1 < length; p += 3) end = DecodePair(end, from[p], from[p + 1]);
  return end;
}

}  // namespace detail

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

  cellOf.fill(0);
  for (int row = 1; row <= kSquareSize; ++row) {
    for (int column = 1; column <= kSquareSize; ++column) {
      const char16_t c = sequence[static_cast<std::size_t>((row - 1) * kSquareSize + column - 1)];
      SQUARE[row][column] = c;
      cellOf[c] = static_cast<std::uint8_t>(row * 16 + column);
    }
  }
  SquareReady = true;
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
