/*
 * Turns a command line into one run over the inputs: encrypting, decrypting, converting, counting
 * characters or ranking keys for a keyed Caesar text. RunCommand answers help and version first,
 * then has Parse build a checked CommandLine, and Run opens the inputs, sets up the destination
 * and dispatches. Bytes flow from Input read functions through the streaming calls into
 * Destination, whose Commit must follow the last Write. Failures travel as exceptions up to
 * RunCommand, which alone turns them into a message and an exit status.
 */
#include "command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

#include "crack.h"
#include "messages.h"
#include "options.h"
#include "pipeline.h"
#include "system.h"
#include "tainor/vector_road.h"
#include "textio/files.h"
#include "usage.h"

namespace tainor::cli {

namespace {

// A command line that cannot be run: the option or argument at fault and what is wrong.
class UsageError : public Error {
 public:
  // An empty `where` means no single argument is to blame, as when the command is missing, so the
  // message then stands without a quoted prefix.
  UsageError(const std::string& where, const std::string& what)
      : Error(std::string_view(where.empty() ? what : QuoteName(where) + ": " + what)) {}
};

using textio::SystemText;
using textio::WriteAll;

enum class Command { Encrypt, Decrypt, Crack, Freq, Convert };

// The defaults stand for options that were not given. Cipher, key and output are optional because
// Parse and Destination must tell "absent" from any given value, an empty one included.
struct CommandLine {
  Command command = Command::Encrypt;
  std::string commandName;
  std::optional<CipherKind> cipher;
  std::optional<std::string> key;
  InputEncoding from = InputEncoding::Auto;
  OutputEncoding to = OutputEncoding::Utf8;
  bool crlf = false;
  bool bom = false;
  bool substitute = false;
  std::optional<std::string> output;
  std::size_t top = 5;
  bool apply = false;
  std::vector<std::string> files;
};

// The command-line argument as 16-bit text; a byte that is not UTF-8 becomes U+FFFD.
std::u16string FromArgument(const std::string& text) { return DecodeUtf8Leniently(text); }

// Widens each char by itself and decodes nothing, so the text must be plain ASCII; the callers
// pass numbers and tabs. Text that may hold other characters goes through FromArgument.
std::u16string Ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// Changes only A to Z, whatever the locale; other bytes, including those of UTF-8 sequences, pass
// unchanged.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Our names and the aliases iconv -l lists for the same encodings, in any case.
struct EncodingName {
  const char* name;
  // An empty `from` or `to` bars the name in that direction: "auto" can be detected on input but
  // cannot be written, so ParseTo refuses it although FindEncoding finds it.
  std::optional<InputEncoding> from;
  std::optional<OutputEncoding> to;
};

// Names here must be in lower case, since FindEncoding lowers only the user's word before
// comparing.
const EncodingName kEncodings[] = {
    {"auto", InputEncoding::Auto, std::nullopt},
    {"legacy", InputEncoding::Legacy, OutputEncoding::Legacy},
    {"utf-8", InputEncoding::Utf8, OutputEncoding::Utf8},
    {"utf8", InputEncoding::Utf8, OutputEncoding::Utf8},
    {"utf-16le", InputEncoding::Utf16LE, OutputEncoding::Utf16LE},
    {"utf16le", InputEncoding::Utf16LE, OutputEncoding::Utf16LE},
    {"utf-16be", InputEncoding::Utf16BE, OutputEncoding::Utf16BE},
    {"utf16be", InputEncoding::Utf16BE, OutputEncoding::Utf16BE},
    {"cp1251", InputEncoding::Cp1251, OutputEncoding::Cp1251},
    {"windows-1251", InputEncoding::Cp1251, OutputEncoding::Cp1251},
    {"ms-cyrl", InputEncoding::Cp1251, OutputEncoding::Cp1251},
};

// The pointer leads into the static table and so stays valid; null means that no entry has the
// name.
const EncodingName* FindEncoding(const std::string& name) {
  const std::string lower = Lower(name);
  for (const EncodingName& encoding : kEncodings) {
    if (lower == encoding.name) return &encoding;
  }
  return nullptr;
}

InputEncoding ParseFrom(const std::string& name) {
  const EncodingName* encoding = FindEncoding(name);
  if (encoding == nullptr || !encoding->from) {
    throw UsageError("--from", Format(_("unknown encoding %s (auto, legacy, utf-8, utf-16le, "
                                        "utf-16be, cp1251)"),
                                      {QuoteValue(name)}));
  }
  return *encoding->from;
}

OutputEncoding ParseTo(const std::string& name) {
  const EncodingName* encoding = FindEncoding(name);
  if (encoding == nullptr || !encoding->to) {
    throw UsageError("--to",
                     Format(_("unknown encoding %s (utf-8, cp1251, utf-16le, utf-16be, legacy)"),
                            {QuoteValue(name)}));
  }
  return *encoding->to;
}

CipherKind ParseCipher(const std::string& name) {
  const std::string lower = Lower(name);
  if (lower == "atbash") return CipherKind::Atbash;
  if (lower == "caesar") return CipherKind::Caesar;
  if (lower == "keyed") return CipherKind::KeyedCaesar;
  if (lower == "square") return CipherKind::Square;
  throw UsageError("--cipher", Format(_("unknown cipher %s (atbash, caesar, keyed, square)"),
                                      {QuoteValue(name)}));
}

std::size_t ParseTop(const std::string& text) {
  // The limit of four characters keeps std::stoul from overflowing, and the digit test keeps it
  // from seeing signs, blanks or letters. Bad text becomes 0 and fails the range check below:
  // "12a" and "00007" are refused, "0007" gives 7.
  const bool digits = !text.empty() && text.size() <= 4 &&
                      text.find_first_not_of("0123456789") == std::string::npos;
  const std::size_t value = digits ? std::stoul(text) : 0;
  // 6006 is the least common multiple of 33, 26 and 21, the longest key period that
  // FrequencyCounter can report, so a greater number could not yield more keys.
  if (value < 1 || value > 6006) throw UsageError("--top", _("needs a number from 1 to 6006"));
  return value;
}

// Which commands take each option.
bool Takes(Command command, std::string_view option) {
  const bool cipher = command == Command::Encrypt || command == Command::Decrypt;
  if (option == "--cipher" || option == "--key") return cipher;
  if (option == "--top" || option == "--apply") return command == Command::Crack;
  // Crack accepts --crlf because its --apply pass writes a text; the frequency table has no use
  // for it.
  if (option == "--crlf") return command != Command::Freq;
  return true;
}

// Each entry gives the long name, the short letter (0 for none) and whether a value follows. A new
// option needs an entry here and a branch in Parse, and a rule in Takes if some command must
// refuse it.
const KnownOption kOptions[] = {
    {"--cipher", 0, true},  {"--key", 0, true},      {"--from", 0, true},
    {"--to", 0, true},      {"--output", 'o', true}, {"--top", 0, true},
    {"--crlf", 0, false},   {"--bom", 0, false},     {"--apply", 0, false},
    {"--help", 'h', false}, {"--version", 0, false}, {"--substitute", 0, false},
};

// The command is the first word; the options and files follow, by getopt_long's rules.
bool HasCommand(const std::vector<std::string>& args) {
  // A lone "-" counts as a command word rather than an option, so Parse reports it as an unknown
  // command.
  return !args.empty() && (args[0] == "-" || !args[0].starts_with('-'));
}

SplitWords Split(const std::vector<std::string>& args) {
  // Without a command word the whole line is split, so that a bare --help or --version is still
  // found.
  return SplitOptions(std::span(args).subspan(HasCommand(args) ? 1 : 0), kOptions);
}

// Checks run in a fixed order, and the first failure is the one reported: the command word, the
// split's own problem, each option in the order given, and last the pairing of cipher and key.
CommandLine Parse(const std::vector<std::string>& args) {
  CommandLine line;
  const SplitWords split = Split(args);
  if (!HasCommand(args)) {
    // On a line of options alone, a malformed option is named before the missing command; an empty
    // line goes straight to the message about the command.
    if (!args.empty() && split.problem) throw UsageError(split.problem->where, split.problem->what);
    throw UsageError("", _("no command (encrypt, decrypt, crack, freq or convert); see --help"));
  }
  const std::string& command = args[0];
  line.commandName = command;
  if (command == "encrypt") {
    line.command = Command::Encrypt;
  } else if (command == "decrypt") {
    line.command = Command::Decrypt;
  } else if (command == "crack") {
    line.command = Command::Crack;
  } else if (command == "freq") {
    line.command = Command::Freq;
  } else if (command == "convert") {
    line.command = Command::Convert;
  } else {
    throw UsageError(command, _("unknown command (encrypt, decrypt, crack, freq, convert); "
                                "see --help"));
  }
  if (split.problem) throw UsageError(split.problem->where, split.problem->what);
  for (const GivenOption& given : split.options) {
    const std::string_view option = given.known->name;
    if (!Takes(line.command, option)) {
      throw UsageError(std::string(option), Format(_("not an option of %s"), {command}));
    }
    // A repeated option takes its last value.
    if (option == "--cipher") {
      line.cipher = ParseCipher(given.value);
    } else if (option == "--key") {
      line.key = given.value;
    } else if (option == "--from") {
      line.from = ParseFrom(given.value);
    } else if (option == "--to") {
      line.to = ParseTo(given.value);
    } else if (option == "--output") {
      line.output = given.value;
    } else if (option == "--top") {
      line.top = ParseTop(given.value);
    } else if (option == "--crlf") {
      line.crlf = true;
    } else if (option == "--bom") {
      line.bom = true;
    } else if (option == "--substitute") {
      line.substitute = true;
    } else if (option == "--apply") {
      line.apply = true;
    }
  }
  line.files = split.operands;
  // The other commands are complete here: Takes has already refused --cipher and --key for them.
  // Past this point `cipher` must be set, which is what lets Run dereference it.
  if (line.command != Command::Encrypt && line.command != Command::Decrypt) return line;
  if (!line.cipher) throw UsageError("--cipher", _("missing (atbash, caesar, keyed, square)"));
  if (*line.cipher == CipherKind::KeyedCaesar && !line.key) {
    throw UsageError("--key", _("missing: the keyed cipher needs one"));
  }
  if (*line.cipher != CipherKind::KeyedCaesar && line.key) {
    throw UsageError("--key", _("only for --cipher keyed"));
  }
  // The key is converted by the cipher's own rules before anything is read.
  if (line.key && !TryStrToInt(FromArgument(*line.key))) {
    throw UsageError("--key",
                     Format(_("%s is not a valid integer value"), {QuoteValue(*line.key)}));
  }
  return line;
}

// Declared ahead of its definition because TellRecovered and Destination need it earlier.
void Say(int err, const std::string& message);

// The layer's own reasons in the user's language; the system's come so already.
std::string Reason(std::string reason) {
  if (reason == textio::kInUse) reason = _("the file is in use by another program");
  if (reason == textio::kNotRegular) reason = _("not a regular file");
  if (reason == textio::kChangedWhileRead) reason = _("the file changed while it was read");
  return reason;
}

// What became of the interrupted writes in place of a file that this run opens or saves,
// finished by the layer before it went on.
void TellRecovered(int err, const std::vector<textio::Recovery>& recovered) {
  for (const textio::Recovery& done : recovered) {
    switch (done.outcome) {
      case textio::Recovery::Outcome::New:
        Say(err, Format(_("%s: an interrupted write was finished: the file holds the new text"),
                        {QuoteName(done.path)}));
        break;
      case textio::Recovery::Outcome::Former:
        Say(err, Format(_("%s: an interrupted write was undone: the file holds its former text"),
                        {QuoteName(done.path)}));
        break;
      case textio::Recovery::Outcome::Changed:
        Say(err, Format(_("%s: the file changed after an interrupted write; it is left as it is, "
                          "and the texts of that write are dropped"),
                        {QuoteName(done.path)}));
        break;
      case textio::Recovery::Outcome::Kept:
        Say(err, Format(_("%s: an interrupted write cannot be finished now: %s; the former text "
                          "is kept in %s, the new text in %s"),
                        {QuoteName(done.path), Reason(done.reason), QuoteName(done.former),
                         QuoteName(done.fresh)}));
        break;
    }
  }
}

// The result's destination: standard output ("-" too), or the safe writer: a regular file
// written as it promises (a new file renamed over it, or in place where it must be),
// anything else (a device, a pipe, a terminal) written straight through, as a shell's
// redirection writes it.
class Destination {
 public:
  Destination(const std::optional<std::string>& path, int out, int err) : fd_(out) {
    // A null `file_` marks standard output for the life of the object; Write and Commit both
    // branch on it.
    if (!path || *path == "-") return;
    textio::RemoveNewFilesOnSignals();  // an interrupted run leaves nothing behind
    file_ = std::make_unique<textio::SafeWriter>(
        *path, textio::SafeWriter::Options{.straightThrough = true});
    TellRecovered(err, file_->recovered());
  }

