// Runs tainor-cli as a user would: arguments, bytes on standard input, an environment.
#pragma once

#include <string>
#include <vector>

namespace tainor::cli::test {

struct Outcome {
  int status = -1;  // the exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

struct RunSettings {
  std::string input;                      // standard input
  std::vector<std::string> environment;   // NAME=VALUE, added to a plain C locale
  std::string program = TAINOR_CLI_PATH;  // another copy of the program
  bool asNobody = false;                  // when run as root: drop to the user nobody
  std::string stdoutPath;                 // a file for standard output instead of a capture
  std::string shellPrefix;                // run through sh -c "<prefix> exec program ..."
  // Standard input a terminal (a pseudo-terminal without echo) on which `input` is typed,
  // "\x04" being Ctrl+D; a program still running 5 s later is killed (status -1).
  bool terminal = false;

  RunSettings& Input(std::string bytes) { return input = std::move(bytes), *this; }
  RunSettings& Environment(std::vector<std::string> e) { return environment = std::move(e), *this; }
  RunSettings& Program(std::string path) { return program = std::move(path), *this; }
  RunSettings& AsNobody() { return asNobody = true, *this; }
  RunSettings& StdoutTo(std::string path) { return stdoutPath = std::move(path), *this; }
  RunSettings& ShellPrefix(std::string prefix) { return shellPrefix = std::move(prefix), *this; }
  RunSettings& OnTerminal() { return terminal = true, *this; }
};

Outcome RunProgram(const std::vector<std::string>& args, const RunSettings& settings = {});

// A fresh temporary folder, removed with everything in it at destruction.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  std::vector<std::string> Names() const;

 private:
  std::string path_;
};

// Windows runs the program without a shell, a terminal, another user or the C library's
// locales, and its names hold no control characters: tests that need them skip there, saying so.
bool OnWindows();

std::string ReadAll(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace tainor::cli::test
