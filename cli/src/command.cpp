#include "command.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include "crack.h"
#include "pipeline.h"
#include "textio/files.h"
#include "usage.h"

namespace tainor::cli {

namespace {

class UsageError : public Error {
 public:
  using Error::Error;
};

enum class Command { Encrypt, Decrypt, Crack };

struct CommandLine {
  Command command = Command::Encrypt;
  std::optional<CipherKind> cipher;
  std::optional<std::string> key;
  InputEncoding from = InputEncoding::Auto;
  OutputEncoding to = OutputEncoding::Utf8;
  bool crlf = false;
  bool bom = false;
  std::optional<std::string> output;
  std::size_t top = 5;
  std::vector<std::string> files;
};

// The command-line argument as 16-bit text; a byte that is not UTF-8 becomes U+FFFD.
std::u16string FromArgument(const std::string& text) { return DecodeUtf8Leniently(text); }

std::u16string Ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

InputEncoding ParseFrom(const std::string& name) {
  if (name == "auto") return InputEncoding::Auto;
  if (name == "legacy") return InputEncoding::Legacy;
  if (name == "utf-8") return InputEncoding::Utf8;
  if (name == "utf-16le") return InputEncoding::Utf16LE;
  if (name == "utf-16be") return InputEncoding::Utf16BE;
  if (name == "cp1251") return InputEncoding::Cp1251;
  throw UsageError("unknown input encoding \"" + name +
                   "\" (auto, legacy, utf-8, utf-16le, utf-16be, cp1251)");
}

OutputEncoding ParseTo(const std::string& name) {
  if (name == "utf-8") return OutputEncoding::Utf8;
  if (name == "utf-16le") return OutputEncoding::Utf16LE;
  if (name == "utf-16be") return OutputEncoding::Utf16BE;
  if (name == "cp1251") return OutputEncoding::Cp1251;
  if (name == "legacy") return OutputEncoding::Legacy;
  throw UsageError("unknown output encoding \"" + name +
                   "\" (utf-8, cp1251, utf-16le, utf-16be, legacy)");
}

CipherKind ParseCipher(const std::string& name) {
  if (name == "atbash") return CipherKind::Atbash;
  if (name == "caesar") return CipherKind::Caesar;
  if (name == "keyed") return CipherKind::KeyedCaesar;
  if (name == "square") return CipherKind::Square;
  throw UsageError("unknown cipher \"" + name + "\" (atbash, caesar, keyed, square)");
}

std::size_t ParseTop(const std::string& text) {
  const bool digits = !text.empty() && text.size() <= 4 &&
                      text.find_first_not_of("0123456789") == std::string::npos;
  const std::size_t value = digits ? std::stoul(text) : 0;
  if (value < 1 || value > 6006) throw UsageError("--top needs a number from 1 to 6006");
  return value;
}

CommandLine Parse(const std::vector<std::string>& args) {
  CommandLine line;
  if (args.empty()) throw UsageError("no command (encrypt, decrypt or crack); see --help");
  const std::string& command = args[0];
  if (command == "encrypt") {
    line.command = Command::Encrypt;
  } else if (command == "decrypt") {
    line.command = Command::Decrypt;
  } else if (command == "crack") {
    line.command = Command::Crack;
  } else {
    throw UsageError("unknown command \"" + command + "\" (encrypt, decrypt, crack); see --help");
  }
  bool options = true;
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string arg = args[i];
    if (!options || arg == "-" || arg.empty() || arg[0] != '-') {
      line.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options = false;
      continue;
    }
    std::optional<std::string> inlineValue;
    if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = arg.substr(eq + 1);
      arg.resize(eq);
    }
    auto value = [&]() -> std::string {
      if (inlineValue) return *inlineValue;
      if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
      return args[++i];
    };
    auto flag = [&] {
      if (inlineValue) throw UsageError(arg + " takes no value");
    };
    if (arg == "--cipher") {
      line.cipher = ParseCipher(value());
    } else if (arg == "--key") {
      line.key = value();
    } else if (arg == "--from") {
      line.from = ParseFrom(value());
    } else if (arg == "--to") {
      line.to = ParseTo(value());
    } else if (arg == "-o" || arg == "--output") {
      line.output = value();
    } else if (arg == "--top") {
      line.top = ParseTop(value());
    } else if (arg == "--crlf") {
      flag(), line.crlf = true;
    } else if (arg == "--bom") {
      flag(), line.bom = true;
    } else {
      throw UsageError("unknown option \"" + arg + "\"; see --help");
    }
  }
  if (line.command == Command::Crack) {
    if (line.cipher || line.key) throw UsageError("crack takes no --cipher and no --key");
    return line;
  }
  if (!line.cipher) throw UsageError("missing --cipher (atbash, caesar, keyed, square)");
  if (*line.cipher == CipherKind::KeyedCaesar && !line.key) {
    throw UsageError("missing --key: the keyed cipher needs one");
  }
  if (*line.cipher != CipherKind::KeyedCaesar && line.key) {
    throw UsageError("--key is only for --cipher keyed");
  }
  return line;
}

// The result's destination: standard output, or the output file replaced at the end.
class Destination {
 public:
  Destination(const std::optional<std::string>& path, int out) : out_(out) {
    if (!path) return;
    textio::RemoveNewFilesOnSignals();  // an interrupted run leaves nothing behind
    file_ = std::make_unique<textio::SafeWriter>(*path);
  }
  void Write(std::string_view bytes) {
    if (file_) {
      file_->Write(bytes);
    } else {
      textio::WriteAll(out_, bytes, "standard output");
    }
  }
  void Commit() {
    if (file_) file_->Commit();
  }