  void Write(std::string_view bytes) {
    if (file_) {
      file_->Write(bytes);
    } else {
      WriteAll(fd_, bytes, _("standard output"));
    }
  }
  // Call it once the whole result has been written. An exception on the way skips it, so a partial
  // result is not committed. For standard output there is nothing to do, as its bytes have already
  // gone out.
  void Commit() {
    if (file_) file_->Commit();
  }

 private:
  int fd_;
  std::unique_ptr<textio::SafeWriter> file_;
};

// The inputs, opened before anything is written ("-", or none named, is standard input).
// Files are read under a shared lock, pipes and devices too; a file that changes while it is
// read is refused.
struct Inputs {
  Inputs(std::vector<std::string> paths, int err) {
    if (paths.empty()) paths.emplace_back("-");
    for (const std::string& path : paths) {
      if (path == "-") {
        files.push_back(std::make_unique<textio::FileReader>(
            textio::FileReader::Adopt(STDIN_FILENO, _("standard input"))));
      } else {
        files.push_back(std::make_unique<textio::FileReader>(
            path, textio::FileReader::Options{.regularOnly = false, .nonBlocking = false}));
        TellRecovered(err, files.back()->recovered());
      }
      // The read function holds a bare pointer to the reader. It survives growth of `files`,
      // because the vector moves the unique_ptrs and not the readers, but entries of `list`,
      // copies included, must not be used after this Inputs is gone.
      list.push_back(Input{path == "-" ? _("standard input") : QuoteName(path),
                           [file = files.back().get()](char* buffer, std::size_t n) {
                             return file->Read(buffer, n);
                           }});
    }
  }
  std::vector<std::unique_ptr<textio::FileReader>> files;
  std::vector<Input> list;
};

// A copy of each input's bytes in a file of its own that is gone when it is closed, for the
// crack's second reading (standard input cannot be read twice).
class Spool {
 public:
  ~Spool() {
    for (const int fd : fds_) ::close(fd);
  }
  // Wraps each input so that what is read of it is also kept.
  void Keep(std::vector<Input>& inputs) {
    for (Input& input : inputs) {
      std::string where;
      const int fd = AnonymousFile(where);
      if (fd < 0) throw Error(std::string_view(QuoteName(where) + ": " + SystemText(errno)));
      // Recorded at once, so that the destructor closes the descriptor even if a later input
      // fails.
      fds_.push_back(fd);
      // Replaces the read function in the caller's own list, with the former one captured inside
      // the new. Keep must therefore run before the first read: bytes read earlier would be absent
      // from the copy.
      input.read = [read = input.read, fd, where](char* buffer, std::size_t n) {
        const std::size_t got = read(buffer, n);
        WriteAll(fd, std::string_view(buffer, got), where);
        return got;
      };
    }
  }
  // The kept bytes as inputs of their own, under the inputs' names.
  std::vector<Input> Again(const std::vector<Input>& inputs) {
    std::vector<Input> again;
    // Descriptors and inputs are matched by position, so this needs the same list, in the same
    // order, that Keep was given. The first reading must be finished, and the Spool must outlive
    // the returned inputs.
    for (std::size_t i = 0; i < fds_.size(); ++i) {
      ::lseek(fds_[i], 0, SEEK_SET);
      again.push_back({inputs[i].name, [fd = fds_[i]](char* buffer, std::size_t n) {
                         for (;;) {
                           const ssize_t got = ::read(fd, buffer, n);
                           // Zero is passed on as the end of the input; a read interrupted by a
                           // signal is simply tried again.
                           if (got >= 0) return static_cast<std::size_t>(got);
                           if (errno != EINTR) throw Error(std::string_view(SystemText(errno)));
                         }
                       }});
    }
    return again;
  }

