// Command lines as a user types them, with the bytes they write and their exit status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <iterator>
#include <random>

#include <string>
#include <vector>

#include "messages.h"
#include "run_program.h"
#include "textio/files.h"

namespace tainor::cli::test {
namespace {

// One run of the program and what must come of it. Rows fill the fields by position, so a new
// field belongs at the end with a default, as the last two have; put in the middle, it would shift
// the values of the rows below.
struct CommandCase {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  std::string out;  // standard output, exactly
  int status;
  std::string err = {};  // a part of standard error; none means it must be empty
  std::vector<std::string> environment = {};
};

// The bytes of a text in UTF-16, low byte first and without a mark, which rows add themselves
// where they need it. It works by code unit: u"Да" gives 14 04 30 04, and U+1F600, a surrogate
// pair, gives four bytes, 3D D8 00 DE.
std::string Utf16LE(std::u16string_view text) {
  std::string bytes;
  for (const char16_t c : text) bytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  return bytes;
}

// Stands before the table because a row joins it into its expected output while the table is being
// initialised; within one file, such objects are built in the order of their definitions.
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
    {"SubstituteWritesQuestionMarks",
     {"encrypt", "--cipher", "atbash", "--to", "legacy", "--substitute"},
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

    {"BadKeyNamesTheOption",
     {"encrypt", "--cipher", "keyed", "--key", "abc"},
     "x",
     "",
     2,
     "tainor-cli: --key: 'abc' is not a valid integer value\n"},
    {"EmptyKeyFails",
     {"encrypt", "--cipher", "keyed", "--key", ""},
     "x",
     "",
     2,
     "tainor-cli: --key: '' is not a valid integer value\n"},
    {"KeyWithATrailingBlankFails",
     {"encrypt", "--cipher", "keyed", "--key", "5 "},
     "x",
     "",
     2,
     "--key: '5 ' is not a valid integer value"},
    {"KeyAboveTheRangeFails",
     {"encrypt", "--cipher", "keyed", "--key", "2147483648"},
     "x",
     "",
     2,
     "--key: '2147483648' is not a valid integer value"},
    {"MissingKey", {"encrypt", "--cipher", "keyed"}, "x", "", 2, "tainor-cli: --key: missing"},
    {"KeyForAnotherCipher",
     {"encrypt", "--cipher", "caesar", "--key", "3"},
     "x",
     "",
     2,
     "tainor-cli: --key: only for --cipher keyed\n"},
    {"UnknownCipher",
     {"encrypt", "--cipher", "vigenere"},
     "x",
     "",
     2,
     "tainor-cli: --cipher: unknown cipher 'vigenere'"},
    {"MissingCipher", {"decrypt"}, "x", "", 2, "tainor-cli: --cipher: missing"},
    {"UnknownCommand", {"scramble"}, "x", "", 2, "tainor-cli: scramble: unknown command"},
    {"NoCommand", {}, "x", "", 2, "tainor-cli: no command"},
    {"UnknownOption",
     {"encrypt", "--cipher", "caesar", "--fast"},
     "x",
     "",
     2,
     "tainor-cli: --fast: unknown option"},
    {"UnknownEncoding",
     {"encrypt", "--cipher", "caesar", "--from", "koi8-r"},
     "x",
     "",
     2,
     "tainor-cli: --from: unknown encoding 'koi8-r'"},
    {"NoAutoForOutput", {"convert", "--to", "auto"}, "x", "", 2, "--to: unknown encoding 'auto'"},
    {"OptionWithoutItsValue",
     {"encrypt", "--cipher"},
     "x",
     "",
     2,
     "tainor-cli: --cipher: needs a value"},
    {"FlagWithAValue", {"convert", "--bom=yes"}, "x", "", 2, "tainor-cli: --bom: takes no value"},
    {"OptionOfAnotherCommand",
     {"convert", "--cipher", "caesar"},
     "x",
     "",
     2,
     "tainor-cli: --cipher: not an option of convert"},
    {"LastOfARepeatedOptionWins",
     {"encrypt", "--cipher", "square", "--cipher", "caesar", "--key=1", "--cipher=keyed"},
     "а",
     "б",
     0},
    {"EncodingNamesInAnyCaseAndAliases",
     {"convert", "--from", "Windows-1251", "--to", "UTF8"},
     "\xCF\xF0\xE8",
     "При",
     0},
    {"Utf16AliasesOfIconv",
     {"convert", "--from", "utf16le", "--to", "UTF-16BE"},
     Utf16LE(u"Да"),
     "\xFE\xFF\x04\x14\x04\x30",
     0},
    {"MsCyrlIsCp1251", {"convert", "--to", "MS-CYRL"}, "Ёж", "\xA8\xE6", 0},
    {"CipherNamesInAnyCase", {"encrypt", "--cipher", "Caesar"}, "a", "d", 0},
    {"DashOutputIsStandardOutput", {"encrypt", "--cipher", "caesar", "-o", "-"}, "a", "d", 0},
    {"DevNullTakesTheOutput",
     {"encrypt", "--cipher", "caesar", "--output", "/dev/null"},
     "a",
     "",
     0},
    {"ConvertKeepsTheText", {"convert", "--crlf", "--bom"}, "Ёж\nz", "\xEF\xBB\xBFЁж\r\nz", 0},
    {"ConvertToUtf16", {"convert", "--to", "utf-16le"}, "Да", "\xFF\xFE" + Utf16LE(u"Да"), 0},
    {"MalformedUtf8StopsTheOutputThere",
     {"encrypt", "--cipher", "caesar"},
     "ab\xC3(",
     "de",
     1,
     "tainor-cli: standard input: not valid UTF-8 text at byte 2; it looks like the code page "
     "CP1251: try --from legacy\n"},
    {"OverlongUtf8",
     {"encrypt", "--cipher", "caesar"},
     "\xEF\xBB\xBF"
     "a\xC0\xAF",
     "d",
     1,
     "tainor-cli: standard input: not valid UTF-8 text at byte 4"},
    {"EncodedSurrogateInUtf8",
     {"encrypt", "--cipher", "caesar"},
     "\xED\xA0\x80",
     "",
     1,
     "not valid UTF-8 text at byte 0"},
    {"Utf8CutOffAtTheEnd",
     {"encrypt", "--cipher", "caesar"},
     "abc\xD0",
     "def",
     1,
     "not valid UTF-8 text at byte 3"},
    {"Cp1251ReadAsUtf8GetsAHint",
     {"convert"},
     "\xCF\xF0\xE8\xE2\xE5\xF2",
     "",
     1,
     "tainor-cli: standard input: not valid UTF-8 text at byte 0; it looks like the code page "
     "CP1251: try --from legacy\n"},
    {"Utf16ReadAsUtf8GetsAHint",
     {"convert", "--from", "utf-8"},
     std::string("H\0\xFF\0", 4),
     std::string("H\0", 2),
     1,
     "at byte 2; it looks like UTF-16 without a byte-order mark: try --from utf-16le\n"},
    {"AutoTakesUtf16ShownByZeroBytes",
     {"encrypt", "--cipher", "caesar"},
     Utf16LE(u"Да, yes"),
     "Жг2[bhv",
     0},
    {"AutoTakesBigEndianUtf16Too", {"convert"}, std::string("\0H\x04\x10", 4), "HА", 0},
    {"AZeroByteAmidUtf8IsNoUtf16",
     {"convert"},
     std::string("hello\0world\n", 12),
     std::string("hello\0world\n", 12),
     0},
    {"Utf16WithAnEmojiOrAU00xxCharacterIsStillUtf16",
     {"convert"},
     Utf16LE(u"Да, Ā \U0001F600"),
     "Да, Ā \U0001F600",
     0},
    {"Utf16ReadAsUtf8GetsTheUtf16HintNotTheCodePages",
     {"convert", "--from", "utf-8"},
     Utf16LE(u"café"),
     std::string("c\0a\0f\0", 6),
     1,
     "at byte 6; it looks like UTF-16 without a byte-order mark: try --from utf-16le\n"},
    {"BytesWithZerosGetNoCodePageHint",
     {"convert"},
     std::string("ab\0\xE9", 4),
     std::string("ab\0", 3),
     1,
     "not valid UTF-8 text at byte 3\n"},
    {"ToCp1251RefusesACharacterItLacks",
     {"convert", "--to", "cp1251"},
     "Ёж, да \U0001F600 нет",
     "\xA8\xE6, \xE4\xE0 ",
     1,
     "tainor-cli: --to: character 8 of the output, U+1F600, is not in CP1251 (--substitute "
     "writes \"?\" for it)\n"},
    {"ToCp1251RefusesPastManyPiecesAndThreads",
     {"encrypt", "--cipher", "atbash", "--to", "cp1251"},
     std::string(3 << 20, 'a') + "\U0001F600",
     std::string(3 << 20, 'z'),
     1,
     "--to: character 3145729 of the output, U+1F600, is not in CP1251"},
    {"ToLegacyRefusesToo",
     {"encrypt", "--cipher", "caesar", "--to", "legacy"},
     "a中",
     "d",
     1,
     "character 2 of the output, U+4E2D, is not in CP1251"},
    {"OddUtf16IsAnError",
     {"convert"},
     "\xFF\xFE" + Utf16LE(u"Да") + "x",
     "Да",
     1,
     "tainor-cli: standard input: UTF-16 text of an odd number of bytes: its last byte, at 6, "
     "is half a character\n"},
    {"OddUtf16NamedByTheOption",
     {"convert", "--from", "utf-16be"},
     std::string("\0a\0", 3),
     "a",
     1,
     "its last byte, at 2, is half a character"},

    {"VersionIsTheProducts",
     {"--version"},
     "",
     "tainor-cli (TAINOR) " + kVersion +
         "\nLicense GPL-3.0-or-later: GNU GPL version 3 or later "
         "<https://gnu.org/licenses/gpl.html>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n",
     0},
    {"CrackNeedsLetters", {"crack"}, "\"_\"\n", "", 1, "nothing to count"},
    {"CrackTakesNoKey", {"crack", "--key", "3"}, "x", "", 2, "--key: not an option of crack"},
    {"CrackTopOutOfRange", {"crack", "--top", "0"}, "x", "", 2, "--top: needs a number"},
    {"ApplyIsForCrack", {"freq", "--apply"}, "x", "", 2, "--apply: not an option of freq"},
    {"FreqNeedsLetters", {"freq"}, "\"_\"\n", "", 1, "nothing to count"},

    {"LongOptionByAnUnambiguousStart", {"encrypt", "--cip", "caesar"}, "a", "d", 0},
    {"StartsWithTheirValuesAfterEquals", {"encrypt", "--ci=keyed", "--k=1"}, "а", "б", 0},
    {"AnExactNameBeforeLongerOnes",
     {"convert", "--to", "utf-16be"},
     "a",
     std::string("\xFE\xFF\0a", 4),
     0},
    {"AmbiguousStart",
     {"crack", "--t", "3"},
     "x",
     "",
     2,
     "tainor-cli: --t: ambiguous option (--to, --top); see --help\n"},
    {"ShortOptionWithItsValueAttached",
     {"encrypt", "--cipher", "caesar", "-o/dev/null"},
     "a",
     "",
     0},
    {"ShortOptionWithItsValueAfterIt", {"convert", "-o", "-"}, "a", "a", 0},
    {"UnknownShortOption", {"convert", "-x"}, "a", "", 2, "tainor-cli: -x: unknown option"},
    {"OptionsAfterTheFiles", {"encrypt", "-", "--cipher", "caesar"}, "a", "d", 0},
    {"DoubleDashEndsTheOptions",
     {"encrypt", "--cipher", "caesar", "--", "--cipher"},
     "a",
     "",
     1,
     "tainor-cli: --cipher: cannot open: No such file or directory\n"},
    {"FileNameIsQuotedAndEscaped",
     {"encrypt", "--cipher", "atbash", "no\nsuch\x1B[31mRED"},
     "",
     "",
     1,
     "tainor-cli: 'no'$'\\n''such'$'\\033''[31mRED': cannot open: No such file or directory\n"},
    {"ValueIsQuotedAndEscaped",
     {"encrypt", "--cipher", "a\tb\x1B"},
     "",
     "",
     2,
     "tainor-cli: --cipher: unknown cipher 'a'$'\\t''b'$'\\033' (atbash"},
    {"UnknownOptionIsEscaped",
     {"convert", "--x\ry"},
     "",
     "",
     2,
     "tainor-cli: '--x'$'\\r''y': unknown option"},
    {"UnknownCommandIsEscaped",
     {"\x1B]0;t\a"},
     "",
     "",
     2,
     "tainor-cli: ''$'\\033'']0;t'$'\\a': unknown"},
};

// Carries no state of its own: a test gets its row by GetParam and shares nothing with the other
// rows.
class Commands : public testing::TestWithParam<CommandCase> {};

// Runs the program once on the row's arguments and input, then checks status, standard output byte
// for byte, and standard error. The checks are EXPECTs, so one failing run reports all that
// differs in it.
TEST_P(Commands, WriteTheirOutputAndExitStatus) {
  const CommandCase& c = GetParam();
  // A file so named cannot be looked for on Windows (the name itself is refused).
  if (OnWindows() && c.err.find("cannot open") != std::string::npos &&
      std::ranges::any_of(c.args, [](const std::string& arg) {
        // The byte is taken as unsigned: as a signed char, the bytes of Cyrillic names would be
        // negative, hence below 0x20, and would pass for control characters.
        return std::ranges::any_of(arg, [](unsigned char b) { return b < 0x20; });
      }))
    GTEST_SKIP() << "Windows names hold no control characters";
  // An empty input is still given as the input, so rows such as EmptyInputGivesEmptyOutput read an
  // end of text at once.
  const Outcome outcome =
      RunProgram(c.args, RunSettings().Input(c.input).Environment(c.environment));
  EXPECT_EQ(outcome.status, c.status);
  EXPECT_EQ(outcome.out, c.out);
  // The system's own reason, as this system words it.
  std::string err = c.err;
  // The table words the reason in English, 25 characters long, which is the length replaced here.
  // Only the wording gives way; the name and "cannot open" before it are still compared as the row
  // has them.
  if (const std::size_t at = err.find("No such file or directory"); at != std::string::npos)
    err.replace(at, 25, textio::SystemText(ENOENT));
  // The empty case needs its own check: an empty string is found in every text, so the search
  // below would let an unexpected message pass.
  if (err.empty()) {
    EXPECT_EQ(outcome.err, "");
  } else {
    // A row may quote just the part that matters: MissingCipher expects "tainor-cli: --cipher:
    // missing" and leaves open what follows it.
    EXPECT_NE(outcome.err.find(err), std::string::npos) << outcome.err;
  }
}

// The row's name becomes part of the test's name, so it must be unique in the table and made of
// letters and digits; GoogleTest refuses duplicates and other characters.
INSTANTIATE_TEST_SUITE_P(Table, Commands, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Standard output holds everything before the first malformed byte and nothing after it,
// every time, wherever the byte falls among the pieces and threads of a long text.
TEST(StopPoint, EverythingBeforeTheFirstMalformedByteAndNothingAfter) {
  // A fixed seed, and plain remainders instead of the library's distributions, whose results
  // differ between implementations: the text and the cuts are the same on each run, so a failure
  // can be repeated.
  std::mt19937 random(20261225);
  // One-byte and two-byte characters are mixed, so that characters begin at even and odd offsets
  // alike, and places where the program splits the text can fall inside one.
  const std::string words[] = {"Тихий ", "вечер ", "old ", "lighthouse ", "ёж, ", "42! ", "\r\n"};
  std::string text;
  while (text.size() < (3u << 20)) text += words[random() % std::size(words)];
  // These three read standard input when no file is named, which lets the same pair of inputs
  // serve each of them.
  const std::vector<std::vector<std::string>> commands = {
      {"encrypt", "--cipher", "caesar"}, {"decrypt", "--cipher", "square"}, {"convert"}};
  // Six cuts, three commands and two runs for each make 36 runs of the program, each on up to 3
  // MiB; more rounds cost time in proportion.
  for (int round = 0; round < 6; ++round) {
    // A cut between two characters, then a byte that starts no sequence.
    std::size_t cut = random() % text.size();
    while ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    // The loop above steps back over bytes of the form 10xxxxxx. A cut on the second byte of "в",
    // D0 B2, moves to its D0, so the good part ends with a whole character. It cannot run below 0,
    // as the text begins with a word and so with the first byte of a character.
    const std::string good = text.substr(0, cut);
    // 0xFF occurs nowhere in UTF-8. It is put in, not written over a character, so the valid text
    // goes on after it: output that ran past the stop would show as extra bytes.
    const std::string bad = good + "\xFF" + text.substr(cut);
    for (const std::vector<std::string>& command : commands) {
      // The measure is the program's own output for the good part alone, so the test needs no
      // second implementation of the ciphers. It checks where the output stops; the table above
      // checks what the ciphers write.
      const Outcome expected = RunProgram(command, RunSettings().Input(good));
      const Outcome outcome = RunProgram(command, RunSettings().Input(bad));
      EXPECT_EQ(outcome.status, 1) << command[0];
      // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not megabytes of
      // text.
      EXPECT_TRUE(outcome.out == expected.out)
          << command[0] << ": cut at " << cut << ", " << outcome.out.size() << " bytes written of "
          << expected.out.size();
      // A search backwards from position 0 can match at the very start alone, so this asks whether
      // the message begins so; a hint may follow. The offset equals the cut because the bad byte
      // stands right there.
      EXPECT_EQ(
          outcome.err.rfind(
              "tainor-cli: standard input: not valid UTF-8 text at byte " + std::to_string(cut), 0),
          0u)
          << outcome.err;
    }
  }
}

// The square's decryption of a text that turns out malformed: every pair before the bad
// byte is written, the last one too, however the text ends and on one core or all.
TEST(StopPoint, SquareDecryptionKeepsTheLastPairBeforeAMalformedByte) {
  // The expected status is not a field, since it is 1 for each row: they all end in a malformed
  // input.
  struct Row {
    const char* name;
    std::vector<std::string> files;  // the inputs, in files of their own
    std::string out;
  };
  // The pairs 11, 12 and 13 stand for "а", "б" and "в". A lone last "1" makes no pair and is
  // dropped. In the last row the pair is split between files and encodings: "11 1" in UTF-8, then
  // "2" in UTF-16, read as one text "11 12", so "б" must appear although the second file ends in
  // half a character.
  const Row rows[] = {
      {"BadByteAfterTwoPairs", {"11 12\xFF"}, "аб"},
      {"BadByteAfterThreePairsAndALoneCharacter", {"11 12 13 1\xFF"}, "абв"},
      {"OddUtf16", {"\xFF\xFE" + Utf16LE(u"11 12") + "x"}, "аб"},
      {"SecondInputBadAtItsFirstByte", {"11 12", "\xFF"}, "аб"},
      {"SecondInputOddUtf16", {"11 1", "\xFF\xFE" + Utf16LE(u"2") + "x"}, "аб"},
  };
  const TempFolder folder;
  for (const Row& row : rows) {
    // Built anew for each row, because the row's files are added at its end.
    std::vector<std::string> args = {"decrypt", "--cipher", "square"};
    for (std::size_t i = 0; i < row.files.size(); ++i) {
      // The row's name and the index keep the files apart: SecondInputOddUtf16 gets
      // SecondInputOddUtf160 and SecondInputOddUtf161, in the order in which the program must join
      // them.
      args.push_back(folder.File(std::string(row.name) + std::to_string(i)));
      WriteFile(args.back(), row.files[i]);
    }
    // The first round runs with the processors the test has. In the second, taskset pins the shell
    // itself ($$) to processor 0; a child inherits that, so ProcessorsAvailable counts one. The
    // redirection keeps taskset's own report out of the output compared below.
    for (const char* prefix : {"", "taskset -pc 0 $$ >/dev/null;"}) {
      if (OnWindows() && *prefix != '\0') continue;  // one processor needs taskset's shell
      const Outcome outcome = RunProgram(args, RunSettings().ShellPrefix(prefix));
      // Both the row and the prefix go into the message, as the same row may pass on many
      // processors and fail on one.
      EXPECT_EQ(outcome.status, 1) << row.name << " " << prefix;
      EXPECT_EQ(outcome.out, row.out) << row.name << " " << prefix;
    }
  }
}

// On a terminal the input ends at the first Ctrl+D at a line's start, as cat's does: each
// road of reading (decoding on the workers, on the reading thread, on one core).
TEST(Terminal, InputEndsAtTheFirstCtrlD) {
  if (OnWindows()) GTEST_SKIP() << "no pseudo-terminal to type on under Windows";
  // What is typed includes Ctrl+D itself, the byte 04, which the terminal turns into an end of
  // input instead of passing it on. The prefix, where given, holds the program to one processor as
  // in the test above.
  struct Row {
    std::vector<std::string> args;
    std::string typed, out;
    std::string prefix = {};
  };
  // An empty input still gets its UTF-16 mark, hence the FF FE for a bare Ctrl+D. In the last row
  // the literal is broken after \x04 because the "b" that follows is a hexadecimal digit and would
  // be taken into the escape.
  const Row rows[] = {
      {{"encrypt", "--cipher", "caesar"}, "abc\nabc\n\x04", "def\ndef\n"},
      {{"encrypt", "--cipher", "caesar"}, "abc\n\x04", "def\n", "taskset -pc 0 $$ >/dev/null;"},
      {{"decrypt", "--cipher", "square"}, "11 12\n\x04", "аб"},
      {{"convert", "--to", "utf-16le"}, "\x04", "\xFF\xFE"},
      {{"freq"}, "Ё\n\x04", ""},
      {{"convert", "-", "-"},
       "a\n\x04"
       "b\n\x04",
       "a\nb\n"},  // each input its own end
  };
  for (const Row& row : rows) {
    // The typed text goes through a pseudo-terminal and not a pipe: a pipe would hand the byte 04
    // to the program as an ordinary character.
    const Outcome outcome =
        RunProgram(row.args, RunSettings().Input(row.typed).OnTerminal().ShellPrefix(row.prefix));
    EXPECT_EQ(outcome.status, 0) << row.args[0] << " " << row.prefix << ": " << outcome.err;
    // An empty expectation means that the output is not compared. The row for freq uses this: it
    // asks that the command ends well after one Ctrl+D, not how its table looks.
    if (!row.out.empty()) {
      EXPECT_EQ(outcome.out, row.out) << row.args[0] << " " << row.prefix;
    }
  }
}

// Names and values in messages as GNU tools quote them (gnulib's shell-escape quoting, as
// `ls --quoting-style=shell-escape` and `shell-escape-always` show them): each pastes back
// into bash as the bytes it stands for, and none writes a control character.
TEST(Quoting, NamesAsGnuToolsQuoteThem) {
  if (OnWindows()) GTEST_SKIP() << "names are UTF-8 on Windows whatever the C library's locale";
  // The same text quoted two ways: QuoteName adds quotes where the shell would need them,
  // QuoteValue adds them to a plain text too.
  struct Row {
    const char* locale;
    std::string text, name, value;
  };
  // What cannot be printed goes into $'...' in octal: byte D0 is \320, since 3*64 + 2*8 = 208. The
  // locale decides what that is: "Ёж" is four such bytes under C and stays as it is under C.UTF-8,
  // where the stray FF and the control character U+0085 are still escaped. An apostrophe alone is
  // put in double quotes, but "it's $5" is not, as the shell would expand the $ there.
  const Row rows[] = {
      {"C", "plain.txt", "plain.txt", "'plain.txt'"},
      {"C", "", "''", "''"},
      {"C", "a b", "'a b'", "'a b'"},
      {"C", "it's", "\"it's\"", "\"it's\""},
      {"C", "it's $5", "'it'\\''s $5'", "'it'\\''s $5'"},
      {"C", "no\nsuch\x1B[31mRED", "'no'$'\\n''such'$'\\033''[31mRED'",
       "'no'$'\\n''such'$'\\033''[31mRED'"},
      {"C", "\tx\x7F", "''$'\\t''x'$'\\177'", "''$'\\t''x'$'\\177'"},
      {"C", "#x", "'#x'", "'#x'"},
      {"C", "x#~{}", "x#~{}", "'x#~{}'"},
      {"C", "{", "'{'", "'{'"},
      {"C", "a\\b", "'a\\b'", "'a\\b'"},
      {"C", "Ёж", "''$'\\320\\201\\320\\266'", "''$'\\320\\201\\320\\266'"},
      {"C.UTF-8", "Ёж", "Ёж", "'Ёж'"},
      {"C.UTF-8", "Ёж\xFF.txt", "'Ёж'$'\\377''.txt'", "'Ёж'$'\\377''.txt'"},
      {"C.UTF-8", "a\u0085b", "'a'$'\\302\\205''b'", "'a'$'\\302\\205''b'"},
      {"C.UTF-8", "\xD0", "''$'\\320'", "''$'\\320'"},
  };
  for (const Row& row : rows) {
    // An ASSERT, because in the wrong locale the comparisons below would say nothing about the
    // quoting.
    ASSERT_NE(std::setlocale(LC_CTYPE, row.locale), nullptr) << row.locale;
    EXPECT_EQ(QuoteName(row.text), row.name) << row.locale << " " << row.text;
    EXPECT_EQ(QuoteValue(row.text), row.value) << row.locale << " " << row.text;
  }
  // The functions are called in this very process and not in a child, and the locale belongs to
  // the whole process; "C", with which a C program starts, is put back for the tests that run
  // after.
  std::setlocale(LC_CTYPE, "C");
}

// A malformed text's message names its file quoted too.
TEST(Quoting, MalformedFileIsNamedQuoted) {
  if (OnWindows()) GTEST_SKIP() << "Windows names hold no control characters";
  const TempFolder folder;
  // The line feed in the name is what forces the quoting; written raw, it would split the message
  // over two lines.
  const std::string path = folder.File("bad\nname");
  WriteFile(path, "ab\xFF");
  const Outcome outcome = RunProgram({"convert", path});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "ab");
  // The folder's path is copied into the expected text unescaped, so this relies on a path without
  // quotes or control characters. The quotes open before the path because the whole name is
  // quoted, not its last part alone.
  EXPECT_EQ(outcome.err.rfind("tainor-cli: '" + folder.path() + "/bad'$'\\n''name': not valid", 0),
            0u)
      << outcome.err;
}

// TAINOR_SIMD chooses the vector road of the ciphers and the codecs: each road the machine
// has (one it lacks falls back to the best below it) gives the plain road's bytes, on a text
// long enough for every vector step, Russian, English, signs and line breaks mixed.
TEST(VectorRoads, EveryRoadGivesThePlainRoadsBytes) {
  // Seeded with a constant, as above, so that a road that differs from the plain one does so again
  // on the next run.
  std::mt19937 random(20270103);
  // CP1251 has each of these characters, "№" and "—" among them. It must stay so: convert --to
  // cp1251 stops at the first character it lacks, and the file made from its output would be cut
  // short.
  const std::string words[] = {"Тихий ", "вечер ", "old ", "lighthouse ", "ёж, ",
                               "42! ",   "№ — ",   "\r\n", "\n",          "Ё\"_"};
  std::string text;
  while (text.size() < (1u << 19)) text += words[random() % std::size(words)];
  const TempFolder folder;
  WriteFile(folder.File("text.txt"), text);
  // The program makes the other inputs from the one text. Its UTF-16 output begins with a mark, by
  // which the commands below recognise this file without --from.
  const Outcome utf16 = RunProgram({"convert", "--to", "utf-16le", folder.File("text.txt")});
  WriteFile(folder.File("text.utf16"), utf16.out);
  const Outcome cp1251 = RunProgram({"convert", "--to", "cp1251", folder.File("text.txt")});
  WriteFile(folder.File("text.cp1251"), cp1251.out);
  // Encrypting first gives the decryption below a text made wholly of the square's pairs.
  const Outcome square = RunProgram({"encrypt", "--cipher", "square", folder.File("text.txt")});
  WriteFile(folder.File("text.square"), square.out);

  // The last word of each command is a file's bare name, which the loop turns into a path; a new
  // command must end with one of the four files written above.
  const std::vector<std::vector<std::string>> commands = {
      {"encrypt", "--cipher", "caesar", "text.txt"},
      {"decrypt", "--cipher", "keyed", "--key", "-12345", "text.txt"},
      {"encrypt", "--cipher", "atbash", "--crlf", "text.utf16"},
      {"encrypt", "--cipher", "square", "text.txt"},
      {"decrypt", "--cipher", "square", "text.square"},
      {"convert", "--to", "utf-16be", "text.txt"},
      {"convert", "--from", "cp1251", "text.cp1251"},
      {"convert", "text.utf16"},
  };
  for (std::vector<std::string> command : commands) {
    // The loop holds a copy of the command, so putting in the path leaves the table as it is.
    command.back() = folder.File(command.back());
    // The plain road is the measure for the others, hence the ASSERT on its status: two runs that
    // fail alike would agree in their output and prove nothing.
    const Outcome plain = RunProgram(command, RunSettings().Environment({"TAINOR_SIMD=plain"}));
    ASSERT_EQ(plain.status, 0) << command[0] << " " << command.back() << ": " << plain.err;
    // "AVX2" is there beside "avx2" because the value may be written in either case.
    for (const char* road : {"avx512", "avx2", "ssse3", "AVX2"}) {
      const Outcome outcome =
          RunProgram(command, RunSettings().Environment({std::string("TAINOR_SIMD=") + road}));
      EXPECT_EQ(outcome.status, 0) << road;
      // Falling back from a road the machine lacks must be silent; a warning is kept for names
      // that are no road, as checked at the end.
      EXPECT_EQ(outcome.err, "") << road;
      EXPECT_TRUE(outcome.out == plain.out) << road << ": " << command[0] << " " << command[2];
    }
  }
  // A name that is no road is said, and every road stays allowed.
  const Outcome unknown = RunProgram({"encrypt", "--cipher", "caesar"},
                                     RunSettings().Input("abc").Environment({"TAINOR_SIMD=sse9"}));
  // A bad value in the environment is no command-line error: the text is enciphered all the same,
  // with status 0 and one line on standard error.
  EXPECT_EQ(unknown.status, 0);
  EXPECT_EQ(unknown.out, "def");
  EXPECT_EQ(unknown.err,
            "tainor-cli: ignoring invalid value of environment variable TAINOR_SIMD: 'sse9'\n");
}

// Locales of their own for the children, made once in a temporary folder (LOCPATH), so that
// the messages' language does not hang on the locales a machine happens to have.
class Locales {
 public:
  // Built at the first call and kept until the process ends, so localedef runs at most once for
  // each locale, and not at all when no test asks.
  static const Locales& Get() {
    static const Locales locales;
    return locales;
  }
  // Stays true when there is nothing to make, as on Windows; one missing locale is enough to turn
  // it false, and the test that needs them is then skipped, not failed.
  bool made = true;
  std::string path() const { return folder_.path(); }

