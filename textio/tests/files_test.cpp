// The reader and the safe writer on real files in temporary folders: files changed while
// read, replacement that keeps owner, group, rights, ACLs and attributes, the safe write in
// place, links, strays, and a power cut on a file system of its own.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "textio/files.h"

namespace tainor::textio {
namespace {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    char name[] = "/tmp/textio-test-XXXXXX";
    path_ = ::mkdtemp(name);
    ::chmod(path_.c_str(), 0755);
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  std::vector<std::string> Names(const std::string& sub = {}) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(sub.empty() ? path_ : File(sub)))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Outcome(const std::function<void()>& step) {
  try {
    step();
    return "ok";
  } catch (const std::exception& error) {
    return error.what();
  }
}

void Save(const std::string& path, const std::string& bytes) {
  SafeWriter writer(path);
  writer.Write(bytes);
  writer.Commit();
}

struct stat Status(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status;
}

struct Account {
  std::string name;
  uid_t pw_uid;
  gid_t pw_gid;
};

Account User(const char* name) {
  const passwd* user = ::getpwnam(name);
  if (user == nullptr) throw std::runtime_error(std::string("no user ") + name);
  return {user->pw_name, user->pw_uid, user->pw_gid};
}

// Runs the step in a child that has become the user (as setpriv --reuid --regid
// --clear-groups would make it), with a folder of its own for copies; gives its outcome.
std::string AsUser(const Account& user, const std::function<std::string()>& step) {
  int channel[2];
  if (::pipe(channel) != 0) return "<no pipe>";
  char cache[] = "/tmp/textio-test-cache-XXXXXX";
  if (::mkdtemp(cache) == nullptr || ::chown(cache, user.pw_uid, user.pw_gid) != 0)
    return "<no cache folder>";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    std::string result;
    if (::setgroups(0, nullptr) != 0 || ::setresgid(user.pw_gid, user.pw_gid, user.pw_gid) != 0 ||
        ::setresuid(user.pw_uid, user.pw_uid, user.pw_uid) != 0) {
      result = "<cannot become " + user.name + ">";
    } else {
      ::setenv("XDG_CACHE_HOME", cache, 1);
      try {
        result = step();
      } catch (const std::exception& error) {
        result = error.what();
      }
    }
    [[maybe_unused]] const ssize_t put = ::write(channel[1], result.data(), result.size());
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string result;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0) result.append(buffer, got);
  ::close(channel[0]);
  ::waitpid(child, nullptr, 0);
  // Every copy of a former text is dropped once its file is written.
  std::error_code ignored;
  if (fs::exists(std::string(cache) + "/tainor") && !fs::is_empty(std::string(cache) + "/tainor"))
    result += " <copies left>";
  fs::remove_all(cache, ignored);
  return result;
}

// Runs the step in a traced child that stops as system call `number` first returns a result
// that `stopHere` accepts (for openat, on a path that ends in `named`, when given), so that
// `meanwhile` happens at exactly that point of the step;
// gives the step's outcome, or kCannotTrace where the system lets no process trace another
// (a container's seccomp rules, a kernel before 5.3).
constexpr const char* kCannotTrace = "<cannot trace>";
std::string Interrupted(long number, const std::function<bool(long)>& stopHere,
                        const std::function<void()>& meanwhile, const std::function<void()>& step,
                        std::string_view named = {}) {
  int channel[2];
  if (::pipe(channel) != 0) return "<no pipe>";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(1);
    ::raise(SIGSTOP);
    const std::string result = Outcome(step);
    [[maybe_unused]] const ssize_t put = ::write(channel[1], result.data(), result.size());
    ::_exit(0);
  }
  ::close(channel[1]);
  int status = 0;
  bool traced =
      ::waitpid(child, &status, 0) == child && WIFSTOPPED(status) &&
      ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) == 0;
  bool stopped = false;
  std::uint64_t called = 0;
  int signal = 0;
  while (traced && ::ptrace(stopped ? PTRACE_CONT : PTRACE_SYSCALL, child, nullptr, signal) == 0 &&
         ::waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
    signal = WSTOPSIG(status) == (SIGTRAP | 0x80) ? 0 : WSTOPSIG(status);
    if (signal != 0) continue;
    __ptrace_syscall_info info{};
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0) {
      traced = false;
      break;
    }
    if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
      called = info.entry.nr;
      if (called == SYS_openat && !named.empty()) {
        char path[PATH_MAX] = {};
        const iovec local{path, sizeof path - 1};
        const iovec remote{reinterpret_cast<void*>(info.entry.args[1]), sizeof path - 1};
        ::process_vm_readv(child, &local, 1, &remote, 1, 0);
        if (!std::string_view(path).ends_with(named)) called = 0;
      }
    }
    if (info.op == PTRACE_SYSCALL_INFO_EXIT && called == static_cast<std::uint64_t>(number) &&
        stopHere(info.exit.rval)) {
      meanwhile();
      stopped = true;
    }
  }
  if (!traced) ::kill(child, SIGKILL);
  std::string result;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0) result.append(buffer, got);
  ::close(channel[0]);
  ::waitpid(child, nullptr, 0);
  if (!traced) return kCannotTrace;
  return stopped ? result : "<never stopped>";
}

std::string Attribute(const std::string& path, const char* name) {
  char value[4096];
  const ssize_t length = ::lgetxattr(path.c_str(), name, value, sizeof value);
  return length < 0 ? "<none>" : std::string(value, static_cast<std::size_t>(length));
}

// ---- reading

