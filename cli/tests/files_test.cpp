// Files: inputs that cannot be read, output files replaced only whole, full disks.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "command.h"
#include "run_program.h"
#include "textio/files.h"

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
       bad + ": not valid UTF-8 text at byte 200000"},
      {"a missing input", With(kCaesar, {"-o", target, good, folder.File("missing.txt")}), "", 1,
       folder.File("missing.txt") + ": cannot open: No such file or directory"},
      {"a folder as input", With(kCaesar, {"-o", target, folder.File("folder")}), "", 1,
       folder.File("folder") + ": cannot open: Is a directory"},
      {"a bad key",
       {"encrypt", "--cipher", "keyed", "--key", "x", "-o", target, good},
       "",
       2,
       "--key: 'x' is not a valid integer value"},
      // A file size limit stands for a full disk: writes past it fail (SIGXFSZ ignored).
      {"a full disk", With(kCaesar, {"-o", target, good}), "trap '' XFSZ; ulimit -f 64;", 1,
       target + ": cannot write: File too large"},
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
    EXPECT_EQ(outcome.err, "tainor-cli: " + row.target + ": cannot create: " + row.reason + "\n");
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
  EXPECT_EQ(outcome.err, "tainor-cli: " + target + ": cannot create: Permission denied\n");
  EXPECT_FALSE(std::filesystem::exists(target));
}

// A short text, and a long one that the reading side is still decoding when the first
// write fails: it stops too.
TEST(Files, StandardOutputOnAFullDisk) {
  for (const std::size_t length : {std::size_t{3}, std::size_t{8} << 20}) {
    const Outcome outcome =
        RunProgram(kCaesar, RunSettings().Input(std::string(length, 'a')).StdoutTo("/dev/full"));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "tainor-cli: standard output: cannot write: No space left on device\n");
  }
}

// An interrupted or killed run leaves the former output as it was and nothing beside it,
// and ends by the signal it was given; also where the output is written in place (it has a
// second name), where the new text is gathered in the user's own folder.
TEST(Files, SignalsDuringOutputLeaveNothingBehind) {
  for (const bool inPlace : {false, true}) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
      SCOPED_TRACE(std::string(::strsignal(signal)) + (inPlace ? ", in place" : ""));
      TempFolder folder;
      const std::string target = folder.File("result.txt");
      const std::string cache = folder.File("cache");
      WriteFile(target, "former");
      std::vector<std::string> names = {"result.txt"};
      if (inPlace) {
        ASSERT_EQ(::link(target.c_str(), folder.File("second.txt").c_str()), 0);
        names = {"cache", "result.txt", "second.txt"};
      }
      int input[2];
      ASSERT_EQ(::pipe(input), 0);
      const pid_t child = ::fork();
      if (child == 0) {
        ::dup2(input[0], STDIN_FILENO);
        ::close(input[0]);
        ::close(input[1]);
        ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        ::execl(TAINOR_CLI_PATH, "tainor-cli", "encrypt", "--cipher", "caesar", "-o",
                target.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
      }
      ::close(input[0]);
      const std::string piece(1 << 16, 'a');
      ASSERT_EQ(::write(input[1], piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
      // Until the program holds its new text open, in the folder (named or not yet) or in
      // the user's own folder, and waits for more input with every thread asleep: a file
      // is made a moment before its signal handlers know it, and a signal in between (seen
      // on a loaded machine) would find it unknown.
      const std::string process = "/proc/" + std::to_string(child);
      const auto asleep = [&] {
        std::error_code ignored;
        bool any = false;
        for (const auto& task : std::filesystem::directory_iterator(process + "/task", ignored)) {
          const std::string stat = ReadAll((task.path() / "stat").string());
          const std::size_t name = stat.rfind(')');
          if (name == std::string::npos || stat.compare(name, 3, ") S") != 0) return false;
          any = true;
        }
        return any;
      };
      bool writing = false;
      for (int attempt = 0; attempt < 1000 && !writing; ++attempt) {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(process + "/fd", ignored)) {
          const std::string link = std::filesystem::read_symlink(entry, ignored).string();
          if (link.starts_with(folder.path() + "/") && link != target && !link.ends_with("/tainor"))
            writing = true;
        }
        writing = writing && asleep();
        if (!writing) ::usleep(10000);
      }
      ASSERT_TRUE(writing);
      ::kill(child, signal);
      int status = 0;
      ::waitpid(child, &status, 0);
      ::close(input[1]);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
      EXPECT_EQ(ReadAll(target), "former");
      EXPECT_EQ(folder.Names(), names);
      if (inPlace && signal != SIGKILL) {
        EXPECT_TRUE(std::filesystem::is_empty(cache + "/tainor"));
      }
    }
  }
}

