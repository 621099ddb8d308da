// The four ciphers as their rules are written, the one model that the engine is checked
// against (its tests and fuzz targets) and measured against (the benchmark's baseline):
//  - Atbash and the two Caesar ciphers compare each character with the alphabets position
//    by position, at each j from 1 to 33 RU2, RU1, EN2, EN1, SIM2, SIM1 as far as each
//    reaches, and replace it at the first match by the character of the rule's position;
//  - the square is laid out by its fill rule and scanned row by row, column by column, for
//    each character to encrypt; cipher text is read in pairs at the fixed places 1, 4, 7, ...
// Slow on purpose, and independent of the engine's tables and square: it reads only the six
// alphabets, which must be filled (InitAlphabets).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tainor/engine.h"

namespace tainor::reference {

// The same in both directions.
std::u16string Atbash(const std::u16string& text);
std::u16string Caesar(const std::u16string& text, Operation operation);
std::u16string KeyedCaesar(const std::u16string& text, std::int32_t fk, Operation operation);

// [row][column], both from 1 to 13.
using Square = std::array<std::array<char16_t, kSquareSize + 1>, kSquareSize + 1>;

// RU2, EN2, SIM1, SIM2, RU1, EN1 and the nine extra characters, row after row.
Square FilledSquare();

struct Cell {
  int row = 0;  // 0: no cell holds the character
  int column = 0;
};

// The first cell that equals c, scanning rows 1 to 13 and in each the columns 1 to 13.
Cell FindCell(const Square& square, char16_t c);

// Row code, column code and a blank for each character with a cell; the others are dropped.
std::u16string SquareEncrypt(const std::u16string& text);
// The pairs at places 1, 4, 7, ... while a second character follows; a pair that is not two
// code characters gives nothing.
std::u16string SquareDecrypt(const std::u16string& text);

}  // namespace tainor::reference
