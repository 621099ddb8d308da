// The ciphers as their loops are written out: each character compared with the alphabets
// position by position (RU2, RU1, EN2, EN1, SIM2, SIM1 at each j from 1 to 33), and the
// square scanned cell by cell. Slow on purpose: the reference that the table lookups of the
// engine must match exactly, and the baseline of the benchmark.
#pragma once

#include <cstdint>
#include <string>

#include "tainor/engine.h"

namespace tainor::literal {

// Replaces c by X[newPosition(n, j)] at its first match X[j]; leaves it otherwise.
template <typename NewPosition>
void ReplaceFirstMatch(char16_t& c, NewPosition newPosition) {
  for (int j = 1; j <= kRussianSize; ++j) {
    if (c == RU2[j]) {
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
inline std::int64_t Mod(std::int64_t x, std::int64_t n) { return ((x % n) + n) % n; }

inline std::u16string Atbash(const std::u16string& text) {
  return Transform(text, [](int n, int j) { return n - j + 1; });
}

inline std::u16string Caesar(const std::u16string& text, Operation operation) {
  if (operation == Operation::Encrypt)
    return Transform(text, [](int n, int j) { return j + 3 != n ? (j + 3) % n : n; });
  return Transform(text, [](int n, int j) { return j != 3 ? (j + n - 3) % n : n; });
}

inline std::u16string KeyedCaesar(const std::u16string& text, std::int32_t fk,
                                  Operation operation) {
  if (operation == Operation::Encrypt) {
    return Transform(text, [fk](int n, int j) {
      const auto t = static_cast<int>(Mod(std::int64_t{j} + fk, n));
      return t != 0 ? t : n;
    });
  }
  return Transform(text, [fk](int n, int j) {
    const auto t = static_cast<int>(Mod(std::int64_t{j} + n - Mod(fk, n), n));
    return t != 0 ? t : n;
  });
}

// Square encryption by scanning the rows, and in each row the columns, for the first equal cell.
inline std::u16string SquareEncrypt(const std::u16string& text) {
  const char16_t* code = u"0123456789ABCD";
  std::u16string out;
  for (const char16_t c : text) {
    bool found = false;
    for (int row = 1; row <= kSquareSize && !found; ++row) {
      for (int column = 1; column <= kSquareSize && !found; ++column) {
        if (SQUARE[row][column] == c) {
          out += code[row];
          out += code[column];
          out += u' ';
          found = true;
        }
      }
    }
  }
  return out;
}

}  // namespace tainor::literal