 private:
  int out_;
  std::unique_ptr<textio::SafeWriter> file_;
};

// The start of the deciphered text for the crack's list, on one line.
std::u16string Preview(const std::u16string& start, int key) {
  constexpr std::size_t kLength = 60;
  std::u16string text =
      ProcessText(start, CipherKind::KeyedCaesar, Operation::Decrypt, Ascii(std::to_string(key)));
  std::size_t length = std::min(text.size(), kLength);
  if (length > 0 && length < text.size() && text[length - 1] >= 0xD800 &&
      text[length - 1] <= 0xDBFF) {
    --length;  // never half a surrogate pair
  }
  text.resize(length);
  for (char16_t& c : text) {
    if (c < 0x20 || c == 0x7F) c = u' ';
  }
  return text;
}

int Run(const CommandLine& line, int out) {
  // Everything that can be checked is checked before a byte is written.
  // Files are read under a shared lock, pipes and devices too ("-" is standard input); a
  // file that changes while it is read is refused.
  std::vector<std::unique_ptr<textio::FileReader>> files;
  auto open = [&](const std::string& path) {
    if (path == "-") {
      files.push_back(std::make_unique<textio::FileReader>(
          textio::FileReader::Adopt(STDIN_FILENO, "standard input")));
    } else {
      files.push_back(std::make_unique<textio::FileReader>(
          path, textio::FileReader::Options{.regularOnly = false, .nonBlocking = false}));
    }
  };
  if (line.files.empty()) open("-");
  for (const std::string& path : line.files) open(path);
  std::vector<Input> inputs;
  for (std::size_t i = 0; i < files.size(); ++i) {
    inputs.push_back(Input{
        line.files.empty() || line.files[i] == "-" ? "standard input" : line.files[i],
        [file = files[i].get()](char* buffer, std::size_t n) { return file->Read(buffer, n); }});
  }
  StreamOptions options;
  options.from = line.from;
  options.to = line.to;
  options.crlf = line.crlf;
  options.utf8Mark = line.bom;
  Destination destination(line.output, out);
  const WriteFunction write = [&](std::string_view bytes) { destination.Write(bytes); };

  if (line.command != Command::Crack) {
    CipherRequest request;
    request.kind = *line.cipher;
    request.operation = line.command == Command::Encrypt ? Operation::Encrypt : Operation::Decrypt;
    if (line.key) request.keyText = FromArgument(*line.key);
    StreamCipher(inputs, options, request, write);
    destination.Commit();
    return kDone;
  }

  FrequencyCounter counter;
  std::u16string start;
  constexpr std::size_t kStartLength = 240;
  // The text is only counted: nothing of it is written while it is read.
  StreamText(
      inputs, options,
      [&](std::u16string_view piece, bool, std::u16string&) {
        counter.Feed(piece);
        if (start.size() < kStartLength) {
          start.append(piece.substr(0, kStartLength - start.size()));
        }
      },
      [](std::string_view) {});
  if (counter.Counted() == 0) {
    throw Error("The text holds no letter, digit or sign of the alphabets: nothing to count");
  }
  std::u16string report;
  for (const KeyCandidate& candidate : counter.Rank(line.top)) {
    char score[32];
    std::snprintf(score, sizeof score, "%.3f", candidate.score);
    report += Ascii(std::to_string(candidate.key) + "\t" + score + "\t");
    report += Preview(start, candidate.key);
    report += u'\n';
  }
  std::string bytes;
  TextEncoder encoder(line.to, line.bom);
  encoder.Feed(report, bytes);
  encoder.Finish(bytes);
  destination.Write(bytes);
  destination.Commit();
  return kDone;
}

void Say(int err, const std::string& message) {
  try {
    textio::WriteAll(err, "tainor-cli: " + message + "\n", "standard error");
  } catch (const Error&) {
  }
}

}  // namespace

int RunCommand(const std::vector<std::string>& args, int out, int err) {
  InitAlphabets();
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "-h" || arg == "--help") {
      try {
        textio::WriteAll(out, HelpText(RussianLocale()), "standard output");
        return kDone;
      } catch (const Error& error) {
        Say(err, error.what());
        return kFailed;
      }
    }
    if (arg == "--version") {
      try {
        textio::WriteAll(out, VersionText(), "standard output");
        return kDone;
      } catch (const Error& error) {
        Say(err, error.what());
        return kFailed;
      }
    }
  }
  CommandLine line;
  try {
    line = Parse(args);
    if (line.key) {
      // The key is converted by the cipher's own rules before anything is read, so that a
      // bad key fails with the cipher's message and writes nothing.
      ProcessText(u"", CipherKind::KeyedCaesar, Operation::Encrypt, FromArgument(*line.key));
    }
  } catch (const UsageError& error) {
    Say(err, error.what());
    return kBadUsage;
  } catch (const std::exception& error) {  // the key conversion's error
    Say(err, error.what());
    return kBadUsage;
  }
  try {
    return Run(line, out);
  } catch (const std::exception& error) {
    Say(err, error.what());
    return kFailed;
  }
}

}  // namespace tainor::cli
