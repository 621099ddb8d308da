/*
 * Works out the ciphers by plain search, keeping nothing between calls. Atbash and the Caesar
 * ciphers each give Transform a rule that turns alphabet size n and position j into a new position
 * from 1 to n, and ReplaceFirstMatch applies it to each character. The square functions lay out a
 * new square on every call; encryption searches it with FindCell, and decryption gets row and
 * column from places in kCodes.
 */
#include "tainor/reference.h"

#include <string_view>

namespace tainor::reference {

namespace {

// Replaces c by X[newPosition(n, j)] at its first match X[j]; leaves it otherwise.
template <typename NewPosition>
void ReplaceFirstMatch(char16_t& c, NewPosition newPosition) {
  for (int j = 1; j <= kRussianSize; ++j) {
    if (c == RU2[j]) {
      // Returning at once matters: Caesar turns "a" at 1 into "d" at 4, which would match again
      // when j reaches 4.
      c = RU2[newPosition(kRussianSize, j)];
      return;
    }
    if (c == RU1[j]) {
      c = RU1[newPosition(kRussianSize, j)];
      return;
    }
    if (j <= kEnglishSize) {
      if (c == EN2[j]) {
        c = EN2[newPosition(kEnglishSize, j)];
        return;
      }
      if (c == EN1[j]) {
        c = EN1[newPosition(kEnglishSize, j)];
        return;
      }
    }
    if (j <= kSymbolSize) {
      if (c == SIM2[j]) {
        c = SIM2[newPosition(kSymbolSize, j)];
        return;
      }
      if (c == SIM1[j]) {
        c = SIM1[newPosition(kSymbolSize, j)];
        return;
      }
    }
  }
}

template <typename NewPosition>
std::u16string Transform(std::u16string text, NewPosition newPosition) {
  for (char16_t& c : text) ReplaceFirstMatch(c, newPosition);
  return text;
}

// The non-negative remainder, formed in 64 bits so that no sum wraps.
std::int64_t Mod(std::int64_t x, std::int64_t n) { return ((x % n) + n) % n; }

constexpr std::u16string_view kCodes = u"123456789ABCD";  // for 1 to 13

}  // namespace

std::u16string Atbash(const std::u16string& text) {
  // Position 1 of 26 goes to 26 and 26 to 1, so a second pass restores the text.
  return Transform(text, [](int n, int j) { return n - j + 1; });
}

std::u16string Caesar(const std::u16string& text, Operation operation) {
  // A remainder of 0 would name the unused element, so it becomes n: of 33, position 30 goes to 33
  // and 31 to 1.
  if (operation == Operation::Encrypt)
    return Transform(text, [](int n, int j) { return j + 3 != n ? (j + 3) % n : n; });
  return Transform(text, [](int n, int j) { return j != 3 ? (j + n - 3) % n : n; });
}

std::u16string KeyedCaesar(const std::u16string& text, std::int32_t fk, Operation operation) {
  if (operation == Operation::Encrypt) {
    return Transform(text, [fk](int n, int j) {
      const auto t = static_cast<int>(Mod(std::int64_t{j} + fk, n));
      return t != 0 ? t : n;
    });
  }
  return Transform(text, [fk](int n, int j) {
    // Reducing fk first keeps the sum positive. With n = 26 and fk = -5, encryption takes 2 to 23,
    // and here 23 + 26 - 21 = 28 gives 2 again.
    const auto t = static_cast<int>(Mod(std::int64_t{j} + n - Mod(fk, n), n));
    return t != 0 ? t : n;
  });
}

Square FilledSquare() {
  std::u16string sequence;
  auto append = [&sequence](const auto& alphabet) {
    sequence.append(alphabet.begin() + 1, alphabet.end());
  };
  append(RU2);
  append(EN2);
  append(SIM1);
  append(SIM2);
  append(RU1);
  append(EN1);
  sequence += u"\u00B6\u2014\u00B0\u00B1\u00B5\u00A9\u00AE\u2030\u0454";
  Square square{};
  std::size_t next = 0;
  // The alphabets give 160 characters and the extras 9, exactly the 169 cells.
  for (int row = 1; row <= kSquareSize; ++row)
    for (int column = 1; column <= kSquareSize; ++column) square[row][column] = sequence[next++];
  return square;
}

Cell FindCell(const Square& square, char16_t c) {
  for (int row = 1; row <= kSquareSize; ++row)
    for (int column = 1; column <= kSquareSize; ++column)
      if (square[row][column] == c) return {row, column};
  return {};
}

std::u16string SquareEncrypt(const std::u16string& text) {
  const Square square = FilledSquare();
  std::u16string out;
  for (const char16_t c : text) {
    const Cell cell = FindCell(square, c);
    if (cell.row == 0) continue;
    // Latin "a" is the 34th character laid out, so its cell is row 3, column 8, written "38 ".
    out += kCodes[static_cast<std::size_t>(cell.row - 1)];
    out += kCodes[static_cast<std::size_t>(cell.column - 1)];
    out += u' ';
  }
  return out;
}

std::u16string SquareDecrypt(const std::u16string& text) {
  const Square square = FilledSquare();
  std::u16string out;
  // The third place of each group is never checked, and a lone last character is ignored.
  for (std::size_t p = 0; p + 1 < text.size(); p += 3) {
    const std::size_t row = kCodes.find(text[p]);
    const std::size_t column = kCodes.find(text[p + 1]);
    if (row != std::u16string_view::npos && column != std::u16string_view::npos)
      out += square[row + 1][column + 1];
  }
  return out;
}

}  // namespace tainor::reference