// A file that another program truncates, extends or rewrites while it is read is refused,
// never taken in part or mixed.
TEST(FileReader, RefusesAFileChangedWhileItIsRead) {
  TempFolder folder;
  const std::string path = folder.File("text.txt");
  struct Row {
    const char* name;
    std::function<void()> change;
  };
  const Row rows[] = {
      {"truncated", [&] { ::truncate(path.c_str(), 1000); }},
      {"extended", [&] { std::ofstream(path, std::ios::app) << "more"; }},
      {"rewritten at the same size",
       [&] {
         const int fd = ::open(path.c_str(), O_WRONLY);
         [[maybe_unused]] const ssize_t put = ::pwrite(fd, "X", 1, 70000);
         const timespec later[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 10, 0}};
         ::futimens(fd, later);
         ::close(fd);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteFile(path, std::string(100000, 'a'));
    FileReader reader(path);
    std::string buffer(65536, '\0');
    ASSERT_EQ(reader.Read(buffer.data(), buffer.size()), buffer.size());
    row.change();
    EXPECT_EQ(Outcome([&] {
                while (reader.Read(buffer.data(), buffer.size()) > 0) {
                }
              }),
              "Cannot read file \"" + path + "\". The file changed while it was read");
  }
  WriteFile(path, std::string(100000, 'a'));
  FileReader reader(path);
  std::string buffer(65536, '\0');
  std::size_t total = 0;
  while (const std::size_t n = reader.Read(buffer.data(), buffer.size())) total += n;
  EXPECT_EQ(total, 100000u);
}

// The kernel's files have a size of 0 (/proc) or of a page (/sys) whatever they hold: they
// are read to their end, as cat reads them, in pieces of any size.
TEST(FileReader, ReadsTheKernelsFilesToTheirEnd) {
  for (const char* path :
       {"/proc/version", "/proc/sys/kernel/ostype", "/sys/devices/system/cpu/online"}) {
    SCOPED_TRACE(path);
    if (!fs::exists(path)) continue;  // no /sys in some containers
    std::string text;
    FileReader reader(path);
    char piece[7];
    while (const std::size_t got = reader.Read(piece, sizeof piece)) text.append(piece, got);
    EXPECT_EQ(text, ReadFile(path));
    EXPECT_FALSE(text.empty());
  }
}

// ---- replacement

TEST(SafeWriter, WritesInPiecesAndLeavesNothingBeside) {
  TempFolder folder;
  const std::string target = folder.File("result.txt");
  WriteFile(target, "former");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  {
    SafeWriter writer(target);
    writer.Write("ne");
    writer.Write("w");
    EXPECT_EQ(ReadFile(target), "former");  // nothing shows before Commit
    writer.Commit();
  }
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_EQ(Status(target).st_mode & 07777, 0640u);
  {
    SafeWriter writer(target);
    writer.Write("dropped");
  }  // abandoned
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"result.txt"});
}

// Root writing over a user's file gives the new file that user's owner and group, its
// rights with the set-group bit, its ACL and its attributes.
TEST(SafeWriter, KeepsOwnerGroupRightsAclAndAttributes) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  if (std::system("command -v setfacl >/dev/null") != 0) GTEST_SKIP() << "needs setfacl (acl)";
  TempFolder folder;
  const std::string target = folder.File("shared.txt");
  WriteFile(target, "former");
  const Account nobody = User("nobody");
  const Account daemon = User("daemon");
  ASSERT_EQ(::chown(target.c_str(), nobody.pw_uid, daemon.pw_gid), 0);
  ASSERT_EQ(::chmod(target.c_str(), 02640), 0);
  ASSERT_EQ(std::system(("setfacl -m u:daemon:rw '" + target + "'").c_str()), 0);
  ASSERT_EQ(::setxattr(target.c_str(), "user.note", "kept", 4, 0), 0);
  const struct stat before = Status(target);
  const std::string acl = Attribute(target, "system.posix_acl_access");
  ASSERT_NE(acl, "<none>");

  Save(target, "new");

  const struct stat after = Status(target);
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_NE(after.st_ino, before.st_ino);  // replaced, not written over
  EXPECT_EQ(after.st_uid, nobody.pw_uid);
  EXPECT_EQ(after.st_gid, daemon.pw_gid);
  EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
  EXPECT_EQ(Attribute(target, "system.posix_acl_access"), acl);
  EXPECT_EQ(Attribute(target, "user.note"), "kept");
}

