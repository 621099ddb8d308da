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
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace tainor {

enum class CipherKind : int { Atbash = 0, Caesar = 1, KeyedCaesar = 2, Square = 3 };
enum class Operation { Encrypt, Decrypt };

// An error with a message for the user, as 16-bit text. The window side shows it
// in the error box; the engine never catches it.
class Exception : public std::exception {
 public:
  explicit Exception(std::u16string message);
  const std::u16string& message() const noexcept { return message_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  std::u16string message_;
  std::string utf8_;
};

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

inline constexpr int kSquareSize = 13;
// SQUARE[row][column], both from 1 to 13.
extern std::array<std::array<char16_t, kSquareSize + 1>, kSquareSize + 1> SQUARE;
extern bool SquareReady;

// Fills SQUARE from the alphabets (filling them first if they are still empty) and sets
// SquareReady.
void BuildSquare();
// Appends the code characters of row a and column b and a blank to s.
void transfer(int a, int b);
// Appends the cell named by two code characters to s; a pair that is not two code
// characters appends nothing.
void DecodePair(char16_t first, char16_t second);

}  // namespace tainor
