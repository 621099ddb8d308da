// Files of the command-line program: inputs opened before anything is written, standard
// output written with every byte checked, and an output file replaced the safe way.
#pragma once

#include <string>
#include <string_view>

#include "pipeline.h"

namespace tainor::cli {

// An input file, open for reading ("-" is standard input). Throws Error
// "Cannot open file "<path>". <reason>".
class InputFile {
 public:
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  Input AsInput();

 private:
  std::string name_;
  int fd_ = -1;
  bool owned_ = false;
};

// Writes all bytes to a descriptor, or throws Error "Stream write error "<name>". <reason>".
void WriteAll(int fd, std::string_view bytes, const std::string& name);

// The output file: the text goes into a new file beside it (a short unique name in the same
// folder), which replaces the former file only when every byte is written and flushed. Any
// failure, or destruction without Commit, removes the new file and leaves the former file,
// or no file, as it was. A former file keeps its permissions; it must be a regular file,
// writable, and not locked by another program (the window locks what it reads and writes).
class OutputFile {
 public:
  // Throws Error "Cannot create file "<path>". <reason>".
  explicit OutputFile(std::string path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(std::string_view bytes);
  void Commit();

 private:
  [[noreturn]] void Fail(const std::string& message);

  std::string path_;
  std::string temporary_;
  int fd_ = -1;
  int formerFd_ = -1;  // holds the lock on the former file until the rename
};

// The system's text for an error number.
std::string SystemText(int error);

}  // namespace tainor::cli