// A folder's default ACL reaches a new file, not the former one: a file without an ACL
// stays without one, so nobody the folder names gains access to it.
TEST(SafeWriter, GivesNoAclTheFormerFileLacked) {
  if (std::system("command -v setfacl >/dev/null") != 0) GTEST_SKIP() << "needs setfacl (acl)";
  TempFolder folder;
  if (std::system(("setfacl -d -m u:nobody:rw '" + folder.path() + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "the temporary folder's file system takes no ACLs";
  const std::string target = folder.File("private.txt");
  WriteFile(target, "former");
  ASSERT_EQ(std::system(("setfacl -b '" + target + "'").c_str()), 0);
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);

  Save(target, "new");

  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_EQ(Attribute(target, "system.posix_acl_access"), "<none>");
  EXPECT_EQ(Status(target).st_mode & 07777, 0640u);
}

// Where the identity cannot go to a new file, the file is written in place and keeps it
// all: another user's file in a shared folder (its owner cannot be given), a file with
// hard links, a file in a folder that takes no new file.
TEST(SafeWriter, WritesInPlaceWhereANewFileCouldNotBeTheFormerOne) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another user's files";
  const Account nobody = User("nobody");
  const Account daemon = User("daemon");
  struct Row {
    const char* name;
    std::function<void(TempFolder&, const std::string&)> setUp;
  };
  const Row rows[] = {
      {"another user's file, group-writable, in a shared folder",
       [&](TempFolder& folder, const std::string& target) {
         ::chmod(folder.path().c_str(), 01777);
         ::chown(target.c_str(), daemon.pw_uid, nobody.pw_gid);
         ::chmod(target.c_str(), 0664);
       }},
      {"a file with a second name",
       [&](TempFolder& folder, const std::string& target) {
         ::chown(folder.path().c_str(), nobody.pw_uid, nobody.pw_gid);
         ::chown(target.c_str(), nobody.pw_uid, nobody.pw_gid);
         ::link(target.c_str(), folder.File("second.txt").c_str());
       }},
      {"a folder that takes no new file",
       [&](TempFolder& folder, const std::string& target) {
         ::chown(target.c_str(), nobody.pw_uid, nobody.pw_gid);
         ::chmod(folder.path().c_str(), 0555);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder folder;
    const std::string target = folder.File("text.txt");
    WriteFile(target, std::string(9000, 'f'));
    row.setUp(folder, target);
    const struct stat before = Status(target);
    EXPECT_EQ(AsUser(nobody, [&] { return Outcome([&] { Save(target, "new text"); }); }), "ok");
    const struct stat after = Status(target);
    EXPECT_EQ(ReadFile(target), "new text");
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    if (before.st_nlink > 1) {
      EXPECT_EQ(ReadFile(folder.File("second.txt")), "new text");
    }
    ::chmod(folder.path().c_str(), 0755);
  }
}

// In place, a failure before the file is touched leaves it as it was; where no copy of its
// text can be kept, the write is refused with the reason.
TEST(SafeWriter, InPlaceNeverCostsTheFormerText) {
  TempFolder folder;
  const std::string target = folder.File("text.txt");
  const std::string former(9000, 'f');
  WriteFile(target, former);
  ASSERT_EQ(::link(target.c_str(), folder.File("second.txt").c_str()), 0);
  // Writing stops short: a file-size limit, in a child.
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100000, 100000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::setenv("XDG_CACHE_HOME", folder.File("cache").c_str(), 1);
    const std::string outcome = Outcome([&] { Save(target, std::string(1200000, 'n')); });
    ::_exit(outcome == "Stream write error \"" + target + "\". File too large" ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(ReadFile(target) == former);
  EXPECT_EQ(folder.Names("cache/tainor"), std::vector<std::string>{});

  // No folder of the user's own for the copy.
  WriteFile(folder.File("cache-is-a-file"), "");
  ::setenv("XDG_CACHE_HOME", folder.File("cache-is-a-file").c_str(), 1);
  EXPECT_EQ(Outcome([&] { Save(target, "new"); }),
            "Cannot create file \"" + target +
                "\". The file has other names (hard links), so the file must be written in place, "
                "and no copy of its text can be kept in \"" +
                folder.File("cache-is-a-file/tainor") + "\": Not a directory");
  ::unsetenv("XDG_CACHE_HOME");
  EXPECT_TRUE(ReadFile(target) == former);
}

// ---- links

// The link stays a link and its target is written, as the system resolves it: a relative
// link against its own folder even where that folder is reached through a link, chains,
// and a dangling link's target, which is created.
TEST(SafeWriter, WritesWhatLinksNameAndKeepsTheLinks) {
  TempFolder folder;
  fs::create_directories(folder.File("real/sub"));
  fs::create_directory_symlink("real/sub", folder.File("linked"));
  WriteFile(folder.File("real/target.txt"), "former");
  WriteFile(folder.File("target.txt"), "decoy");
  // linked/up.txt -> ../target.txt is real/target.txt, not ./target.txt
  fs::create_symlink("../target.txt", folder.File("real/sub/up.txt"));
  fs::create_symlink("linked/up.txt", folder.File("chain.txt"));
  fs::create_symlink("real/missing.txt", folder.File("dangling.txt"));
  fs::create_symlink("dangling.txt", folder.File("to-dangling.txt"));

  Save(folder.File("linked/up.txt"), "through the linked folder");
  EXPECT_EQ(ReadFile(folder.File("real/target.txt")), "through the linked folder");
  EXPECT_EQ(ReadFile(folder.File("target.txt")), "decoy");
  Save(folder.File("chain.txt"), "through a chain");
  EXPECT_EQ(ReadFile(folder.File("real/target.txt")), "through a chain");
  Save(folder.File("to-dangling.txt"), "created");
  EXPECT_EQ(ReadFile(folder.File("real/missing.txt")), "created");
  for (const char* link : {"real/sub/up.txt", "chain.txt", "dangling.txt", "to-dangling.txt"})
    EXPECT_TRUE(fs::is_symlink(folder.File(link))) << link;
  // Writing never replaces a device or a pipe that a link names (/dev/stdout).
  fs::create_symlink("/dev/null", folder.File("null.txt"));
  EXPECT_EQ(Outcome([&] { Save(folder.File("null.txt"), "x"); }),
            "Cannot create file \"" + folder.File("null.txt") + "\". Not a regular file");
  EXPECT_EQ(Outcome([&] {
              SafeWriter writer(folder.File("null.txt"), {.straightThrough = true});
              writer.Write("x");
              writer.Commit();
            }),
            "ok");
  EXPECT_TRUE(fs::is_symlink(folder.File("null.txt")));
}

// A file that its attributes keep from being written is refused with the attribute's name,
// not with a bare "Operation not permitted", and stays as it was.
TEST(SafeWriter, NamesTheAttributeThatForbidsTheWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to set file attributes";
  TempFolder folder;
  for (const auto& [attribute, reason] : std::vector<std::pair<std::string, std::string>>{
           {"+i", "The file is marked immutable (chattr +i)"},
           {"+a", "The file is marked append-only (chattr +a)"}}) {
    SCOPED_TRACE(attribute);
    const std::string target = folder.File("kept" + attribute + ".txt");
    WriteFile(target, "former");
    if (std::system(("chattr " + attribute + " " + target + " 2>/dev/null").c_str()) != 0)
      GTEST_SKIP() << "the temporary folder's file system takes no chattr " << attribute;
    EXPECT_EQ(Outcome([&] { Save(target, "new"); }),
              "Cannot create file \"" + target + "\". " + reason);
    EXPECT_EQ(ReadFile(target), "former");
    std::system(("chattr -" + attribute.substr(1) + " " + target).c_str());
  }
}

// ---- another user sharing the folder

// Another user's side of a race, in a forked child of that user: in the folder, `steer`
// runs again and again until the helper goes.
class AnotherUser {
 public:
  AnotherUser(uid_t uid, const std::string& folder, const std::function<void()>& setUp,
              const std::function<void()>& steer) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    child_ = ::fork();
    if (child_ == 0) {
      ::close(ready[0]);
      if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
          ::setresuid(uid, uid, uid) != 0 || ::chdir(folder.c_str()) != 0)
        ::_exit(1);
      ::umask(0);
      setUp();
      [[maybe_unused]] const ssize_t put = ::write(ready[1], "r", 1);
      for (;;) steer();
    }
    ::close(ready[1]);
    char byte;
    started_ = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
  }
  ~AnotherUser() {
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
  }
  bool started() const { return started_; }

 private:
  pid_t child_ = -1;
  bool started_ = false;
};

// In a sticky folder that all may write (/tmp), another user turns the name root saves into
// a link to a file of root's alone, by exchanging its own file with such a link, or by a
// link that comes and goes. The save goes to the file or fails; the file root alone may
// read never becomes another's nor wider, and where the kernel refuses links of others
// there (fs.protected_symlinks) its text stays too.
TEST(SafeWriter, AnotherUserCannotSteerASave) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to be two users";
  const bool protectedLinks = ReadFile("/proc/sys/fs/protected_symlinks") == "1\n";
  struct Case {
    const char* name;
    bool exchange;  // else a link that comes and goes
  };
  for (const Case& row : {Case{"exchanged with a link", true}, Case{"a link that blinks", false}}) {
    SCOPED_TRACE(row.name);
    TempFolder shared, roots;
    ::chmod(shared.path().c_str(), 01777);
    const std::string secret = roots.File("secret.txt");
    WriteFile(secret, "root's alone");
    ::chmod(secret.c_str(), 0600);
    AnotherUser other(
        2001, shared.path(),
        [&] {
          if (row.exchange) {
            [[maybe_unused]] const int made = ::symlink(secret.c_str(), "link");
          }
        },
        [&] {
          if (row.exchange) {
            if (::renameat2(AT_FDCWD, "out.txt", AT_FDCWD, "link", RENAME_EXCHANGE) != 0)
              ::close(::open("out.txt", O_WRONLY | O_CREAT | O_EXCL, 0666));
          } else {
            [[maybe_unused]] const int made = ::symlink(secret.c_str(), "out.txt");
            ::unlink("out.txt");
          }
        });
    ASSERT_TRUE(other.started());
    std::map<std::string, int> outcomes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    while (std::chrono::steady_clock::now() < deadline) {
      ++outcomes[Outcome([&] { Save(shared.File("out.txt"), "root's save"); })];
      // A file of root's under the name ends the other's game (the folder is sticky): the
      // next round starts afresh.
      struct stat named {};
      if (::lstat(shared.File("out.txt").c_str(), &named) == 0 && named.st_uid == 0)
        ::unlink(shared.File("out.txt").c_str());
    }
    std::string seen;
    for (const auto& [outcome, times] : outcomes)
      seen += outcome + " x" + std::to_string(times) + "\n";
    SCOPED_TRACE(seen);
    const struct stat status = Status(secret);
    EXPECT_EQ(status.st_uid, 0u);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    if (protectedLinks) {
      EXPECT_EQ(ReadFile(secret), "root's alone");
    }
  }
}

// The same moves at the worst moments, by a tracer: right after the file was found, and
// right before the new file takes its name. The save is refused and nothing is written.
TEST(SafeWriter, NamesChangedDuringASaveRefuseIt) {
  struct Case {
    const char* name;
    long call;
    std::function<bool(long)> stopHere;
    bool exchange;           // else a link where no file was
    bool linkFirst = false;  // the link under the name at first, the file beside it
  };
  auto opened = [](long result) { return result >= 0; };
  const std::vector<Case> cases = {
      {"exchanged with a link once opened", SYS_openat, opened, true},
      {"a link where no file was found", SYS_openat, [](long result) { return result == -ENOENT; },
       false},
      {"a link exchanged with a file once seen", SYS_openat,
       [](long result) { return result == -ELOOP; }, true, true},
      {"exchanged with a link before the rename", SYS_linkat, opened, true},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    TempFolder shared, roots;
    const std::string secret = roots.File("secret.txt");
    WriteFile(secret, "root's alone");
    ::chmod(secret.c_str(), 0600);
    const std::string out = shared.File("out.txt"), link = shared.File("link");
    if (row.exchange) {
      WriteFile(row.linkFirst ? link : out, "another's");
      fs::create_symlink(secret, row.linkFirst ? out : link);
    }
    const std::string outcome = Interrupted(
        row.call, row.stopHere,
        [&] {
          if (row.exchange) {
            ::renameat2(AT_FDCWD, out.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
          } else {
            fs::create_symlink(secret, out);
          }
        },
        [&] { Save(out, "root's save"); }, "out.txt");
    if (outcome == kCannotTrace) GTEST_SKIP() << "no process may trace another here";
    EXPECT_EQ(outcome, "Cannot create file \"" + out + "\". " + std::string(kReplaced));
    EXPECT_EQ(ReadFile(secret), "root's alone");
    EXPECT_EQ(Status(secret).st_mode & 07777, 0600u);
    EXPECT_EQ(roots.Names(), std::vector<std::string>{"secret.txt"});
    EXPECT_EQ(shared.Names(), row.exchange ? (std::vector<std::string>{"link", "out.txt"})
                                           : std::vector<std::string>{"out.txt"});
    if (row.exchange) {
      EXPECT_EQ(ReadFile(fs::is_symlink(out) ? link : out), "another's");
    }
  }
}

// A save stopped right after its new file got a name, long enough for the file to look
// stale, while another save into the same folder clears strays: the new file is locked
// from its making until it has the target's name, so both saves keep their texts.
TEST(SafeWriter, ASaveInProgressIsNoStray) {
  TempFolder folder;
  const std::string first = folder.File("first.txt"), second = folder.File("second.txt");
  const std::string outcome = Interrupted(
      SYS_linkat, [](long result) { return result == 0; },
      [&] {
        for (const std::string& name : folder.Names()) {
          const timespec old[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 60, 0}};
          ::utimensat(AT_FDCWD, folder.File(name).c_str(), old, 0);
        }
        Save(second, "second");
      },
      [&] { Save(first, "first"); });
  if (outcome == kCannotTrace) GTEST_SKIP() << "no process may trace another here";
  EXPECT_EQ(outcome, "ok");
  EXPECT_EQ(ReadFile(first), "first");
  EXPECT_EQ(ReadFile(second), "second");
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"first.txt", "second.txt"}));
}