 private:
  Locales() {
    if (OnWindows()) return;  // the catalogues are read without the C library's locales
    // English is made as well as Russian, since the rows set one against the other and both must
    // be locales that can really be loaded.
    for (const char* name : {"ru_RU", "en_US"}) {
      // The output path contains a slash, so localedef writes a folder there and leaves the
      // system's archive alone. Its name, such as ru_RU.UTF-8, is what the C library looks for
      // under LOCPATH.
      const std::string command = std::string("localedef -i ") + name + " -f UTF-8 " +
                                  folder_.File(std::string(name) + ".UTF-8") + " >/dev/null 2>&1";
      // localedef also warns with a status of 1; the locale is there all the same.
      if (std::system(command.c_str()) == -1 ||
          ::access(folder_.File(std::string(name) + ".UTF-8").c_str(), F_OK) != 0) {
        made = false;
      }
    }
  }
  // Set up before the constructor's body, which already writes into it, and held as long as the
  // one object, so the path given to the children stays good.
  TempFolder folder_;
};

// Help and errors follow the locale as other tools do: LC_ALL before LC_MESSAGES before LANG,
// an empty variable as if unset; a locale without our catalogue speaks English.
TEST(Messages, SpeakTheLocalesLanguage) {
  const Locales& locales = Locales::Get();
  if (!locales.made) GTEST_SKIP() << "localedef cannot make ru_RU.UTF-8 (Debian's locales)";
  struct Row {
    std::vector<std::string> environment;
    bool russian;
  };
  // The rows pair a language with its opposite, so that the losing variable would give the other
  // answer: LANG=ru_RU with LC_ALL=en_US must speak English. de_DE is not among the locales made
  // above.
  const Row rows[] = {
      {{"LANG=C"}, false},
      {{"LANG=ru_RU.UTF-8"}, true},
      {{"LANG=en_US.UTF-8", "LC_MESSAGES=ru_RU.UTF-8"}, true},
      {{"LANG=ru_RU.UTF-8", "LC_MESSAGES=en_US.UTF-8"}, false},
      {{"LANG=ru_RU.UTF-8", "LC_ALL=en_US.UTF-8"}, false},
      {{"LANG=en_US.UTF-8", "LC_ALL=ru_RU.UTF-8"}, true},
      {{"LANG=ru_RU.UTF-8", "LC_ALL="}, true},
      {{"LANG=de_DE.UTF-8"}, false},
  };
  for (const Row& row : rows) {
    std::vector<std::string> environment = row.environment;
    // Added last to a copy of the row's own variables; the next line counts on that position.
    environment.push_back("LOCPATH=" + locales.path());
    // Names the row in failures: its first variable and its last, which stands just before
    // LOCPATH. A row of one variable shows it twice, as "LANG=C LANG=C".
    const std::string where = environment.front() + " " + environment[environment.size() - 2];
    // The cipher is wrong on purpose: asking for help wins over the error, with status 0 and
    // nothing on standard error.
    for (const char* option : {"--help", "-h"}) {
      const Outcome help = RunProgram({"encrypt", "--cipher", "nonsense", option},
                                      RunSettings().Environment(environment));
      EXPECT_EQ(help.status, 0);
      // The first word is enough to tell the languages apart, and the rest of the help may change
      // without touching this test.
      EXPECT_EQ(help.out.rfind(row.russian ? "Использование:" : "Usage:", 0), 0u)
          << where << ": " << help.out;
      EXPECT_EQ(help.err, "");
    }
    // The same command without the help option, so that now the wrong cipher is reported.
    const Outcome error =
        RunProgram({"encrypt", "--cipher", "nonsense"}, RunSettings().Environment(environment));
    EXPECT_EQ(error.status, 2);
    // Compared whole, so it also shows what is not translated: the program's name, the option, the
    // value and the ciphers' names are the same in both languages.
    EXPECT_EQ(error.err, row.russian ? "tainor-cli: --cipher: неизвестный шифр 'nonsense' "
                                       "(atbash, caesar, keyed, square)\n"
                                     : "tainor-cli: --cipher: unknown cipher 'nonsense' "
                                       "(atbash, caesar, keyed, square)\n")
        << where;
  }
}

// The help names every option that the program takes.
TEST(Help, ListsEveryOption) {
  const Outcome help = RunProgram({"--help"});
  // "-o," is sought with its comma, since a bare "-o" would be found inside "--output". The last
  // entry is no option but a phrase, from the sentence on options given twice; it must stay on one
  // line of the help to be found.
  for (const char* option : {"--cipher", "--key", "--from", "--to", "--bom", "--crlf", "-o,",
                             "--output", "--top", "--apply", "--help", "--version", "encrypt",
                             "decrypt", "crack", "freq", "convert", "last value"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  // Help by a start of its name too, after anything else.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--he"}, {"encrypt", "--cipher", "x", "--hel"}, {"freq", "-h"}}) {
    // Each command line must give the very text of --help, even after an unknown cipher. "--he"
    // will do as long as no other option starts so; "--t", by contrast, is ambiguous between --to
    // and --top.
    EXPECT_EQ(RunProgram(args).out, help.out) << args.back();
  }
  // The version itself is left out here, as VersionIsTheProducts compares it; this line asks that
  // a shortened --version is understood.
  EXPECT_EQ(RunProgram({"--vers"}).out.rfind("tainor-cli (TAINOR) ", 0), 0u);
  // A write in place does not replace the file whole: the help promises no such thing.
  EXPECT_EQ(help.out.find("replaced whole"), std::string::npos);
}

}  // namespace
}  // namespace tainor::cli::test
