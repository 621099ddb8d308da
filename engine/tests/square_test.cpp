/*
 * Tests the square cipher from three sides: the layout of the global SQUARE, whole texts through
 * ProcessText, and the helpers transfer and DecodePair called directly. Encryption writes a cell
 * as row digit, column digit and blank; decryption reads a pair and passes over the character
 * after it. The first square request builds the square, so the tests that look at SQUARE or call
 * DecodePair make an empty request first. The helpers append to the global s, which their tests
 * clear themselves.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tainor/engine.h"
#include "test_text.h"

namespace tainor {
namespace {

constexpr Operation kEnc = Operation::Encrypt;
constexpr Operation kDec = Operation::Decrypt;

std::u16string Square(const std::u16string& text, Operation operation) {
  return ProcessText(text, CipherKind::Square, operation, u"");
}

TEST(SquareLayout, MatchesTheRowsOfTheTable) {
  Square(u"", kEnc);  // the first square request builds it
  ASSERT_TRUE(SquareReady);
  const std::vector<std::u16string> rows = {
      u"абвгдеёжзийкл",
      u"мнопрстуфхцчш",
      u"щъыьэюяabcdef",
      u"ghijklmnopqrs",
      u"tuvwxyz1!`~3#",
      u"№+5%-7&?9)]|<",
      u".'2@[{4$;=6^:",
      u"8*}0(\\/,> АБВ",
      u"ГДЕЁЖЗИЙКЛМНО",
      u"ПРСТУФХЦЧШЩЪЫ",
      u"ЬЭЮЯABCDEFGHI",
      u"JKLMNOPQRSTUV",
      u"WXYZ\u00B6\u2014\u00B0\u00B1\u00B5\u00A9\u00AE\u2030\u0454",
  };
  std::set<char16_t> distinct;
  for (int row = 1; row <= kSquareSize; ++row) {
    // Rows and columns count from 1, so index 0 is skipped on both levels.
    const std::u16string cells(SQUARE[row].begin() + 1, SQUARE[row].end());
    EXPECT_EQ(cells, rows[static_cast<std::size_t>(row - 1)]) << "row " << row;
    distinct.insert(cells.begin(), cells.end());
  }
  // 13 times 13 cells, all different: a character standing in two cells would have two codes that
  // decrypt to it.
  EXPECT_EQ(distinct.size(), 169u);
}

struct SquareCase {
  const char* name;
  Operation operation;
  std::u16string input;
  std::u16string expected;
};

class SquareCipherCases : public ::testing::TestWithParam<SquareCase> {};

TEST_P(SquareCipherCases, GiveTheExpectedText) {
  EXPECT_EQ(Square(GetParam().input, GetParam().operation), GetParam().expected);
}

std::string CaseName(const ::testing::TestParamInfo<SquareCase>& info) { return info.param.name; }

// H stands in row 11, column 12, written B and C, so the code opens with BC; the blank in row 8,
// column 10 gives 8A.
const std::u16string kHelloCode = u"BC 3C 46 46 49 88 8A D1 49 4C 46 3B 59 ";
const std::u16string kPrivetCode = u"A1 25 1A 13 16 27 88 8A 21 1A 25 59 ";
const std::u16string kExtras = u"\u00B6\u2014\u00B0\u00B1\u00B5\u00A9\u00AE\u2030\u0454";

// Decryption advances by three characters whatever the third one is. 1A2B shows it: 1A is row 1,
// column 10, и; 2 is passed over as the separator; B alone is no pair and is dropped. For the same
// reason a text without its last blank, such as 8A, still decodes in full.
INSTANTIATE_TEST_SUITE_P(
    Examples, SquareCipherCases,
    ::testing::Values(SquareCase{"HelloEncrypt", kEnc, u"Hello, World!", kHelloCode},
                      SquareCase{"HelloDecrypt", kDec, kHelloCode, u"Hello, World!"},
                      SquareCase{"PrivetEncrypt", kEnc, u"Привет, мир!", kPrivetCode},
                      SquareCase{"PrivetDecrypt", kDec, kPrivetCode, u"Привет, мир!"},
                      SquareCase{"YoHasCells", kEnc, u"Ёж ё", u"94 18 8A 17 "},
                      SquareCase{"BlankAndApostrophe", kEnc, u" '", u"8A 72 "},
                      SquareCase{"LineBreakDropped", kEnc, u"Да\r\nнет", u"92 11 22 16 27 "},
                      SquareCase{"LineBreakLostForGood", kDec, u"92 11 22 16 27 ", u"Данет"},
                      SquareCase{"LowLineDropped", kEnc, u"a_b", u"38 39 "},
                      SquareCase{"OnlyOutsidersGiveNothing", kEnc, u"\"_\t\r\n\u0404\u03B1", u""},
                      SquareCase{"OnlyLineBreaks", kEnc, u"\r\n\r\n", u""},
                      SquareCase{"SmallYeHasACell", kEnc, u"\u0454\u0404", u"DD "},
                      SquareCase{"SurrogateHalvesDropped", kEnc, u"a\U0001F600b", u"38 39 "},
                      SquareCase{"ExtrasDecrypt", kDec, u"D5 D6 D7 D8 D9 DA DB DC DD ", kExtras},
                      SquareCase{"CornersDecrypt", kDec, u"11 1D D1 DD ", u"алW\u0454"},
                      SquareCase{"BlankDecrypt", kDec, u"8A", u" "},
                      SquareCase{"SeparatorNotRead", kDec, u"11x12", u"аб"},
                      SquareCase{"LeftoverIgnored", kDec, u"11 1", u"а"},
                      SquareCase{"OutOfStep", kDec, u"1A2B", u"и"},
                      SquareCase{"OneCharacter", kDec, u"1", u""},
                      SquareCase{"Empty", kDec, u"", u""}),
    CaseName);

// Pairs that are not two code characters add nothing, and decryption goes on in step.
INSTANTIATE_TEST_SUITE_P(
    BadPairs, SquareCipherCases,
    ::testing::Values(SquareCase{"TrailingLineBreak", kDec, kHelloCode + u"\r\n", u"Hello, World!"},
                      SquareCase{"ZeroIsNoCode", kDec, u"11 0A 12 10 ", u"аб"},
                      SquareCase{"LowerCaseIsNoCode", kDec, u"1a 12 d1 ", u"б"},
                      SquareCase{"EAndFAreNoCode", kDec, u"E1 1E F1 12 ", u"б"},
                      SquareCase{"BlanksAsPair", kDec, u"   12 ", u"б"},
                      SquareCase{"CyrillicLookalike", kDec, u"\u0412\u0421 12 ", u"б"},
                      SquareCase{"LineBreakInsideThrowsOutOfStep", kDec, u"11 12 \r\n13 14 ",
                                 u"аб"}),
    CaseName);

TEST(SquareRoundTrip, DropsOnlyTheOutsiders) {
  const std::u16string all = testing::AllAlphabetCharacters() + kExtras;
  const std::u16string code = Square(all + testing::kOutsiders, kEnc);
  // Three characters for each of the 169 cells, 507 in all, and none for the outsiders.
  EXPECT_EQ(code.size(), 3 * all.size());
  EXPECT_EQ(Square(code, kDec), all);
}

TEST(Transfer, AppendsRowColumnAndBlank) {
  // transfer appends, so text left in s by another test would show up in the comparison.
  s.clear();
  transfer(1, 1);
  transfer(8, 10);
  transfer(13, 13);
  EXPECT_EQ(s, u"11 8A DD ");
  s.clear();
}

TEST(DecodePair, ReadsEveryCellAndNothingElse) {
  Square(u"", kEnc);
  const std::u16string codes = u"123456789ABCD";
  s.clear();
  for (char16_t row : codes) {
    for (char16_t column : codes) DecodePair(row, column);
  }
  std::u16string cells;
  for (int row = 1; row <= kSquareSize; ++row)
    cells.append(SQUARE[row].begin() + 1, SQUARE[row].end());
  // The loops above run over rows and then columns, so the decoded text is the square read row by
  // row.
  EXPECT_EQ(s, cells);

  // With any other character on either side nothing is added.
  s.clear();
  // The counter is wider than 16 bits because a char16_t would wrap from 0xFFFF to 0 and the loop
  // would not end.
  for (char32_t c = 0; c <= 0xFFFF; ++c) {
    const auto other = static_cast<char16_t>(c);
    if (codes.find(other) != std::u16string::npos) continue;
    DecodePair(other, u'1');
    DecodePair(u'D', other);
    DecodePair(other, other);
  }
  // One check covers all the calls above, since a single accepted pair would leave its character
  // in s.
  EXPECT_EQ(s, u"");
}

}  // namespace
}  // namespace tainor