// ---- strays

// A new file of ours that nobody holds locked is left by a crash: the next replacement in
// its folder removes it. One a live writer holds, another user's, and other names, stay.
TEST(SafeWriter, RemovesStraysOfCrashes) {
  TempFolder folder;
  const std::vector<std::string> strays = {".tainor-abcd1234", ".tcli-Ab12Cd"};
  const std::vector<std::string> kept = {".tainor-live0001", ".tainor-others01", ".tainor-short",
                                         "notes.txt"};
  for (const std::string& name : strays) WriteFile(folder.File(name), "half");
  for (const std::string& name : kept) WriteFile(folder.File(name), "keep");
  // Another user's file of our naming is that user's (root alone can make one here).
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(folder.File(kept[1]).c_str(), 2001, 2001), 0);
  }
  for (const std::string& name : {strays[0], strays[1], kept[0], kept[1]}) {
    const timespec old[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 60, 0}};
    ::utimensat(AT_FDCWD, folder.File(name).c_str(), old, 0);
  }
  const int live = ::open(folder.File(kept[0]).c_str(), O_RDONLY);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);
  // The lock is another open file's: taken in a child so that it counts as another's.
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::pause();
    ::_exit(0);
  }
  ::close(live);

  Save(folder.File("result.txt"), "new");
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  std::vector<std::string> left = {".tainor-live0001", ".tainor-others01", ".tainor-short",
                                   "notes.txt", "result.txt"};
  if (::geteuid() != 0) left.erase(left.begin() + 1);
  EXPECT_EQ(folder.Names(), left);

  // Writing in place, the new text gathered by a crashed write goes too; a copy of a former
  // text stays (it may be all that is left of it).
  TempFolder cache;
  fs::create_directory(cache.File("tainor"));
  for (const char* name : {"new-abcd1234", "former-abcd1234"}) {
    WriteFile(cache.File("tainor/") + name, "left");
    const timespec old[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 60, 0}};
    ::utimensat(AT_FDCWD, cache.File(std::string("tainor/") + name).c_str(), old, 0);
  }
  ASSERT_EQ(::link(folder.File("result.txt").c_str(), folder.File("second.txt").c_str()), 0);
  ::setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
  Save(folder.File("result.txt"), "in place");
  ::unsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(ReadFile(folder.File("second.txt")), "in place");
  EXPECT_EQ(cache.Names("tainor"), std::vector<std::string>{"former-abcd1234"});
}

