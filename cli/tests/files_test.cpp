// Files: inputs that cannot be read, output files replaced only whole, full disks.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run_program.h"

using namespace std::string_literals;

namespace tainor::cli::test {
namespace {

const std::vector<std::string> kCaesar = {"encrypt", "--cipher", "caesar"};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The files and standard input make one text, each read by its own mark: here the
// square's pairs run across them.
TEST(Files, InputsAreOneTextEachByItsOwnMark) {
  TempFolder folder;
  WriteFile(folder.File("a.txt"),
            "\xFF\xFE"
            "1\0"
            "1\0"s);
  WriteFile(folder.File("b.txt"), "2 ");
  const Outcome outcome =
      RunProgram({"decrypt", "--cipher", "square", folder.File("a.txt"), "-", folder.File("b.txt")},
                 RunSettings().Input("\xEF\xBB\xBF 1"));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "аб");
}

TEST(Files, OutputFileIsReplacedWholeAndKeepsItsPermissions) {
  TempFolder folder;
  const std::string target = folder.File("result.txt");
  WriteFile(target, "former");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  const Outcome outcome = RunProgram(With(kCaesar, {"-o", target}), RunSettings().Input("abc"));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(ReadAll(target), "def");
  struct stat status {};
  ASSERT_EQ(::stat(target.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"result.txt"});
}

TEST(Files, OutputMayBeTheInput) {
  TempFolder folder;
  const std::string file = folder.File("text.txt");
  WriteFile(file, std::string(300000, 'a'));
  const Outcome outcome = RunProgram(With(kCaesar, {"-o", file, file}));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(ReadAll(file), std::string(300000, 'd'));
}

// Every failure leaves the former output file as it was and no new file behind.
TEST(Files, FailuresLeaveTheFormerOutput) {
  TempFolder folder;
  const std::string target = folder.File("result.txt");
  const std::string good = folder.File("good.txt"), bad = folder.File("bad.txt");
  WriteFile(good, std::string(200000, 'x'));
  WriteFile(bad, std::string(200000, 'x') + "\xFF");
  ::mkdir(folder.File("folder").c_str(), 0755);
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::string prefix;  // a shell prefix that sets limits
    int status;
    std::string err;
  };
  const Row rows[] = {
      {"malformed text after many pieces", With(kCaesar, {"-o", target, good, bad}), "", 1,
       "\"" + bad + "\": not valid UTF-8 text at byte 200000"},
      {"a missing input", With(kCaesar, {"-o", target, good, folder.File("missing.txt")}), "", 1,
       "Cannot open file \"" + folder.File("missing.txt") + "\". No such file or directory"},
      {"a folder as input", With(kCaesar, {"-o", target, folder.File("folder")}), "", 1,
       "Cannot open file \"" + folder.File("folder") + "\". Is a directory"},
      {"a bad key",
       {"encrypt", "--cipher", "keyed", "--key", "x", "-o", target, good},
       "",
       2,
       "--key: \"x\" is not a valid integer value"},
      // A file size limit stands for a full disk: writes past it fail (SIGXFSZ ignored).
      {"a full disk", With(kCaesar, {"-o", target, good}), "trap '' XFSZ; ulimit -f 64;", 1,
       "Stream write error \"" + target + "\". File too large"},
  };
  for (const Row& row : rows) {
    WriteFile(target, "former");
    const Outcome outcome = RunProgram(row.args, RunSettings().ShellPrefix(row.prefix));
    EXPECT_EQ(outcome.status, row.status) << row.name;
    EXPECT_NE(outcome.err.find(row.err), std::string::npos) << row.name << ": " << outcome.err;
    EXPECT_EQ(ReadAll(target), "former") << row.name;
    EXPECT_EQ(folder.Names(),
              (std::vector<std::string>{"bad.txt", "folder", "good.txt", "result.txt"}))
        << row.name;
  }
}

TEST(Files, OutputThatCannotBeCreated) {
  TempFolder folder;
  ::mkdir(folder.File("folder").c_str(), 0755);
  struct Row {
    std::string target;
    std::string reason;
  };
  const Row rows[] = {
      {folder.File("no/such/folder.txt"), "No such file or directory"},
      {folder.File("folder"), "Is a directory"},
  };
  for (const Row& row : rows) {
    const Outcome outcome =
        RunProgram(With(kCaesar, {"-o", row.target}), RunSettings().Input("abc"));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err,
              "tainor-cli: Cannot create file \"" + row.target + "\". " + row.reason + "\n");
  }
}

// Root may write anywhere; the user nobody may not write into a folder of root's.
TEST(Files, OutputFolderWithoutWriteAccess) {
  TempFolder folder;
  const std::string program = folder.File("tainor-cli");
  std::filesystem::copy_file(TAINOR_CLI_PATH, program);
  ::chmod(program.c_str(), 0755);
  ::mkdir(folder.File("closed").c_str(), 0555);
  const std::string target = folder.File("closed/result.txt");
  const Outcome outcome = RunProgram(With(kCaesar, {"-o", target}),
                                     RunSettings().Input("abc").Program(program).AsNobody());
  if (::geteuid() != 0 && ::access(folder.File("closed").c_str(), W_OK) == 0) {
    GTEST_SKIP() << "this user may write into a read-only folder";
  }
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "tainor-cli: Cannot create file \"" + target + "\". Permission denied\n");
  EXPECT_FALSE(std::filesystem::exists(target));
}

// A short text, and a long one that the reading side is still decoding when the first
// write fails: it stops too.
TEST(Files, StandardOutputOnAFullDisk) {
  for (const std::size_t length : {std::size_t{3}, std::size_t{8} << 20}) {
    const Outcome outcome =
        RunProgram(kCaesar, RunSettings().Input(std::string(length, 'a')).StdoutTo("/dev/full"));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err,
              "tainor-cli: Stream write error \"standard output\". No space left on device\n");
  }
}

}  // namespace
}  // namespace tainor::cli::test
