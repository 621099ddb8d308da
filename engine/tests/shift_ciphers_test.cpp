/*
 * Tests the three ciphers that move a character inside its own alphabet, by tables of fixed
 * examples and by round trips. Each table row goes through ProcessText and its output is compared
 * whole, so a character of no alphabet has to come back unchanged in its place. The fixed texts
 * pin down the direction and the wrap at the alphabet ends. The round trips cover every alphabet
 * character but would also pass with the two directions swapped, so neither half replaces the
 * other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tainor/engine.h"
#include "test_text.h"

namespace tainor {
namespace {

constexpr Operation kEnc = Operation::Encrypt;
constexpr Operation kDec = Operation::Decrypt;

// One row: input run through the cipher must give expected. The key is text that only the keyed
// cipher reads, so the other tables leave it empty.
struct ShiftCase {
  const char* name;
  CipherKind kind;
  Operation operation;
  std::u16string key;
  std::u16string input;
  std::u16string expected;
};

class ShiftCiphers : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(ShiftCiphers, GiveTheExpectedText) {
  const ShiftCase& c = GetParam();
  EXPECT_EQ(ProcessText(c.input, c.kind, c.operation, c.key), c.expected);
}

// 39 characters of no alphabet, so that the next one stands at position 40.
const std::u16string kPad(39, u'_');

// Atbash maps position j of an alphabet of n to n + 1 - j. Ш is 26th of 33 and becomes the 8th, Ж;
// the blank is 21st of 21 and becomes the 1st, 2. The middle of an odd alphabet maps to itself, as
// П (17 of 33) and - (11 of 21) do. The rule is its own inverse, so both operations expect the
// same text.
const std::vector<ShiftCase> kAtbashCases = {
    {"WorkedExample", CipherKind::Atbash, kEnc, u"", u"Шифр Атбаш", u"Жцко2Ямюяж"},
    {"WorkedExampleBack", CipherKind::Atbash, kDec, u"", u"Жцко2Ямюяж", u"Шифр Атбаш"},
    {"HelloWorld", CipherKind::Atbash, kEnc, u"", u"Hello, World!", u"Svool[2Dliow."},
    {"DecryptIsTheSame", CipherKind::Atbash, kDec, u"", u"Hello, World!", u"Svool[2Dliow."},
    {"KeepsCaseAndScript", CipherKind::Atbash, kEnc, u"", u"abc ABC абв", u"zyx2ZYX2яюэ"},
    {"LatinAndCyrillicA", CipherKind::Atbash, kEnc, u"", u"A\u0410", u"Z\u042F"},
    {"YoAndShchaSwap", CipherKind::Atbash, kEnc, u"", u"ЁЩёщЁлка", u"ЩЁщёЩуфя"},
    {"BlankAndTwoSwap", CipherKind::Atbash, kEnc, u"", u" 2  22", u"2 22  "},
    {"SymbolPairsSwap", CipherKind::Atbash, kEnc, u"", u"1'9№0;", u"'1№9;0"},
    {"MiddlesStay", CipherKind::Atbash, kEnc, u"", u"Пп-:", u"Пп-:"},
    {"OnlyABlank", CipherKind::Atbash, kEnc, u"", u" ", u"2"},
    {"PositionForty", CipherKind::Atbash, kEnc, u"", kPad + u" 7a", kPad + u"2%z"},
    {"EnglishTwice", CipherKind::Atbash, kEnc, u"",
     u"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz",
     u"zyxwvutsrqponmlkjihgfedcbazyxwvutsrqponmlkjihgfedcba"},
    {"LinesKept", CipherKind::Atbash, kEnc, u"", u"Да\r\nнет", u"Ыя\r\nсъм"},
    {"OutsidersPass", CipherKind::Atbash, kEnc, u"", testing::kOutsiders, testing::kOutsiders},
};

// Encryption adds 3 to the position and decryption subtracts 3, both wrapping within 1 to n. A sum
// equal to n has to stay n and not become 0: / is 18th of 21 and gives the 21st, the blank. The
// blank itself gives 24, which wraps to 3, the [.
const std::vector<ShiftCase> kCaesarCases = {
    {"WorkedExample", CipherKind::Caesar, kEnc, u"", u"Привет, мир!", u"Тулезх2[плу3"},
    {"WorkedExampleBack", CipherKind::Caesar, kDec, u"", u"Тулезх2[плу3", u"Привет, мир!"},
    {"EnglishEncrypt", CipherKind::Caesar, kEnc, u"", u"abc XYZ", u"def[ABC"},
    {"EnglishDecrypt", CipherKind::Caesar, kDec, u"", u"abc XYZ", u"xyz/UVW"},
    {"RussianRingWithYo", CipherKind::Caesar, kEnc, u"", u"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ",
     u"ГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯАБВ"},
    {"WrapAtTheEndEncrypt", CipherKind::Caesar, kEnc, u"", u"эюя ЭЮЯ xyz XYZ <.'",
     u"абв[АБВ[abc[ABC[1!`"},
    {"WrapAtTheStartDecrypt", CipherKind::Caesar, kDec, u"", u"абв[АБВ[abc[ABC[1!`",
     u"эюя ЭЮЯ xyz XYZ <.'"},
    {"SecondSymbolsWrapEncrypt", CipherKind::Caesar, kEnc, u"", u",> /", u"2@[ "},
    {"BlankDecrypt", CipherKind::Caesar, kDec, u"", u" [", u"/ "},
    {"OnlyLineBreaks", CipherKind::Caesar, kEnc, u"", u"\r\n\r\n", u"\r\n\r\n"},
    {"LinesKept", CipherKind::Caesar, kEnc, u"", u"Да\r\nнет", u"Жг\r\nрзх"},
    {"PositionForty", CipherKind::Caesar, kEnc, u"", kPad + u"a", kPad + u"d"},
    {"OutsidersPassEncrypt", CipherKind::Caesar, kEnc, u"", testing::kOutsiders,
     testing::kOutsiders},
    {"OutsidersPassDecrypt", CipherKind::Caesar, kDec, u"", testing::kOutsiders,
     testing::kOutsiders},
};

// The key is reduced separately for each alphabet size, 33, 26 and 21. 2147483647 leaves 1, 23 and
// 1, which turns аa1 into бx!. 6006 is the least common multiple of the three sizes and moves
// nothing. Negative keys must still land in 1 to n: with -7, а goes to -6, and -6 + 33 is 27, щ.
// Decryption with -2147483648 cannot simply negate the key, since the result does not fit in 32
// bits.
const std::vector<ShiftCase> kKeyedCases = {
    {"ZeroEncrypt", CipherKind::KeyedCaesar, kEnc, u"0", u"Шифр Атбаш 1'", u"Шифр Атбаш 1'"},
    {"ZeroDecrypt", CipherKind::KeyedCaesar, kDec, u"0", u"Шифр Атбаш 1'", u"Шифр Атбаш 1'"},
    {"OneEncrypt", CipherKind::KeyedCaesar, kEnc, u"1", u"яЯzZ' ", u"аАaA12"},
    {"OneDecrypt", CipherKind::KeyedCaesar, kDec, u"1", u"а 2", u"я> "},
    {"ThreeIsCaesar", CipherKind::KeyedCaesar, kEnc, u"3", u"Привет, мир!", u"Тулезх2[плу3"},
    {"ThreeIsCaesarBack", CipherKind::KeyedCaesar, kDec, u"3", u"abc XYZ", u"xyz/UVW"},
    {"LeadingZeros", CipherKind::KeyedCaesar, kEnc, u"0003", u"Привет, мир!", u"Тулезх2[плу3"},
    {"TwentyOneKeepsSymbols", CipherKind::KeyedCaesar, kEnc, u"21", u"аa1", u"фv1"},
    {"TwentySixKeepsEnglish", CipherKind::KeyedCaesar, kEnc, u"26", u"аa1", u"щa#"},
    {"ThirtyThreeKeepsRussian", CipherKind::KeyedCaesar, kEnc, u"33", u"аЯa1", u"аЯh&"},
    {"ThirtyFourActsAsOne", CipherKind::KeyedCaesar, kEnc, u"34", u"абв", u"бвг"},
    {"SixThousandSixKeepsAll", CipherKind::KeyedCaesar, kEnc, u"6006", u"Шифр Атбаш, Hi! 0",
     u"Шифр Атбаш, Hi! 0"},
    {"MultipleOf6006Decrypt", CipherKind::KeyedCaesar, kDec, u"12012", u"Hi, Ёж!", u"Hi, Ёж!"},
    {"LargestEncrypt", CipherKind::KeyedCaesar, kEnc, u"2147483647", u"аa1", u"бx!"},
    {"LargestDecrypt", CipherKind::KeyedCaesar, kDec, u"2147483647", u"бx!", u"аa1"},
    {"SmallestEncrypt", CipherKind::KeyedCaesar, kEnc, u"-2147483648", u"аa1", u"юc."},
    {"SmallestDecrypt", CipherKind::KeyedCaesar, kDec, u"-2147483648", u"юc.", u"аa1"},
    {"SmallestAsHex", CipherKind::KeyedCaesar, kEnc, u"-$80000000", u"аa1", u"юc."},
    {"MinusOneEncryptIsOneDecrypt", CipherKind::KeyedCaesar, kEnc, u"-1", u"а 2", u"я> "},
    {"AllOnesHexIsMinusOne", CipherKind::KeyedCaesar, kEnc, u"$FFFFFFFF", u"а 2", u"я> "},
    {"MinusSevenStaysInAlphabet", CipherKind::KeyedCaesar, kEnc, u"-7", u"аa1", u"щt9"},
    {"LinesKept", CipherKind::KeyedCaesar, kEnc, u"3", u"Да\r\nнет", u"Жг\r\nрзх"},
    {"OutsidersPass", CipherKind::KeyedCaesar, kEnc, u"5", testing::kOutsiders,
     testing::kOutsiders},
};

// GoogleTest builds the test name from this, so a row's name must be unique within its table and
// use only ASCII letters, digits and underscores.
std::string CaseName(const ::testing::TestParamInfo<ShiftCase>& info) { return info.param.name; }

// The prefix keeps equal row names apart, such as WorkedExample, which two tables use.
INSTANTIATE_TEST_SUITE_P(Atbash, ShiftCiphers, ::testing::ValuesIn(kAtbashCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Caesar, ShiftCiphers, ::testing::ValuesIn(kCaesarCases), CaseName);
INSTANTIATE_TEST_SUITE_P(KeyedCaesar, ShiftCiphers, ::testing::ValuesIn(kKeyedCases), CaseName);

// Every cipher undoes itself over a text of all 160 characters and some outsiders.
struct RoundTrip {
  const char* name;
  CipherKind kind;
  std::u16string key;
};

class RoundTrips : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(RoundTrips, GiveTheSourceBack) {
  const RoundTrip& r = GetParam();
  const std::u16string source = testing::AllAlphabetCharacters() + testing::kOutsiders;
  const std::u16string there = ProcessText(source, r.kind, kEnc, r.key);
  EXPECT_EQ(there.size(), source.size());
  // A key that moves nothing, such as 0 or 6006, would make the way back trivial; it fails here.
  EXPECT_NE(there, source);
  EXPECT_EQ(ProcessText(there, r.kind, kDec, r.key), source);
  // Decrypting first and then encrypting comes back as well.
  EXPECT_EQ(ProcessText(ProcessText(source, r.kind, kDec, r.key), r.kind, kEnc, r.key), source);
}

// -40 is larger in size than every alphabet, so it passes more than one full turn. $ABCDEF12 has
// the top bit set and is read as -1412567278.
INSTANTIATE_TEST_SUITE_P(
    AllCharacters, RoundTrips,
    ::testing::Values(RoundTrip{"Atbash", CipherKind::Atbash, u""},
                      RoundTrip{"Caesar", CipherKind::Caesar, u""},
                      RoundTrip{"KeyedOne", CipherKind::KeyedCaesar, u"1"},
                      RoundTrip{"KeyedLarge", CipherKind::KeyedCaesar, u"2147483647"},
                      RoundTrip{"KeyedSmallest", CipherKind::KeyedCaesar, u"-2147483648"},
                      RoundTrip{"KeyedNegative", CipherKind::KeyedCaesar, u"-40"},
                      RoundTrip{"KeyedHex", CipherKind::KeyedCaesar, u"$ABCDEF12"}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tainor