// The cache folder may lie in a folder another user shares ($XDG_CACHE_HOME in /tmp): a
// link planted there, or a folder of that user's, is refused (nothing of ours goes into it,
// nothing of it is removed), and our own folder is made ours alone.
TEST(SafeWriter, TakesTheCacheFolderOnlyAsOurOwn) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another user's files";
  constexpr uid_t kOther = 2001;
  struct Case {
    const char* name;
    std::function<void(const std::string& cache, const std::string& elsewhere)> plant;
    std::string reason;  // empty: written
  };
  const std::vector<Case> cases = {
      {"a link to another folder",
       [](const std::string& cache, const std::string& elsewhere) {
         fs::create_directory_symlink(elsewhere, cache);
         ::lchown(cache.c_str(), kOther, kOther);
       },
       "The folder is a symbolic link"},
      {"another user's folder",
       [](const std::string& cache, const std::string&) {
         fs::create_directory(cache);
         ::chown(cache.c_str(), kOther, kOther);
       },
       "The folder belongs to another user"},
      {"a file", [](const std::string& cache, const std::string&) { WriteFile(cache, "x"); },
       "Not a directory"},
      {"our own, open to all",
       [](const std::string& cache, const std::string&) {
         fs::create_directory(cache);
         ::chmod(cache.c_str(), 0755);
       },
       ""},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    TempFolder shared, elsewhere, files;
    ::chmod(shared.path().c_str(), 01777);
    WriteFile(elsewhere.File("new-abcd1234"), "not a stray of ours");
    const timespec old[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 60, 0}};
    ::utimensat(AT_FDCWD, elsewhere.File("new-abcd1234").c_str(), old, 0);
    row.plant(shared.File("tainor"), elsewhere.path());
    WriteFile(files.File("a.txt"), "former");
    ASSERT_EQ(::link(files.File("a.txt").c_str(), files.File("b.txt").c_str()), 0);
    ::setenv("XDG_CACHE_HOME", shared.path().c_str(), 1);
    const std::string outcome = Outcome([&] { Save(files.File("a.txt"), "new"); });
    ::unsetenv("XDG_CACHE_HOME");
    if (row.reason.empty()) {
      EXPECT_EQ(outcome, "ok");
      EXPECT_EQ(Status(shared.File("tainor")).st_mode & 07777, 0700u);
    } else {
      EXPECT_EQ(outcome, "Cannot create file \"" + files.File("a.txt") +
                             "\". The file has other names (hard links), so the file must be "
                             "written in place, and no copy of its text can be kept in \"" +
                             shared.File("tainor") + "\": " + row.reason);
      EXPECT_EQ(ReadFile(files.File("b.txt")), "former");
    }
    EXPECT_EQ(elsewhere.Names(), std::vector<std::string>{"new-abcd1234"});
  }
}

// ---- a file system of its own