 private:
  std::vector<int> fds_;
};

StreamOptions OptionsOf(const CommandLine& line) {
  StreamOptions options;
  options.from = line.from;
  options.to = line.to;
  options.crlf = line.crlf;
  options.utf8Mark = line.bom;
  options.substitute = line.substitute;
  return options;
}

// The encoder is finished within the call, so `text` must be complete and not one piece of a
// longer stream.
std::string Encoded(const CommandLine& line, std::u16string_view text) {
  std::string bytes;
  TextEncoder encoder(line.to, line.bom);
  encoder.Feed(text, bytes);
  encoder.Finish(bytes);
  return bytes;
}

// A text for one line of a table: control characters become blanks, and no half of a
// surrogate pair is left at its end.
std::u16string OnOneLine(std::u16string text) {
  // Samples are cut at a fixed number of 16-bit units, so a cut can fall inside a pair and leave
  // its first half last.
  if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
  for (char16_t& c : text) {
    if (c < 0x20 || c == 0x7F) c = u' ';
  }
  return text;
}

// One key acts as a separate shift in each alphabet. With the periods 33, 26 and 21 that the
// ranking uses, key 100 shows as ru 1, en 22, sym 16.
std::u16string Shifts(int key) {
  return FromArgument(Format(_("ru %s, en %s, sym %s"), {std::to_string(key % kRussianPeriod),
                                                         std::to_string(key % kEnglishPeriod),
                                                         std::to_string(key % kSymbolPeriod)}));
}

// The sample deciphered with the key: the start, then " … " and each snippet.
std::u16string Preview(const PreviewSample& sample, int key) {
  const TextCipher cipher(CipherKind::KeyedCaesar, Operation::Decrypt, Ascii(std::to_string(key)));
  std::u16string preview;
  for (const std::u16string& part : sample.Parts()) {
    // A copy, because the cipher writes over its input and the same sample is deciphered again for
    // each candidate key.
    std::u16string text = part;
    cipher.Apply(text.data(), text.size(), text.data());
    if (!preview.empty()) preview += u" \u2026 ";
    // Control characters are replaced only after deciphering. The blank belongs to the second
    // symbol alphabet, so a line break blanked beforehand would be shifted into some other symbol.
    preview += OnOneLine(std::move(text));
  }
  return preview;
}

// Rounds to `digits` places: -3.14159 with 3 gives "-3.142". A result too long for the buffer is
// cut short, not written past its end.
std::string Decimal(double value, int digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

// Reads the whole text once to count it and to gather the sample. With --apply the best key then
// deciphers the spooled copy; otherwise the best `top` keys are printed as a table.
void Crack(const CommandLine& line, Inputs& inputs, Destination& destination, int err) {
  FrequencyCounter counter;
  PreviewSample sample;
  Spool spool;
  if (line.apply) spool.Keep(inputs.list);
  StreamOptions options = OptionsOf(line);
  // Changes this pass alone: the --apply pass below builds its options afresh from the command
  // line, so --crlf still takes effect there.
  options.crlf = false;  // the counting needs no line breaks of the window's kind
  // The text is only counted: nothing of it is written while it is read.
  StreamText(
      inputs.list, options,
      [&](std::u16string_view piece, bool, std::u16string&) {
        counter.Feed(piece);
        sample.Feed(piece);
      },
      [](std::string_view) {});
  // Without this check the ranking would still answer: with nothing counted the period is 1, and
  // key 0 would come out as the only candidate.
  if (counter.Counted() == 0) {
    throw Error(_("the text holds no letter, digit or sign of the alphabets: nothing to count"));
  }
  // Never empty, as the period and the requested count are both at least 1, so front() below is
  // valid. It can be shorter than `top`: a text whose only counted characters are English letters
  // has just 26 distinct keys.
  const std::vector<KeyCandidate> ranked = counter.Rank(line.apply ? 1 : line.top);
  if (line.apply) {
    const int key = ranked.front().key;
    std::vector<Input> again = spool.Again(inputs.list);
    CipherRequest request{CipherKind::KeyedCaesar, Operation::Decrypt, Ascii(std::to_string(key))};
    StreamCipher(again, OptionsOf(line), request,
                 [&](std::string_view bytes) { destination.Write(bytes); });
    destination.Commit();
    const std::string note = "tainor-cli: " +
                             Format(_("deciphered with key %s (%s)"),
                                    {std::to_string(key), Encoded(line, Shifts(key))}) +
                             "\n";
    // The deciphered text is already committed, so failing to print this note must not turn the
    // run into a failure.
    try {
      WriteAll(err, note, _("standard error"));
    } catch (const Error&) {
    }
    return;
  }
  std::u16string report;
  for (const KeyCandidate& candidate : ranked) {
    // The columns are key, score, shifts and preview, parted by tabs. The score is the mean
    // log-likelihood per counted character, so it is negative and the best key is the one nearest
    // zero.
    report += Ascii(std::to_string(candidate.key) + "\t" + Decimal(candidate.score, 3) + "\t");
    report += Shifts(candidate.key) + u"\t" + Preview(sample, candidate.key) + u"\n";
  }
  destination.Write(Encoded(line, report));
  destination.Commit();
}

// Width is counted in 16-bit units. A text already as wide as the column is kept whole, so a large
// count pushes its row to the right and loses no digits.
std::u16string PadLeft(std::u16string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), u' ');
  return text;
}

std::u16string PadRight(std::u16string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), u' ');
  return text;
}

