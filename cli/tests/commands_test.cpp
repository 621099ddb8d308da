// Command lines as a user types them, with the bytes they write and their exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_program.h"

namespace tainor::cli::test {
namespace {

struct CommandCase {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  std::string out;  // standard output, exactly
  int status;
  std::string err = {};  // a part of standard error; none means it must be empty
  std::vector<std::string> environment = {};
};

std::string Utf16LE(std::u16string_view text) {
  std::string bytes;
  for (const char16_t c : text) bytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  return bytes;
}

const std::string kVersion = TAINOR_EXPECTED_VERSION;

// What a user meets first: every cipher in both directions, the key's rules and message,
// encodings and line breaks, and each way a command line fails.
const CommandCase kCases[] = {
    {"CaesarEncrypts", {"encrypt", "--cipher", "caesar"}, "Привет, мир!", "Тулезх2[плу3", 0},
    {"CaesarDecrypts", {"decrypt", "--cipher", "caesar"}, "abc XYZ", "xyz/UVW", 0},
    {"AtbashIsItsOwnInverse", {"decrypt", "--cipher", "atbash"}, "Шифр Атбаш", "Жцко2Ямюяж", 0},
    {"KeyedShiftsByTheKey", {"encrypt", "--cipher", "keyed", "--key", "1"}, "яz' ", "аa12", 0},
    {"KeyedTakesTheLargestKey", {"encrypt", "--cipher=keyed", "--key=2147483647"}, "аa1", "бx!", 0},
    {"KeyedTakesHexAndSign", {"decrypt", "--cipher", "keyed", "--key", "-$1"}, "а", "б", 0},
    {"KeyedKeyWithLeadingBlanks",
     {"encrypt", "--cipher", "keyed", "--key", "  034"},
     "абв",
     "бвг",
     0},
    {"SquareEncrypts",
     {"encrypt", "--cipher", "square"},
     "Hello, World!",
     "BC 3C 46 46 49 88 8A D1 49 4C 46 3B 59 ",
     0},
    {"SquareDropsLineBreaks", {"encrypt", "--cipher", "square"}, "Да\r\nнет", "92 11 22 16 27 ", 0},
    {"SquareDecryptsPairsInPlace", {"decrypt", "--cipher", "square"}, "11x12", "аб", 0},
    {"SquareIgnoresALastCharacter", {"decrypt", "--cipher", "square"}, "11 1", "а", 0},
    {"SquareDecryptsTheExtraCells",
     {"decrypt", "--cipher", "square"},
     "D5 D6 DA DD ",
     "¶—\u00A9є",
     0},
    {"EmptyInputGivesEmptyOutput", {"encrypt", "--cipher", "square"}, "", "", 0},
    {"LineBreaksAreKept", {"encrypt", "--cipher", "caesar"}, "a\nb\rc\r\n", "d\ne\rf\r\n", 0},
    {"CrlfMakesTheWindowsLineBreaks",
     {"encrypt", "--cipher", "caesar", "--crlf"},
     "a\nb\rc\r\nd\r",
     "d\r\ne\r\nf\r\ng\r\n",
     0},
    {"Utf16InputByItsMark",
     {"encrypt", "--cipher", "caesar"},
     "\xFF\xFE" + Utf16LE(u"Да"),
     "Жг",
     0},
    {"Utf8MarkIsSkipped", {"encrypt", "--cipher", "caesar"}, "\xEF\xBB\xBFЯ", "В", 0},
    {"LegacyReadsTheCodePage",
     {"encrypt", "--cipher", "caesar", "--from", "legacy"},
     "\xCF\xF0\xE8",
     "Тул",
     0},
    {"Cp1251InAndOut",
     {"encrypt", "--cipher", "caesar", "--from", "cp1251", "--to", "cp1251"},
     "\xCF\xF0\xE8",
     "\xD2\xF3\xEB",
     0},
    {"CodePageWritesQuestionMarks",
     {"encrypt", "--cipher", "atbash", "--to", "legacy"},
     "П中\U0001F600",
     "\xCF??",
     0},
    {"Utf16OutputHasItsMark",
     {"encrypt", "--cipher", "caesar", "--to", "utf-16le"},
     "а",
     "\xFF\xFE" + Utf16LE(u"г"),
     0},
    {"Utf8MarkOnRequest",
     {"encrypt", "--cipher", "caesar", "--bom"},
     "a",
     "\xEF\xBB\xBF"
     "d",
     0},
    {"LoneSurrogateBecomesReplacementInUtf8",
     {"encrypt", "--cipher", "caesar"},
     "\xFF\xFE" + Utf16LE(u"a") + std::string("\x00\xD8", 2),
     "d\uFFFD",
     0},
    {"CharactersBeyond16BitsPass",
     {"encrypt", "--cipher", "caesar"},
     "\U0001F600a",
     "\U0001F600d",
     0},

    {"BadKeyFailsWithTheCiphersMessage",
     {"encrypt", "--cipher", "keyed", "--key", "abc"},
     "x",
     "",
     2,
     "tainor-cli: ''abc'' is not a valid integer value\n"},
    {"EmptyKeyShowsFourApostrophes",
     {"encrypt", "--cipher", "keyed", "--key", ""},
     "x",
     "",
     2,
     "''''"},
    {"KeyWithATrailingBlankFails",
     {"encrypt", "--cipher", "keyed", "--key", "5 "},
     "x",
     "",
     2,
     "''5 '' is not a valid integer value"},
    {"KeyAboveTheRangeFails",
     {"encrypt", "--cipher", "keyed", "--key", "2147483648"},
     "x",
     "",
     2,
     "''2147483648'' is not a valid integer value"},
    {"MissingKey", {"encrypt", "--cipher", "keyed"}, "x", "", 2, "missing --key"},
    {"KeyForAnotherCipher",
     {"encrypt", "--cipher", "caesar", "--key", "3"},
     "x",
     "",
     2,
     "--key is only for --cipher keyed"},
    {"UnknownCipher",
     {"encrypt", "--cipher", "vigenere"},
     "x",
     "",
     2,
     "unknown cipher \"vigenere\""},
    {"MissingCipher", {"decrypt"}, "x", "", 2, "missing --cipher"},
    {"UnknownCommand", {"scramble"}, "x", "", 2, "unknown command \"scramble\""},
    {"NoCommand", {}, "x", "", 2, "no command"},
    {"UnknownOption",
     {"encrypt", "--cipher", "caesar", "--fast"},
     "x",
     "",
     2,
     "unknown option \"--fast\""},
    {"UnknownEncoding",
     {"encrypt", "--cipher", "caesar", "--from", "koi8-r"},
     "x",
     "",
     2,
     "unknown input encoding \"koi8-r\""},
    {"OptionWithoutItsValue", {"encrypt", "--cipher"}, "x", "", 2, "--cipher needs a value"},
    {"MalformedUtf8NamesTheOffset",
     {"encrypt", "--cipher", "caesar"},
     "ab\xC3(",
     "",
     1,
     "tainor-cli: \"standard input\": not valid UTF-8 text at byte 2\n"},
    {"OverlongUtf8",
     {"encrypt", "--cipher", "caesar"},
     "\xEF\xBB\xBF"
     "a\xC0\xAF",
     "",
     1,
     "not valid UTF-8 text at byte 4"},
    {"EncodedSurrogateInUtf8",
     {"encrypt", "--cipher", "caesar"},
     "\xED\xA0\x80",
     "",
     1,
     "not valid UTF-8 text at byte 0"},
    {"Utf8CutOffAtTheEnd",
     {"encrypt", "--cipher", "caesar"},
     "abc\xD0",
     "",
     1,
     "not valid UTF-8 text at byte 3"},

    {"VersionIsTheProducts", {"--version"}, "", "tainor-cli (TAINOR) " + kVersion + "\n", 0},
    {"CrackNeedsLetters", {"crack"}, "\"_\"\n", "", 1, "nothing to count"},
    {"CrackTakesNoKey",
     {"crack", "--key", "3"},
     "x",
     "",
     2,
     "crack takes no --cipher and no --key"},
    {"CrackTopOutOfRange", {"crack", "--top", "0"}, "x", "", 2, "--top needs a number"},
};

class Commands : public testing::TestWithParam<CommandCase> {};

TEST_P(Commands, WriteTheirOutputAndExitStatus) {
  const CommandCase& c = GetParam();
  const Outcome outcome =
      RunProgram(c.args, RunSettings().Input(c.input).Environment(c.environment));
  EXPECT_EQ(outcome.status, c.status);
  EXPECT_EQ(outcome.out, c.out);
  if (c.err.empty()) {
    EXPECT_EQ(outcome.err, "");
  } else {
    EXPECT_NE(outcome.err.find(c.err), std::string::npos) << outcome.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Commands, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The help follows the locale: the first of LC_ALL, LC_MESSAGES and LANG that is set.
TEST(Help, SpeaksTheLocalesLanguage) {
  struct Row {
    std::vector<std::string> environment;
    const char* first;
  };
  const Row rows[] = {
      {{"LANG=C"}, "Usage:"},
      {{"LANG=ru_RU.UTF-8"}, "Использование:"},
      {{"LANG=en_US.UTF-8", "LC_MESSAGES=ru_RU.UTF-8"}, "Использование:"},
      {{"LANG=ru_RU.UTF-8", "LC_ALL=en_GB.UTF-8"}, "Usage:"},
      {{"LANG=ru_RU.UTF-8", "LC_ALL="}, "Использование:"},
  };
  for (const Row& row : rows) {
    for (const char* option : {"--help", "-h"}) {
      const Outcome outcome = RunProgram({"encrypt", "--cipher", "nonsense", option},
                                         RunSettings().Environment(row.environment));
      EXPECT_EQ(outcome.status, 0);
      EXPECT_EQ(outcome.out.rfind(row.first, 0), 0u)
          << row.environment.back() << ": " << outcome.out;
      EXPECT_EQ(outcome.err, "");
    }
  }
}

}  // namespace
}  // namespace tainor::cli::test