// An ext4 image mounted on a loop device, for the tests that cut its power or fill it.
class LoopMount {
 public:
  // ext2 has no way to reserve room ahead (fallocate), ext4 has. Options are those of
  // mount (errors=remount-ro, as Debian mounts its own file systems).
  explicit LoopMount(const char* type = "ext4", std::string options = {})
      : options_(std::move(options)) {
    if (::geteuid() != 0) {
      skip_ = "needs root to mount a file system";
      return;
    }
    if (std::system("command -v xfs_io mkfs.ext4 losetup >/dev/null") != 0) {
      skip_ = "needs xfs_io (xfsprogs), mkfs.ext4 (e2fsprogs) and losetup";
      return;
    }
    fs::create_directory(path());
    if (!Run("truncate -s 16M " + image() + " && mkfs." + type + " -q " + image())) {
      skip_ = std::string("cannot make an ") + type + " image";
    } else if (!Mount()) {
      skip_ = "cannot mount a loop device here";
    }
  }
  ~LoopMount() {
    if (mounted_) Run("umount " + path());
  }
  const std::string& skip() const { return skip_; }
  std::string path() const { return folder_.File("mnt"); }
  bool Mount() {
    const std::string options = options_.empty() ? "loop" : "loop," + options_;
    return mounted_ = Run("mount -o " + options + " " + image() + " " + path());
  }
  // An error of the file system as the kernel finds one (a bad block, a broken journal),
  // which with errors=remount-ro makes it read-only at once: what has not reached the disk
  // by then is lost.
  bool FailAsOnABadDisk() {
    FILE* source = ::popen(("findmnt -n -o SOURCE " + path()).c_str(), "r");
    char device[PATH_MAX] = {};
    const bool found = source && ::fgets(device, sizeof device, source);
    if (source) ::pclose(source);
    if (!found) return false;
    std::string name = fs::path(std::string(device)).filename();
    while (!name.empty() && name.back() == '\n') name.pop_back();
    std::ofstream trigger("/sys/fs/ext4/" + name + "/trigger_fs_error");
    trigger << "test";
    trigger.close();
    return static_cast<bool>(trigger);
  }
  bool Unmount() { return !(mounted_ = !Run("umount " + path())); }
  // Cuts it off as a power cut would, the journal not flushed, and mounts it again.
  bool CutAndMountAgain() {
    const bool cut = Run("xfs_io -x -c shutdown " + path());
    mounted_ = !Run("umount " + path());
    return cut && !mounted_ && Mount();
  }
  static bool Run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
  }

 private:
  std::string image() const { return folder_.File("disk.img"); }
  TempFolder folder_;
  std::string options_;
  std::string skip_;
  bool mounted_ = false;
};

// Cut off right after Commit returned: mounted again, it has the new text, for a replaced
// file, for a new one, and for a new one in a drop folder that its writer may write and
// enter but not read (so that the folder itself cannot be opened to be flushed).
TEST(SafeWriter, ACommittedTextSurvivesAPowerCut) {
  LoopMount disk;
  if (!disk.skip().empty()) GTEST_SKIP() << disk.skip();
  WriteFile(disk.path() + "/former.txt", "former");
  const std::string drop = disk.path() + "/drop";
  ASSERT_EQ(::mkdir(drop.c_str(), 0), 0);
  ASSERT_EQ(::chmod(drop.c_str(), 01733), 0);
  ::sync();
  Save(disk.path() + "/former.txt", "new");
  Save(disk.path() + "/fresh.txt", "fresh");
  EXPECT_EQ(AsUser(User("nobody"),
                   [&] {
                     Save(drop + "/dropped.txt", "dropped");
                     return std::string("ok");
                   }),
            "ok");
  if (!disk.CutAndMountAgain()) GTEST_SKIP() << "the file system cannot be shut down here";
  EXPECT_EQ(ReadFile(disk.path() + "/former.txt"), "new");
  EXPECT_EQ(ReadFile(disk.path() + "/fresh.txt"), "fresh");
  EXPECT_EQ(ReadFile(drop + "/dropped.txt"), "dropped");
}

// A file system that fails at the last step of a save, before the flush, is made read-only
// by the kernel, and what has not reached the disk is lost: the flush then says "Read-only
// file system", and the save fails with that reason (it never says done), whether the
// renamed new file or the text written in place was to be flushed.
TEST(SafeWriter, AFlushOnAFailedFileSystemFailsTheSave) {
  struct Row {
    const char* name;
    long call;  // the last step before the flush
    bool hardLinked;
  };
  for (const Row& row : {Row{"replaced, after the rename", SYS_renameat, false},
                         Row{"written in place, cut to its size", SYS_ftruncate, true}}) {
    SCOPED_TRACE(row.name);
    LoopMount disk("ext4", "errors=remount-ro");
    if (!disk.skip().empty()) GTEST_SKIP() << disk.skip();
    TempFolder cache;
    ::setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
    const std::string target = disk.path() + "/text.txt";
    WriteFile(target, "the former text");
    if (row.hardLinked) {
      ASSERT_EQ(::link(target.c_str(), (disk.path() + "/b.txt").c_str()), 0);
    }
    ::sync();
    bool failed = false;
    const std::string outcome = Interrupted(
        row.call, [](long result) { return result == 0; },
        [&] { failed = disk.FailAsOnABadDisk(); }, [&] { Save(target, "new"); });
    ::unsetenv("XDG_CACHE_HOME");
    if (outcome == kCannotTrace) GTEST_SKIP() << "no process may trace another here";
    if (!failed) GTEST_SKIP() << "this kernel cannot be made to find an ext4 error";
    EXPECT_NE(outcome.find("Read-only file system"), std::string::npos) << outcome;
  }
}

// Written in place on a full disk, the room for the new text is found missing before the
// file is touched: the former text stays whole, and no copy is left.
TEST(SafeWriter, InPlaceOnAFullDiskKeepsTheFormerText) {
  LoopMount disk;
  if (!disk.skip().empty()) GTEST_SKIP() << disk.skip();
  TempFolder cache;
  ::setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
  const std::string target = disk.path() + "/text.txt";
  const std::string former(9000, 'f');
  WriteFile(target, former);
  ASSERT_EQ(::link(target.c_str(), (disk.path() + "/second.txt").c_str()), 0);
  LoopMount::Run("dd if=/dev/zero of=" + disk.path() + "/filler bs=64k");
  EXPECT_EQ(Outcome([&] { Save(target, std::string(1200000, 'n')); }),
            "Stream write error \"" + target + "\". No space left on device");
  ::unsetenv("XDG_CACHE_HOME");
  const std::string now = ReadFile(target);
  EXPECT_TRUE(now == former) << now.size() << " bytes, " << former.size() << " before";
  EXPECT_EQ(cache.Names("tainor"), std::vector<std::string>{});
}

