/*
 * Tests how key text becomes a 32-bit integer, by one table of accepted forms and one of rejected
 * ones. Every row goes through both entry points: TryStrToInt answers with an optional, StrToInt
 * with the value or an EConvertError whose message quotes the text. The last tests check that
 * error as an exception and its message in UTF-8.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tainor/engine.h"

namespace tainor {
namespace {

struct Accepted {
  const char* name;
  std::u16string text;
  std::int32_t value;
};

class KeyAccepted : public ::testing::TestWithParam<Accepted> {};

TEST_P(KeyAccepted, GivesItsValue) {
  EXPECT_EQ(StrToInt(GetParam().text), GetParam().value);
  EXPECT_EQ(TryStrToInt(GetParam().text), GetParam().value);
}

// Hex digits fill the 32-bit pattern, so $FFFFFFFF is -1, while decimal 2147483648 is out of
// range. A minus then negates that value: -$FFFFFFFF gives 1, and -$80000000 wraps back to itself.
INSTANTIATE_TEST_SUITE_P(
    Forms, KeyAccepted,
    ::testing::Values(
        Accepted{"Zero", u"0", 0}, Accepted{"Digit", u"3", 3}, Accepted{"LeadingZeros", u"0003", 3},
        Accepted{"ManyLeadingZeros", u"00000000002147483647", 2147483647},
        Accepted{"LeadingBlanks", u"   42", 42}, Accepted{"Plus", u"+7", 7},
        Accepted{"Minus", u"-7", -7}, Accepted{"MinusZero", u"-0", 0},
        Accepted{"BlanksThenSign", u"  -15", -15}, Accepted{"Largest", u"2147483647", 2147483647},
        Accepted{"Smallest", u"-2147483648", INT32_MIN}, Accepted{"Dollar", u"$FF", 255},
        Accepted{"DollarLowerCase", u"$ff", 255}, Accepted{"SmallX", u"x10", 16},
        Accepted{"CapitalX", u"X10", 16}, Accepted{"ZeroSmallX", u"0x10", 16},
        Accepted{"ZeroCapitalX", u"0X1f", 31}, Accepted{"HexLeadingZeros", u"$000000000FF", 255},
        Accepted{"HexLargestPositive", u"$7FFFFFFF", 2147483647},
        Accepted{"HexHighBitIsNegative", u"$80000000", INT32_MIN},
        Accepted{"HexAllOnes", u"$FFFFFFFF", -1}, Accepted{"MinusHexOne", u"-$1", -1},
        Accepted{"MinusHexSmallestStays", u"-$80000000", INT32_MIN},
        Accepted{"MinusHexAllOnes", u"-$FFFFFFFF", 1}, Accepted{"PlusHex", u"+$10", 16},
        Accepted{"MinusZeroX", u"-0x10", -16}, Accepted{"BlanksMinusX", u" -x1A", -26}),
    [](const ::testing::TestParamInfo<Accepted>& info) { return std::string(info.param.name); });

struct Rejected {
  const char* name;
  std::u16string text;
  std::u16string message;
};

class KeyRejected : public ::testing::TestWithParam<Rejected> {};

TEST_P(KeyRejected, RaisesTheConversionError) {
  const Rejected& r = GetParam();
  EXPECT_EQ(TryStrToInt(r.text), std::nullopt);
  try {
    StrToInt(r.text);
    // Reached only when nothing was thrown. FAIL does not throw an EConvertError, so the catch
    // below cannot hide it.
    FAIL() << "no error";
  } catch (const EConvertError& error) {
    EXPECT_EQ(error.message(), r.message);
  }
}

// The message is built around the text exactly as given: {"name", text} reads best as rows.
Rejected Row(const char* name, const std::u16string& text) {
  // Two apostrophes stand on each side, so an empty text gives four in a row.
  return {name, text, u"''" + text + u"'' is not a valid integer value"};
}

// The accepted order is blanks, one sign, one prefix, then digits up to the end of the text. So -
// 1 and $-1 fail while -0x10 passes, and 00x10 fails because its x does not follow a single
// leading 0. Tabs and line breaks do not count as blanks.
INSTANTIATE_TEST_SUITE_P(
    Forms, KeyRejected,
    ::testing::Values(
        Rejected{"Empty", u"", u"'''' is not a valid integer value"},
        Rejected{"TrailingBlank", u"12 ", u"''12 '' is not a valid integer value"},
        Row("OnlyBlanks", u"   "), Row("LetterInside", u"1a2"), Row("AboveLargest", u"2147483648"),
        Row("BelowSmallest", u"-2147483649"), Row("FarTooLong", u"99999999999999999999"),
        Row("HexTooLarge", u"$100000000"), Row("MinusHexTooLarge", u"-$100000000"),
        Row("OnlyPlus", u"+"), Row("OnlyMinus", u"-"), Row("OnlyDollar", u"$"),
        Row("OnlyZeroX", u"0x"), Row("OnlyX", u"X"), Row("TwoSigns", u"--1"),
        Row("PlusMinus", u"+-1"), Row("BlankAfterSign", u"- 1"), Row("LeadingTab", u"\t1"),
        Row("LeadingLineBreak", u"\r\n1"), Row("TrailingLineBreak", u"1\r\n"),
        Row("SignAfterPrefix", u"$-1"), Row("HexDigitInDecimal", u"1F"), Row("BadHexDigit", u"$1G"),
        Row("Fraction", u"1.0"), Row("Exponent", u"1e3"), Row("Grouping", u"1,000"),
        Row("Binary", u"0b1"), Row("ZeroBeforePrefix", u"00x10"), Row("FullWidthDigit", u"\uFF11"),
        Row("ArabicIndicDigit", u"\u0663"), Row("Apostrophes", u"'5'"), Row("Russian", u"ключ")),
    [](const ::testing::TestParamInfo<Rejected>& info) { return std::string(info.param.name); });

// Catching the base class Exception shows that EConvertError derives from it.
TEST(ConversionError, IsAnExceptionWithTheMessageInUtf8) {
  try {
    StrToInt(u"ключ 1");
    FAIL() << "no error";
  } catch (const Exception& error) {
    EXPECT_STREQ(error.what(), "''ключ 1'' is not a valid integer value");
  }
}

TEST(ConversionError, ShowsSurrogatesInUtf8) {
  // A pair becomes one four-byte character, a lone half the replacement character.
  EXPECT_STREQ(EConvertError(u"\U0001F600").what(), "\xF0\x9F\x98\x80");
  // D800 is followed by x and not by a low half, so it gives U+FFFD, the bytes EF BF BD, and x
  // must still come out after it.
  EXPECT_STREQ(EConvertError(std::u16string(1, u'\xD800') + u"x").what(), "\xEF\xBF\xBDx");
}

}  // namespace
}  // namespace tainor
