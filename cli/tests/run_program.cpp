/*
 * Launches the tested program in a child process and gathers its exit status and output, with file
 * helpers and a self-deleting folder that tests also use directly. A run writes its input into a
 * folder of its own, prepares arguments and environment, forks, points descriptors 0 to 2 at files
 * or a pseudo-terminal, waits, then reads the captures back. With files instead of pipes, a child
 * that prints much cannot stall while the parent only waits. Setup failures seen in the parent
 * throw; those in the child end it with 126 or 127.
 */
#include "run_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tainor::cli::test {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

TempFolder::TempFolder() {
  std::string name = std::filesystem::temp_directory_path().string() + "/tainor-cli-test-XXXXXX";
  // mkdtemp replaces the X's inside `name` itself, so the path is taken only afterwards.
  if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = name;
  ::chmod(path_.c_str(), 0755);  // the user nobody reaches a copy of the program here
}

TempFolder::~TempFolder() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempFolder::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified; sorting lets tests compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

bool OnWindows() { return false; }

Outcome RunProgram(const std::vector<std::string>& args, const RunSettings& settings) {
  TempFolder io;
  const std::string in = io.File("in"), out = io.File("out"), err = io.File("err");
  WriteFile(in, settings.input);
  std::vector<std::string> argv;
  // `exec` puts the program in the shell's place: limits set by the prefix still hold, and the
  // status waited for is the program's own.
  if (settings.shellPrefix.empty()) {
    argv.push_back(settings.program);
    argv.insert(argv.end(), args.begin(), args.end());
  } else {
    // The arguments reach the program as the shell's own positional parameters.
    argv = {"/bin/sh", "-c", settings.shellPrefix + " exec \"$0\" \"$@\"", settings.program};
    argv.insert(argv.end(), args.begin(), args.end());
  }
  // A plain environment; a setting of the test replaces the variable of the same name.
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "LANG=C"};
  for (const std::string& setting : settings.environment) {
    // The '=' stays in the name, so "LANG=ru" removes "LANG=C" but would spare "LANGUAGE=...".
    const std::string name = setting.substr(0, setting.find('=') + 1);
    std::erase_if(environment, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    environment.push_back(setting);
  }

  // These pointers lead into the strings above, which must not change or move before execve.
  std::vector<char*> argvp, envp;
  for (auto& a : argv) argvp.push_back(a.data());
  argvp.push_back(nullptr);
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string stdoutPath = settings.stdoutPath.empty() ? out : settings.stdoutPath;

  // A terminal: its line discipline makes lines of what is typed, and Ctrl+D an end.
  int terminal = -1, terminalSide = -1;
  std::string terminalName;
  if (settings.terminal) {
    terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    terminalName = ::ptsname(terminal);
    const int slave = ::open(terminalName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios modes{};
    if (slave < 0 || ::tcgetattr(slave, &modes) != 0) throw std::runtime_error("no terminal");
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(slave, TCSANOW, &modes);
    terminalSide = slave;  // held open, so that nothing typed is lost before the child opens it
  }

  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    if (settings.terminal) ::setsid();  // the terminal becomes the child's own
    // After setsid the child has no controlling terminal; on Linux, opening this one without
    // O_NOCTTY makes it that.
    const int i =
        settings.terminal ? ::open(terminalName.c_str(), O_RDWR) : ::open(in.c_str(), O_RDONLY);
    const int o = ::open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (i < 0 || o < 0 || e < 0) ::_exit(126);
    ::dup2(i, 0), ::dup2(o, 1), ::dup2(e, 2);
    // The files are already open, so their descriptors outlive the drop. The group goes first,
    // since after setuid the right to change it is gone.
    if (settings.asNobody && ::geteuid() == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(126);
    }
    ::execve(argvp[0], argvp.data(), envp.data());
    ::_exit(127);
  }
  int status = 0;
  if (settings.terminal) {
    if (::write(terminal, settings.input.data(), settings.input.size()) !=
        static_cast<ssize_t>(settings.input.size())) {
      throw std::runtime_error("cannot type on the terminal");
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // WNOHANG returns 0 while the child runs, so this polls every 10 ms until it ends or the
    // deadline passes.
    while (::waitpid(child, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(child, SIGKILL);
        // The killed child is still reaped, which fills `status` with the signal and so yields -1
        // below.
        while (::waitpid(child, &status, 0) < 0) {
        }
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::close(terminal);
    ::close(terminalSide);
  } else {
    // A signal can interrupt the wait, hence the retry.
    while (::waitpid(child, &status, 0) < 0) {
    }
  }
  Outcome outcome;
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (settings.stdoutPath.empty()) outcome.out = ReadAll(out);
  outcome.err = ReadAll(err);
  return outcome;
}

}  // namespace tainor::cli::test