// Where no room can be reserved ahead (ext2 here, exFAT through FUSE as Linux reads many
// USB sticks), the free room is checked before the first byte: a text that does not fit is
// refused with the file untouched. A disk filled by another program after that check fails
// the write midway: the former text is put back from its copy. Either way the file holds
// its former text, and nothing is left in the cache.
TEST(SafeWriter, InPlaceWithoutReservedRoomChecksTheRoom) {
  for (const bool filledAfterTheCheck : {false, true}) {
    SCOPED_TRACE(filledAfterTheCheck ? "filled after the check" : "full before");
    LoopMount disk("ext2");
    if (!disk.skip().empty()) GTEST_SKIP() << disk.skip();
    TempFolder cache;
    ::setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
    const std::string target = disk.path() + "/text.txt";
    const std::string former(9000, 'f');
    WriteFile(target, former);
    ASSERT_EQ(::link(target.c_str(), (disk.path() + "/second.txt").c_str()), 0);
    auto fill = [&] { LoopMount::Run("dd if=/dev/zero of=" + disk.path() + "/filler bs=64k"); };
    auto save = [&] { Save(target, std::string(1200000, 'n')); };
    std::string outcome;
    if (filledAfterTheCheck) {
      outcome = Interrupted(
          SYS_fstatfs, [](long result) { return result == 0; }, fill, save);
      if (outcome == kCannotTrace) GTEST_SKIP() << "no process may trace another here";
    } else {
      fill();
      outcome = Outcome(save);
    }
    ::unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(outcome, "Stream write error \"" + target + "\". No space left on device");
    EXPECT_TRUE(ReadFile(target) == former) << ReadFile(target).size() << " bytes";
    EXPECT_EQ(cache.Names("tainor"), std::vector<std::string>{});
  }
}

// ---- kills during a write in place

int g_stepsLeft = 0;

// Saves the text in a child that is killed (SIGKILL) before the given step of the write in
// place; true when it was killed, false when it got past its last step.
bool SaveKilledAt(const std::string& target, const std::string& text, int step) {
  const pid_t child = ::fork();
  if (child == 0) {
    g_stepsLeft = step;
    SetBeforeInPlaceStep([] {
      if (g_stepsLeft-- == 0) ::raise(SIGKILL);
    });
    Save(target, text);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) ? WTERMSIG(status) == SIGKILL : WEXITSTATUS(status) == 0);
  return WIFSIGNALED(status);
}

// A write in place over a hard-linked file, killed (SIGKILL, as the OOM killer would) at each
// of its steps in turn, then the next run, which opens the file, saves it, or is the window
// at start: the file holds the former text or the new one whole (the new one wherever the
// file may have been touched, and then the run says so), and the cache is empty.
TEST(SafeWriter, AWriteInPlaceKilledAtAnyStepIsFinishedByTheNextRun) {
  TempFolder folder, cache;
  ::setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
  const std::string target = folder.File("text.txt"), second = folder.File("second.txt");
  struct Texts {
    std::string former, fresh;
  };
  // Several pieces each, longer and shorter than the former text.
  const Texts rows[] = {{std::string(150000, 'f'), std::string(330000, 'n')},
                        {std::string(330000, 'f'), std::string(150000, 'n')}};
  enum class NextRun { Opens, Saves, Starts };
  int killed = 0, recovered = 0;
  for (const Texts& row : rows) {
    bool touched = false;  // the journal was there at an earlier kill
    for (int step = 0;; ++step) {
      SCOPED_TRACE("killed before step " + std::to_string(step));
      WriteFile(target, row.former);
      fs::remove(second);
      ASSERT_EQ(::link(target.c_str(), second.c_str()), 0);
      if (!SaveKilledAt(target, row.fresh, step)) {  // past the last step: done whole
        EXPECT_TRUE(ReadFile(second) == row.fresh);
        break;
      }
      ++killed;
      const std::vector<std::string> left = cache.Names("tainor");
      const bool journaled = std::any_of(left.begin(), left.end(), [](const std::string& name) {
        return name.ends_with(".journal");
      });
      touched = touched || journaled;
      std::vector<Recovery> done;
      switch (static_cast<NextRun>(step % 3)) {
        case NextRun::Opens:
          done = FileReader(second).recovered();
          break;
        case NextRun::Saves: {
          SafeWriter writer(target);
          done = writer.recovered();
          break;  // abandoned: the file as the recovery left it
        }
        case NextRun::Starts:
          done = RecoverInterruptedWrites();
          break;
      }
      const std::string now = ReadFile(second);
      EXPECT_TRUE(now == (touched ? row.fresh : row.former)) << now.size() << " bytes";
      ASSERT_EQ(done.size(), journaled ? 1u : 0u);
      if (journaled) {
        ++recovered;
        EXPECT_EQ(done[0].outcome, Recovery::Outcome::New);
        EXPECT_EQ(done[0].path, target);
      }
      EXPECT_EQ(cache.Names("tainor"), std::vector<std::string>{});
    }
  }
  ::unsetenv("XDG_CACHE_HOME");
  EXPECT_GT(killed, 20);
  EXPECT_GT(recovered, 10);
}

// Killed amid the file's pieces, then the window at start: a file written since by another
// program, or replaced, is left as it is; one that cannot be reached keeps the journal and
// the texts until it can.
TEST(SafeWriter, AnInterruptedWriteOfAFileChangedSinceIsLeftAsItIs) {
  TempFolder folder, cache;
  ::setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
  const std::string target = folder.File("sub/text.txt");
  const std::string fresh(330000, 'n');
  struct Row {
    const char* name;
    std::function<void()> meanwhile;
    Recovery::Outcome outcome;
    std::string after;  // the file's text afterwards
  };
  const Row rows[] = {
      {"written since", [&] { WriteFile(target, "other"); }, Recovery::Outcome::Changed, "other"},
      {"replaced since",
       [&] {
         WriteFile(folder.File("sub/other.txt"), "other");
         fs::rename(folder.File("sub/other.txt"), target);
       },
       Recovery::Outcome::Changed, "other"},
      {"out of reach, then back",
       [&] {
         fs::rename(folder.File("sub"), folder.File("away"));
         const std::vector<Recovery> kept = RecoverInterruptedWrites();
         ASSERT_EQ(kept.size(), 1u);
         EXPECT_EQ(kept[0].outcome, Recovery::Outcome::Kept);
         EXPECT_EQ(kept[0].reason, "No such file or directory");
         EXPECT_TRUE(ReadFile(kept[0].fresh) == fresh);
         EXPECT_EQ(cache.Names("tainor").size(), 3u);
         fs::rename(folder.File("away"), folder.File("sub"));
       },
       Recovery::Outcome::New, fresh},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::create_directory(folder.File("sub"));
    WriteFile(target, std::string(150000, 'f'));
    ASSERT_EQ(::link(target.c_str(), folder.File("second.txt").c_str()), 0);
    ASSERT_TRUE(SaveKilledAt(target, fresh, 10));  // past the journal, amid the pieces
    row.meanwhile();
    const std::vector<Recovery> done = RecoverInterruptedWrites();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].outcome, row.outcome);
    EXPECT_EQ(done[0].path, target);
    EXPECT_TRUE(ReadFile(target) == row.after);
    EXPECT_EQ(cache.Names("tainor"), std::vector<std::string>{});
    fs::remove_all(folder.File("sub"));
    fs::remove(folder.File("second.txt"));
  }
  ::unsetenv("XDG_CACHE_HOME");
}

