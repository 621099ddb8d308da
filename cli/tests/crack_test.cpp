// The crack on sentences of our own, enciphered with the keyed Caesar under many keys.
#include <gtest/gtest.h>

#include <string>

#include "crack.h"
#include "pipeline.h"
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

// Through the program: the Caesar's key 3 first, with its score, the shift of each alphabet
// and the deciphered start.
TEST(Crack, ProgramPrintsKeyScoreShiftsAndTheStartOfTheText) {
  const test::Outcome outcome = test::RunProgram(
      {"crack", "--top", "3"}, test::RunSettings().Input("Тулезх2[плу3\nЖг2[хгн[л[зфхя!"));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  const std::string first = outcome.out.substr(0, outcome.out.find('\n'));
  EXPECT_EQ(first.substr(0, 2), "3\t");
  EXPECT_NE(first.find("\tru 3, en 3, sym 3\t"), std::string::npos) << first;
  EXPECT_EQ(first.substr(first.rfind('\t') + 1), "Привет, мир! Да, так и есть.");
  std::size_t lines = 0;
  for (const char c : outcome.out) lines += c == '\n';
  EXPECT_EQ(lines, 3u);
}

// A text whose English comes late: the preview shows its start and where the English begins,
// so that keys that differ only in the English shift look different.
TEST(Crack, PreviewShowsEveryAlphabetTheTextUses) {
  InitAlphabets();
  const std::u16string russian =
      u"Тихий вечер опустился на старый город, и в окнах зажглись тёплые огни. "
      u"Съешь же ещё этих мягких французских булок, да выпей чаю. ";
  const std::u16string text = russian + russian + u"The old lighthouse keeper counted ships.";
  const std::u16string cipherText =
      ProcessText(text, CipherKind::KeyedCaesar, Operation::Encrypt, u"1234");
  std::string bytes;
  TextEncoder encoder(OutputEncoding::Utf8, false);
  encoder.Feed(cipherText, bytes);
  encoder.Finish(bytes);
  const test::Outcome outcome = test::RunProgram({"crack"}, test::RunSettings().Input(bytes));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string first = outcome.out.substr(0, outcome.out.find('\n'));
  EXPECT_EQ(first.substr(0, 5), "1234\t");
  EXPECT_NE(first.find("\tru 13, en 12, sym 16\tТихий вечер"), std::string::npos) << first;
  EXPECT_NE(first.find(" … "), std::string::npos) << first;
  EXPECT_NE(first.find("The old"), std::string::npos) << first;
}

// --apply writes the text deciphered with the best key, to standard output or through the
// safe writer of -o, from standard input too; the key used is told on standard error.
TEST(Crack, ApplyWritesTheDecipheredText) {
  const std::string plain =
      "Мы читали книгу Treasure Island всем классом, и она понравилась каждому.\n"
      "Тихий вечер опустился на старый город, и в окнах зажглись тёплые огни.\n";
  const test::Outcome cipherText = test::RunProgram(
      {"encrypt", "--cipher", "keyed", "--key", "777"}, test::RunSettings().Input(plain));
  ASSERT_EQ(cipherText.status, 0);
  test::TempFolder folder;
  const std::string file = folder.File("text.txt"), target = folder.File("plain.txt");
  test::WriteFile(file, cipherText.out);
  test::WriteFile(target, "former");
  struct Row {
    std::vector<std::string> args;
    std::string input;
    bool toFile;
  };
  const Row rows[] = {
      {{"crack", "--apply"}, cipherText.out, false},
      {{"crack", "--apply", file}, "", false},
      {{"crack", "--apply", "-o", target, "-"}, cipherText.out, true},
  };
  for (const Row& row : rows) {
    const test::Outcome outcome = test::RunProgram(row.args, test::RunSettings().Input(row.input));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "tainor-cli: deciphered with key 777 (ru 18, en 23, sym 0)\n");
    EXPECT_EQ(row.toFile ? test::ReadAll(target) : outcome.out, plain);
    if (row.toFile) {
      EXPECT_EQ(outcome.out, "");
      EXPECT_EQ(folder.Names(), (std::vector<std::string>{"plain.txt", "text.txt"}));
    }
  }
}

// The frequency table: each alphabet the text uses, its counts and shares beside the expected
// ones, with a bar of the share and the expected share marked.
TEST(Freq, TablesEachAlphabetTheTextUses) {
  const test::Outcome outcome = test::RunProgram({"freq"}, test::RunSettings().Input("аааб ё\n"));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  const std::string& out = outcome.out;
  EXPECT_EQ(out.rfind("Russian letters (capitals counted with small ones): 5 counted\n"
                      "character   count   text, %   expected, %\n",
                      0),
            0u)
      << out;
  // а: 3 of 5, the widest share; expected 8.01 %.
  EXPECT_NE(
      out.find("\nа               3     60.00         8.01  #####|" + std::string(34, '#') + "\n"),
      std::string::npos)
      << out;
  EXPECT_NE(out.find("\nё               1     20.00         0.04  |#######"), std::string::npos)
      << out;
  EXPECT_EQ(out.find("English letters"), std::string::npos);
  EXPECT_NE(out.find("Symbols, second alphabet: 1 counted"), std::string::npos);
  EXPECT_NE(out.find("\nblank           1    100.00"), std::string::npos) << out;
}

}  // namespace
}  // namespace tainor::cli
