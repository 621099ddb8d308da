// The cipher engine of TAINOR: six alphabets, the 13 x 13 substitution square,
// the working text `s` and the four ciphers. No toolkit, no windows.
//
// Flow of a request: ProcessText puts the source text into `s`, the cipher of the
// chosen kind transforms `s` (in place, or by rebuilding it), and ProcessText takes
// the result out of `s` and empties it. Text is 16-bit code units compared by code;
// alphabet and square positions are numbered from 1, index 0 is never used.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "tainor/errors.h"

namespace tainor {

enum class CipherKind : int { Atbash = 0, Caesar = 1, KeyedCaesar = 2, Square = 3 };
enum class Operation { Encrypt, Decrypt };

// A key text that is not a signed 32-bit integer.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

inline constexpr int kRussianSize = 33;
inline constexpr int kEnglishSize = 26;
inline constexpr int kSymbolSize = 21;

// Position k of an alphabet of n characters is element k; element 0 stays U+0000.
template <int N>
using Alphabet = std::array<char16_t, N + 1>;

extern Alphabet<kRussianSize> RU1;  // Russian capitals, Ё at 7
extern Alphabet<kRussianSize> RU2;  // Russian small letters, ё at 7
extern Alphabet<kEnglishSize> EN1;  // A..Z
extern Alphabet<kEnglishSize> EN2;  // a..z
extern Alphabet<kSymbolSize> SIM1;  // odd digits and punctuation, the apostrophe last
extern Alphabet<kSymbolSize> SIM2;  // even digits and punctuation, the blank last
extern bool AlphabetsReady;

// Fills the six alphabets (and the lookup the ciphers use) and sets AlphabetsReady.
void InitAlphabets();

// The working text of a request; empty between requests.
extern std::u16string s;

// Runs one request: s = text, the cipher of `kind` on s, then returns s and empties it.
// An EConvertError from the keyed cipher passes through and leaves s holding `text`.
// The text is taken by value: a caller that hands over its own copy (std::move or a
// temporary) has it moved into s, so the request copies the text no more than that.
std::u16string ProcessText(std::u16string text, CipherKind kind, Operation operation,
                           const std::u16string& keyText);

void AtbashCipher();
void CaesarCipher(Operation operation);
void KeyedCaesarCipher(const std::u16string& keyText, Operation operation);
void SquareCipher(Operation operation);

// The key conversion of the keyed cipher: leading blanks, one sign, decimal or
// hexadecimal ($, x, X, 0x, 0X), nothing after the digits. Throws EConvertError with
// "''<text>'' is not a valid integer value".
std::int32_t StrToInt(const std::u16string& text);
// The same rules without the error: no value for a rejected text.
std::optional<std::int32_t> TryStrToInt(std::u16string_view text);

// A cipher for a caller's buffers, with no working text: the key is converted and the
// tables made once, and each Apply is independent of every other, so that one TextCipher
// may serve several threads at once and a long text may be ciphered in pieces. Apply gives
// what ProcessText gives for the same text, through the same kernels. The square's
// decryption reads its pairs at the places 1, 4, 7, ... of each piece: cut a text for it
// only at multiples of three.
class TextCipher {
 public:
  // Fills the alphabets (and for the square the square) if they are still empty. Throws
  // EConvertError, as the keyed cipher does, for a key text StrToInt rejects.
  TextCipher(CipherKind kind, Operation operation, const std::u16string& keyText);

  CipherKind kind() const { return kind_; }
  Operation operation() const { return operation_; }
  // True where the result is never longer than the source, so that Apply may write over it.
  bool InPlace() const { return kind_ != CipherKind::Square || operation_ == Operation::Decrypt; }
  // The room Apply needs for the result of `length` characters.
  std::size_t ResultCapacity(std::size_t length) const;
  // Writes the result of from[0, length) to `to` (which may be `from` where InPlace) and
  // returns its length.
  std::size_t Apply(const char16_t* from, std::size_t length, char16_t* to) const;

 private:
  CipherKind kind_;
  Operation operation_;
  std::array<std::uint16_t, 161> delta_{};  // the shift ciphers' table, by alphabet slot
};

inline constexpr int kSquareSize = 13;
// SQUARE[row][column], both from 1 to 13.
extern std::array<std::array<char16_t, kSquareSize + 1>, kSquareSize + 1> SQUARE;
extern bool SquareReady;

// Fills SQUARE from the alphabets (filling them first if they are still empty) and sets
// SquareReady.
void BuildSquare();

namespace detail {
// The code character of each number from 1 to 13 ("0" stands at the unused index 0).
inline constexpr char16_t kCodeCharacters[] = u"0123456789ABCD";
// The number of each code character below U+0080; 0 for every other character.
inline constexpr std::array<std::uint8_t, 0x80> kCodeValues = [] {
  std::array<std::uint8_t, 0x80> values{};
  for (int n = 1; n <= kSquareSize; ++n) values[kCodeCharacters[n]] = static_cast<std::uint8_t>(n);
  return values;
}();
// 0 for anything but the thirteen code characters; lower case and "0" are not among them.
constexpr int CodeValue(char16_t c) { return c < kCodeValues.size() ? kCodeValues[c] : 0; }
// The triple of each row a and column b, [a][b], with a fourth unit so that it is written as
// one 8-byte store. Rows are 16 wide: a cell packed as row * 16 + column is its index.
using Triple = std::array<char16_t, 4>;
inline constexpr std::array<std::array<Triple, 16>, kSquareSize + 1> kTriples = [] {
  std::array<std::array<Triple, 16>, kSquareSize + 1> triples{};
  for (int a = 1; a <= kSquareSize; ++a)
    for (int b = 1; b <= kSquareSize; ++b)
      triples[a][b] = {kCodeCharacters[a], kCodeCharacters[b], u' ', u'\0'};
  return triples;
}();
}  // namespace detail

// The two routines by which the square cipher writes and reads its text. Each comes in two
// forms: on the end of a text being built, `end`, returning the new end (what the cipher's
// loops call, with room set aside once for the whole text), and appending to s.

// Writes the code characters of row a and column b and a blank at `end`; `end` must have room
// for four characters (the fourth is scratch, overwritten by what comes next). Row and column
// 0 write four U+0000, for the cipher to write over.
inline char16_t* transfer(char16_t* end, int a, int b) {
  std::memcpy(end, detail::kTriples[a][b].data(), sizeof(detail::Triple));
  return end + 3;
}

// Writes the cell named by two code characters at `end` and moves past it; a pair that is not
// two code characters moves nothing. `end` must have room for one character.
inline char16_t* DecodePair(char16_t* end, char16_t first, char16_t second) {
  const int row = detail::CodeValue(first);
  const int column = detail::CodeValue(second);
  // With a value 0 this reads the unused U+0000 of row or column 0, which is not kept.
  *end = SQUARE[row][column];
  return end + (row != 0 && column != 0 ? 1 : 0);
}

// Appends the code characters of row a and column b and a blank to s.
inline void transfer(int a, int b) {
  const std::size_t length = s.size();
  s.resize(length + sizeof(detail::Triple) / sizeof(char16_t));
  s.resize(static_cast<std::size_t>(transfer(s.data() + length, a, b) - s.data()));
}

// Appends the cell named by two code characters to s; a pair that is not two code
// characters appends nothing.
inline void DecodePair(char16_t first, char16_t second) {
  const std::size_t length = s.size();
  s.resize(length + 1);
  s.resize(static_cast<std::size_t>(DecodePair(s.data() + length, first, second) - s.data()));
}

}  // namespace tainor