// Each alphabet the text uses: its letters' counts and shares beside the shares the crack
// expects, and a bar of the share (#) with the expected share marked (|).
void Freq(const CommandLine& line, Inputs& inputs, Destination& destination) {
  FrequencyCounter counter;
  StreamText(
      inputs.list, OptionsOf(line),
      [&](std::u16string_view piece, bool, std::u16string&) { counter.Feed(piece); },
      [](std::string_view) {});
  constexpr double kBarWidth = 40.0;
  std::u16string report;
  const std::u16string blank = FromArgument(_("blank"));
  for (const AlphabetTable& table : counter.Tables()) {
    std::uint64_t total = 0;
    for (const std::uint64_t count : table.counts) total += count;
    // Besides leaving out unused alphabets, this keeps the shares below from dividing by zero.
    if (total == 0) continue;
    if (!report.empty()) report += u'\n';
    report += FromArgument(Format(_("%s: %s counted"), {_(table.title), std::to_string(total)}));
    report += u'\n';
    /* xgettext:no-c-format */
    report += FromArgument(_("character   count   text, %   expected, %")) + u'\n';
    // Both bars and marks are scaled by the largest share, counted or expected, in this alphabet,
    // so the longest reaches 40 columns. It is above zero, because some count is.
    double widest = 0.0;
    for (std::size_t i = 0; i < table.counts.size(); ++i) {
      widest = std::max(
          {widest, 100.0 * static_cast<double>(table.counts[i]) / total, table.expected[i]});
    }
    for (std::size_t i = 0; i < table.counts.size(); ++i) {
      const double share = 100.0 * static_cast<double>(table.counts[i]) / total;
      const char16_t c = table.characters[i];
      // The blank is shown by a word, as the character itself would leave the column looking
      // empty.
      report += PadRight(c == u' ' ? blank : std::u16string(1, c), 9);
      report += PadLeft(Ascii(std::to_string(table.counts[i])), 8);
      report += PadLeft(Ascii(Decimal(share, 2)), 10);
      report += PadLeft(Ascii(Decimal(table.expected[i], 2)), 13);
      const auto bar = static_cast<std::size_t>(std::lround(share / widest * kBarWidth));
      const auto mark =
          static_cast<std::size_t>(std::lround(table.expected[i] / widest * kBarWidth));
      // The extra place makes index `mark` exist even when the bar is shorter. With widest 12,
      // share 6 and expected 12, the bar is 20 and the mark 40: 41 places, with 20 signs, 20
      // blanks and then the mark. When the bar is longer, the mark replaces one of its signs.
      std::u16string histogram(std::max(bar, mark + 1), u' ');
      std::fill_n(histogram.begin(), bar, u'#');
      histogram[mark] = u'|';
      report += u"  " + histogram + u'\n';
    }
  }
  if (report.empty()) {
    throw Error(_("the text holds no letter, digit or sign of the alphabets: nothing to count"));
  }
  destination.Write(Encoded(line, report));
  destination.Commit();
}

