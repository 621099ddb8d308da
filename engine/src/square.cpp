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
  char16_t* end = s.data();
  for (const char16_t c : source) {
    const int cell = cellOf[c];
    // A character without a cell (a line break, a tab, a surrogate half, another script) is
    // dropped: its triple, of row and column 0, is written but `end` stays, so the next one
    // writes over it. Choosing the end rather than branching keeps mixed text fast.
    char16_t* const next = transfer(end, cell >> 4, cell & 0xF);
    end = cell != 0 ? next : end;
  }
  s.resize(static_cast<std::size_t>(end - s.data()));
}

void Decrypt() {
  const std::u16string source = std::move(s);
  s.assign(source.size() / 3 + 1, u'\0');
  char16_t* end = s.data();
  // Pairs sit at fixed places 1, 4, 7, ...; the third character of a triple is never read.
  for (std::size_t p = 0; p + 1 < source.size(); p += 3)
    end = DecodePair(end, source[p], source[p + 1]);
  s.resize(static_cast<std::size_t>(end - s.data()));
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
