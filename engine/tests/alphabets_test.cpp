/*
 * Pins down the contents and order of the six alphabets, on which cipher results depend. Expected
 * values are written out in position order, so a swapped or moved character fails even when the
 * set of characters is unchanged.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tainor/engine.h"
#include "test_text.h"

namespace tainor {
namespace {

// Skips element 0, because positions count from 1.
template <typename Alphabet>
std::u16string Positions(const Alphabet& alphabet) {
  return std::u16string(alphabet.begin() + 1, alphabet.end());
}

TEST(Alphabets, HoldTheLettersInAlphabeticalOrderWithYoAtSeven) {
  EXPECT_EQ(Positions(RU1), u"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ");
  EXPECT_EQ(Positions(RU2), u"абвгдеёжзийклмнопрстуфхцчшщъыьэюя");
  // Yo lies outside the contiguous code range of the other capitals, so filling by code order
  // alone would misplace it.
  EXPECT_EQ(RU1[7], u'\u0401');
  EXPECT_EQ(RU2[7], u'\u0451');
  EXPECT_EQ(Positions(EN1), u"ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(Positions(EN2), u"abcdefghijklmnopqrstuvwxyz");
}

TEST(Alphabets, HoldTheSymbolsByPosition) {
  const std::vector<char16_t> sim1 = {0x31, 0x21, 0x60, 0x7E, 0x33, 0x23, 0x2116,
                                      0x2B, 0x35, 0x25, 0x2D, 0x37, 0x26, 0x3F,
                                      0x39, 0x29, 0x5D, 0x7C, 0x3C, 0x2E, 0x27};
  const std::vector<char16_t> sim2 = {0x32, 0x40, 0x5B, 0x7B, 0x34, 0x24, 0x3B,
                                      0x3D, 0x36, 0x5E, 0x3A, 0x38, 0x2A, 0x7D,
                                      0x30, 0x28, 0x5C, 0x2F, 0x2C, 0x3E, 0x20};
  EXPECT_EQ(std::vector<char16_t>(SIM1.begin() + 1, SIM1.end()), sim1);
  EXPECT_EQ(std::vector<char16_t>(SIM2.begin() + 1, SIM2.end()), sim2);
}

TEST(Alphabets, PositionZeroIsNeverUsed) {
  for (char16_t unused : {RU1[0], RU2[0], EN1[0], EN2[0], SIM1[0], SIM2[0]}) {
    EXPECT_EQ(unused, u'\0');
  }
}

// 33 + 33 + 26 + 26 + 21 + 21 = 160. A character in two alphabets would shrink the set, and
// alphabetSlot can hold only one slot for it.
TEST(Alphabets, Hold160DistinctCharacters) {
  const std::u16string all = testing::AllAlphabetCharacters();
  EXPECT_EQ(all.size(), 160u);
  EXPECT_EQ(std::set<char16_t>(all.begin(), all.end()).size(), 160u);
}

TEST(Alphabets, LeaveOnlyQuotationMarkAndLowLineOfPrintableAscii) {
  const std::u16string all = testing::AllAlphabetCharacters();
  std::u16string missing;
  for (char16_t c = 0x20; c <= 0x7E; ++c) {
    if (all.find(c) == std::u16string::npos) missing += c;
  }
  // The loop runs in code order, so U+0022 comes before U+005F.
  EXPECT_EQ(missing, u"\"_");
}

TEST(Alphabets, FillingAgainChangesNothing) {
  const std::u16string before = testing::AllAlphabetCharacters();
  InitAlphabets();
  InitAlphabets();
  EXPECT_TRUE(AlphabetsReady);
  EXPECT_EQ(testing::AllAlphabetCharacters(), before);
  // Traced by n - j + 1: capital Sha is 26 of 33 and goes to 8, Zhe; the space is 21 of 21 in SIM2
  // and goes to 1, the digit 2.
  EXPECT_EQ(ProcessText(u"Шифр Атбаш", CipherKind::Atbash, Operation::Encrypt, u""), u"Жцко2Ямюяж");
}

}  // namespace
}  // namespace tainor