int Run(const CommandLine& line, int out, int err) {
  // Everything that can be checked is checked before a byte is written.
  Inputs inputs(line.files, err);
  // Comes after the inputs, so that one that cannot be opened ends the run before any output file
  // is touched.
  Destination destination(line.output, out, err);
  const WriteFunction write = [&](std::string_view bytes) { destination.Write(bytes); };
  switch (line.command) {
    case Command::Encrypt:
    case Command::Decrypt: {
      CipherRequest request;
      request.kind = *line.cipher;
      request.operation =
          line.command == Command::Encrypt ? Operation::Encrypt : Operation::Decrypt;
      // Parse lets a key through only for the keyed cipher; for the others keyText keeps its
      // default.
      if (line.key) request.keyText = FromArgument(*line.key);
      StreamCipher(inputs.list, OptionsOf(line), request, write);
      destination.Commit();
      break;
    }
    case Command::Convert:
      StreamConvert(inputs.list, OptionsOf(line), write);
      destination.Commit();
      break;
    case Command::Crack:
      Crack(line, inputs, destination, err);
      break;
    case Command::Freq:
      Freq(line, inputs, destination);
      break;
  }
  return kDone;
}

// A file's failure as "<file>: <what it was doing>: <reason>", in the user's language.
std::string Described(const textio::FileError& error) {
  const char* step = "";
  switch (error.step()) {
    case textio::FileError::Step::Open:
      step = _("cannot open");
      break;
    case textio::FileError::Step::Read:
      step = _("cannot read");
      break;
    case textio::FileError::Step::Create:
      step = _("cannot create");
      break;
    case textio::FileError::Step::Write:
      step = _("cannot write");
      break;
  }
  // The standard streams go by our own names for them, files by theirs.
  const std::string& path = error.path();
  // Inputs, Destination and the message writers pass these names already translated, so the
  // comparison must translate them too. Quoting is for file names only.
  const bool stream =
      path == _("standard input") || path == _("standard output") || path == _("standard error");
  std::string message =
      (stream ? path : QuoteName(path)) + ": " + step + ": " + Reason(error.reason());
  if (!error.keptCopy().empty()) {
    message += "; " + Format(_("the former text is kept in %s"), {QuoteName(error.keptCopy())});
  }
  return message;
}