// Killed amid the pieces of a write in place over another user's file, whose name that user
// then makes a link to a file of root's on another device with the same inode number and
// the former text: the window at start writes nothing through the link and keeps the
// journal, which the next opening of the file's other name finishes.
TEST(SafeWriter, AnInterruptedWriteTakesNoLinkPutOnItsPath) {
  LoopMount mine, other;  // fresh file systems: their first files have the same inode number
  if (!mine.skip().empty()) GTEST_SKIP() << mine.skip();
  const std::string target = mine.path() + "/text.txt", victim = other.path() + "/root.txt";
  const std::string former(150000, 'f'), fresh(330000, 'n');
  WriteFile(target, former);
  WriteFile(victim, former);
  if (Status(target).st_ino != Status(victim).st_ino)
    GTEST_SKIP() << "the two file systems gave their first files different inode numbers";
  ASSERT_EQ(::link(target.c_str(), (mine.path() + "/second.txt").c_str()), 0);
  ASSERT_EQ(::chown(mine.path().c_str(), 2001, 2001), 0);
  ASSERT_EQ(::chown(target.c_str(), 2001, 2001), 0);
  TempFolder cache;
  ::setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
  ASSERT_TRUE(SaveKilledAt(target, fresh, 10));  // past the journal, amid the pieces
  EXPECT_EQ(AsUser({"other", 2001, 2001},
                   [&] {
                     return ::unlink(target.c_str()) == 0 &&
                                    ::symlink(victim.c_str(), target.c_str()) == 0
                                ? "ok"
                                : "<not replaced>";
                   }),
            "ok");
  const std::vector<Recovery> kept = RecoverInterruptedWrites();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].outcome, Recovery::Outcome::Kept);
  EXPECT_EQ(kept[0].reason, kReplaced);
  EXPECT_TRUE(ReadFile(victim) == former);
  const std::vector<Recovery> done = FileReader(mine.path() + "/second.txt").recovered();
  ::unsetenv("XDG_CACHE_HOME");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].outcome, Recovery::Outcome::New);
  EXPECT_TRUE(ReadFile(mine.path() + "/second.txt") == fresh);
  EXPECT_TRUE(ReadFile(victim) == former);
  EXPECT_EQ(cache.Names("tainor"), std::vector<std::string>{});
}

// Killed amid the pieces, then both names of the file removed and a new file made, which the
// file system gives the freed inode number: opening it finishes nothing there, whether it
// is empty or holds the former text again (a copy put back).
TEST(SafeWriter, AnInterruptedWriteIsNotFinishedInANewFileOfTheSameInode) {
  const std::string former(150000, 'f'), fresh(330000, 'n');
  for (const std::string& made : {std::string(), former}) {
    SCOPED_TRACE(made.empty() ? "empty" : "the former text");
    LoopMount disk;  // ext4 gives a freed inode number to the next file
    if (!disk.skip().empty()) GTEST_SKIP() << disk.skip();
    TempFolder cache;
    ::setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
    const std::string target = disk.path() + "/text.txt", second = disk.path() + "/second.txt";
    WriteFile(target, former);
    ASSERT_EQ(::link(target.c_str(), second.c_str()), 0);
    const ino_t inode = Status(target).st_ino;
    ASSERT_TRUE(SaveKilledAt(target, fresh, 10));  // past the journal, amid the pieces
    fs::remove(target);
    fs::remove(second);
    const std::string other = disk.path() + "/other.txt";
    WriteFile(other, made);
    if (Status(other).st_ino != inode) GTEST_SKIP() << "the file system gave another inode";
    const std::vector<Recovery> done = FileReader(other).recovered();
    ::unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(done.size(), 0u);
    EXPECT_TRUE(ReadFile(other) == made) << ReadFile(other).size() << " bytes";
  }
}

// Killed amid the pieces, then the file system mounted again on another loop device (as a
// stick plugged in anew may come back under another device number): the next opening of
// the file finishes the write, found by its inode and birth time.
TEST(SafeWriter, AnInterruptedWriteIsFinishedUnderAnotherDeviceNumber) {
  LoopMount disk;
  if (!disk.skip().empty()) GTEST_SKIP() << disk.skip();
  TempFolder cache;
  ::setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
  const std::string target = disk.path() + "/text.txt", second = disk.path() + "/second.txt";
  const std::string fresh(330000, 'n');
  WriteFile(target, std::string(150000, 'f'));
  ASSERT_EQ(::link(target.c_str(), second.c_str()), 0);
  ASSERT_TRUE(SaveKilledAt(target, fresh, 10));  // past the journal, amid the pieces
  const dev_t before = Status(second).st_dev;
  ASSERT_TRUE(disk.Unmount());
  LoopMount other;  // takes the loop device the first one had
  ASSERT_TRUE(disk.Mount());
  if (Status(second).st_dev == before) GTEST_SKIP() << "mounted on the same device again";
  const std::vector<Recovery> done = FileReader(second).recovered();
  ::unsetenv("XDG_CACHE_HOME");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].outcome, Recovery::Outcome::New);
  EXPECT_TRUE(ReadFile(second) == fresh) << ReadFile(second).size() << " bytes";
  EXPECT_EQ(cache.Names("tainor"), std::vector<std::string>{});
}

}  // namespace
}  // namespace tainor::textio
