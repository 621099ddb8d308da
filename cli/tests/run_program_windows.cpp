// RunProgram on Windows: the program started by CreateProcessW with its standard handles on
// files, in the test's own environment with the settings' variables over it.
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "run_program.h"

namespace tainor::cli::test {

namespace {

namespace fs = std::filesystem;

// Going through std::u8string makes the path decode the bytes as UTF-8; a plain std::string would
// be read in the active code page and spoil non-ASCII names.
fs::path PathOf(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::wstring Wide(const std::string& utf8) { return PathOf(utf8).wstring(); }

// One argument as CommandLineToArgvW reads it back: quoted, backslashes before a quote doubled.
std::wstring Quote(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are held back until the next character shows their meaning: before a quote they
    // are doubled and one more escapes the quote, elsewhere they stay as they are. So a\"b, with
    // one backslash, gets three before its quote, while a\b is unchanged.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

HANDLE Inheritable(const std::string& path, DWORD access, DWORD creation) {
  // TRUE is bInheritHandle: without it the child could not use the handle as a standard stream.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return ::CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       creation, 0, nullptr);
}

}  // namespace

// Binary mode keeps CR LF as written. A file that cannot be opened gives an empty string, the same
// as an empty file.
std::string ReadAll(const std::string& path) {
  std::ifstream file(PathOf(path), std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(PathOf(path), std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

TempFolder::TempFolder() {
  static int count = 0;
  // The process id separates test processes running at once, and the counter separates folders
  // within one process.
  const fs::path path =
      fs::temp_directory_path() / ("tainor-cli-test-" + std::to_string(::GetCurrentProcessId()) +
                                   "-" + std::to_string(++count));
  fs::create_directories(path);
  path_ = Utf8(path);
}

TempFolder::~TempFolder() {
  // With an error code remove_all reports failure without throwing, which a destructor must not
  // do.
  std::error_code ignored;
  fs::remove_all(PathOf(path_), ignored);
}

std::vector<std::string> TempFolder::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(PathOf(path_)))
    names.push_back(Utf8(entry.path().filename()));
  // Directory iteration has no specified order, so sorting makes the result comparable.
  std::sort(names.begin(), names.end());
  return names;
}

bool OnWindows() { return true; }

Outcome RunProgram(const std::vector<std::string>& args, const RunSettings& settings) {
  if (!settings.shellPrefix.empty() || settings.asNobody || settings.terminal)
    throw std::runtime_error("no shell, no other user and no terminal here");
  // Removed with its files on every exit from this function, so the outputs are read into the
  // outcome before returning.
  TempFolder io;
  const std::string in = io.File("in"), out = io.File("out"), err = io.File("err");
  WriteFile(in, settings.input);
  const std::string stdoutPath = settings.stdoutPath.empty() ? out : settings.stdoutPath;

  std::wstring command = Quote(Wide(settings.program));
  for (const std::string& arg : args) command += L" " + Quote(Wide(arg));
  // The test's environment (PATH finds the C++ library's DLLs), LANG=C and the settings over it.
  std::vector<std::wstring> environment;
  wchar_t* block = ::GetEnvironmentStringsW();
  for (const wchar_t* at = block; *at != L'\0'; at += std::wcslen(at) + 1)
    environment.push_back(at);
  ::FreeEnvironmentStringsW(block);
  std::vector<std::string> settings_ = {"LANG=C"};
  settings_.insert(settings_.end(), settings.environment.begin(), settings.environment.end());
  for (const std::string& setting : settings_) {
    const std::wstring wide = Wide(setting);
    // The name keeps its "=", so that PATH= does not also match PATHEXT=.
    const std::wstring name = wide.substr(0, wide.find(L'=') + 1);
    // Names compare without case, as Windows treats them: PATH= replaces an inherited Path=.
    // Because each setting first erases its equals, a later one wins, and the caller's LANG
    // replaces LANG=C.
    std::erase_if(environment, [&](const std::wstring& e) {
      return ::CompareStringOrdinal(e.c_str(), static_cast<int>(std::min(e.size(), name.size())),
                                    name.c_str(), static_cast<int>(name.size()),
                                    TRUE) == CSTR_EQUAL;
    });
    environment.push_back(wide);
  }
  std::wstring environmentBlock;
  for (const std::wstring& e : environment) environmentBlock += e + L'\0';
  // Each entry ends in a null and one more null ends the block: A=1\0B=2\0\0.
  environmentBlock += L'\0';

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = Inheritable(in, GENERIC_READ, OPEN_EXISTING);
  startup.hStdOutput = Inheritable(stdoutPath, GENERIC_WRITE, CREATE_ALWAYS);
  startup.hStdError = Inheritable(err, GENERIC_WRITE, CREATE_ALWAYS);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, hence the mutable buffer.
  const bool started =
      ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                       environmentBlock.data(), nullptr, &startup, &process);
  // The child holds its own inherited copies; these are closed whether or not it started, before
  // the throw below.
  for (const HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
    ::CloseHandle(h);
  if (!started) throw std::runtime_error("cannot start " + settings.program);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  Outcome outcome;
  // 0xC0000005, an access violation, gives -1; an exit code of 3 stays 3.
  outcome.status = code >= 0xC0000000 ? -1 : static_cast<int>(code);  // an exception ended it
  // With a caller's stdoutPath the output stays in that file and outcome.out is left unset.
  if (settings.stdoutPath.empty()) outcome.out = ReadAll(out);
  outcome.err = ReadAll(err);
  return outcome;
}

}  // namespace tainor::cli::test