// A message that cannot be written is dropped, since there is nowhere left to report it; the
// caller still returns its own status.
void Say(int err, const std::string& message) {
  try {
    WriteAll(err, "tainor-cli: " + message + "\n", _("standard error"));
  } catch (const Error&) {
  }
}

}  // namespace

int RunCommand(const std::vector<std::string>& args, int out, int err) {
  // Runs before any cipher or counting work.
  InitAlphabets();
  if (const std::optional<std::string_view> road = UnknownVectorRoad()) {
    Say(err, Format(_("ignoring invalid value of environment variable %s: %s"),
                    {"TAINOR_SIMD", QuoteValue(*road)}));
  }
  // Help and version win over everything else on the line, as the options are taken.
  for (const GivenOption& given : Split(args).options) {
    const std::string_view option = given.known->name;
    if (option == "--help" || option == "--version") {
      try {
        WriteAll(out, option == "--version" ? VersionText() : HelpText(), _("standard output"));
        return kDone;
      } catch (const textio::FileError& error) {
        Say(err, Described(error));
        return kFailed;
      }
    }
  }
  CommandLine line;
  try {
    line = Parse(args);
  } catch (const UsageError& error) {
    Say(err, error.what());
    return kBadUsage;
  }
  try {
    // FileError is caught first because Described adds the path, the failed step and any kept
    // copy; the general handler prints only the exception's own text.
    return Run(line, out, err);
  } catch (const textio::FileError& error) {
    Say(err, Described(error));
    return kFailed;
  } catch (const std::exception& error) {
    Say(err, error.what());
    return kFailed;
  }
}

}  // namespace tainor::cli
