// The crack on sentences of our own, enciphered with the keyed Caesar under many keys.
#include <gtest/gtest.h>

#include <string>

#include "crack.h"
#include "run_program.h"
#include "tainor/engine.h"

namespace tainor::cli {
namespace {

struct Sentence {
  const char* language;
  std::u16string text;
  int period;  // the keys the text can tell apart
};

const Sentence kSentences[] = {
    {"Russian", u"Тихий вечер опустился на старый город, и в окнах зажглись тёплые огни.", 231},
    {"Russian without symbols", u"Мороз и солнце день чудесный", 231},
    {"English", u"The old lighthouse keeper counted the ships that passed his rocky island.", 546},
    {"Mixed", u"Мы читали книгу Treasure Island всем классом, и она понравилась каждому.", 6006},
    {"Short mixed", u"Вчера в школе мы писали диктант, а потом играли в chess.", 6006},
};

std::u16string Key(long long key) {
  const std::string digits = std::to_string(key);
  return std::u16string(digits.begin(), digits.end());
}

TEST(Crack, FindsTheKeyOfOurSentences) {
  InitAlphabets();
  for (const Sentence& sentence : kSentences) {
    for (const long long key : {3LL, 1LL, 17LL, 100LL, 1234LL, 5999LL, -5LL, 2147483647LL}) {
      const std::u16string cipherText =
          ProcessText(sentence.text, CipherKind::KeyedCaesar, Operation::Encrypt, Key(key));
      FrequencyCounter counter;
      counter.Feed(cipherText);
      ASSERT_EQ(counter.KeyPeriod(), sentence.period) << sentence.language;
      const auto ranked = counter.Rank(5);
      ASSERT_EQ(ranked.size(), 5u);
      const long long expected = ((key % sentence.period) + sentence.period) % sentence.period;
      EXPECT_EQ(ranked[0].key, expected) << sentence.language << ", key " << key;
      EXPECT_GT(ranked[0].score, ranked[1].score) << sentence.language << ", key " << key;
      // The key found deciphers the text.
      EXPECT_EQ(
          ProcessText(cipherText, CipherKind::KeyedCaesar, Operation::Decrypt, Key(ranked[0].key)),
          sentence.text);
    }
  }
}

// Through the program: the Caesar's key 3 first, with its score and the deciphered start.
TEST(Crack, ProgramPrintsKeyScoreAndTheStartOfTheText) {
  const test::Outcome outcome = test::RunProgram(
      {"crack", "--top", "3"}, test::RunSettings().Input("Тулезх2[плу3\nЖг2[хгн[л[зфхя!"));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  const std::string first = outcome.out.substr(0, outcome.out.find('\n'));
  EXPECT_EQ(first.substr(0, 2), "3\t");
  EXPECT_EQ(first.substr(first.rfind('\t') + 1), "Привет, мир! Да, так и есть.");
  std::size_t lines = 0;
  for (const char c : outcome.out) lines += c == '\n';
  EXPECT_EQ(lines, 3u);
}

}  // namespace
}  // namespace tainor::cli