// A run killed midway through writing its output in place (the output has a second name):
// the next run that reads the file or writes it finishes the write first and says so, and
// leaves nothing in the user's own folder.
TEST(Files, AWriteInPlaceKilledMidwayIsFinishedByTheNextRun) {
  for (const bool writing : {false, true}) {
    SCOPED_TRACE(writing ? "writing it" : "reading it");
    TempFolder folder;
    const std::string target = folder.File("result.txt"), cache = folder.File("cache");
    const std::string fresh(300000, 'n');
    WriteFile(target, std::string(200000, 'f'));
    WriteFile(folder.File("fresh.txt"), fresh);
    WriteFile(folder.File("x.txt"), "x");
    ASSERT_EQ(::link(target.c_str(), folder.File("second.txt").c_str()), 0);
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    const pid_t child = ::fork();
    if (child == 0) {
      textio::SetBeforeInPlaceStep([] {
        static int steps = 0;
        if (++steps == 10) ::raise(SIGKILL);  // past the journal, amid the file's pieces
      });
      const int null = ::open("/dev/null", O_WRONLY);
      ::_exit(RunCommand({"convert", "--from", "utf-8", folder.File("fresh.txt"), "-o", target},
                         null, null));
    }
    ::unsetenv("XDG_CACHE_HOME");
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    const std::string mixed = ReadAll(target);
    EXPECT_TRUE(mixed != fresh && mixed.find('n') == 0) << "not cut amid the file";

    std::vector<std::string> next = {"convert", folder.File("second.txt")};
    if (writing) next = {"convert", folder.File("x.txt"), "-o", folder.File("second.txt")};
    const Outcome outcome =
        RunProgram(next, RunSettings().Environment({"XDG_CACHE_HOME=" + cache}));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err,
              "tainor-cli: " + target +
                  ": an interrupted write was finished: the file holds the new text\n");
    EXPECT_TRUE(ReadAll(target) == (writing ? "x" : fresh));
    EXPECT_TRUE(std::filesystem::is_empty(cache + "/tainor"));
  }
}

// Root writing over a user's file leaves it that user's, with its rights, and another
// program's POSIX record lock keeps the companion off a file, as the window is kept off.
TEST(Files, OutputKeepsTheOwnerAndHonoursRecordLocks) {
  TempFolder folder;
  const std::string target = folder.File("result.txt");
  WriteFile(target, "former");
  if (::geteuid() == 0) {
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ASSERT_EQ(::chown(target.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0664), 0);
    const Outcome outcome = RunProgram(With(kCaesar, {"-o", target}), RunSettings().Input("abc"));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, nobody->pw_uid);
    EXPECT_EQ(status.st_gid, nobody->pw_gid);
    EXPECT_EQ(status.st_mode & 07777, 0664u);
    EXPECT_EQ(ReadAll(target), "def");
  }
  const std::string before = ReadAll(target);
  // A classic record lock: closing any other descriptor of the file here would drop it.
  const int fd = ::open(target.c_str(), O_RDWR);
  struct flock record {};
  record.l_type = F_WRLCK;
  record.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(fd, F_SETLK, &record), 0);
  const Outcome outcome = RunProgram(With(kCaesar, {"-o", target}), RunSettings().Input("xyz"));
  ::close(fd);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err,
            "tainor-cli: " + target + ": cannot create: the file is in use by another program\n");
  EXPECT_EQ(ReadAll(target), before);
}

}  // namespace
}  // namespace tainor::cli::test
