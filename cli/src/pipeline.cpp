#include "pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "messages.h"
#include "system.h"

namespace tainor::cli {

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// Where a piece may end: the square's decryption keeps its pairs whole (multiples of
// three), and no piece ends in the first half of a surrogate pair, whose encoding needs
// the second. Returns how many characters of the text go into this piece.
std::size_t PieceEnd(const TextCipher* cipher, std::u16string_view text) {
  std::size_t end = text.size();
  if (cipher != nullptr && cipher->kind() == CipherKind::Square &&
      cipher->operation() == Operation::Decrypt) {
    end -= end % 3;
  } else if (end > 0 && IsHighSurrogate(text[end - 1])) {
    --end;
  }
  return end;
}

}  // namespace

void CipherStream::Feed(std::u16string& piece, std::u16string& out) {
  held_ += piece;
  const std::size_t whole = PieceEnd(&cipher_, held_);
  out.resize(cipher_.ResultCapacity(whole));
  out.resize(cipher_.Apply(held_.data(), whole, out.data()));
  held_.erase(0, whole);
}

void CipherStream::Finish(std::u16string& out) {
  // A last pair without its blank, one character that decodes to nothing, or a high
  // surrogate at the very end.
  out.resize(cipher_.ResultCapacity(held_.size()));
  out.resize(cipher_.Apply(held_.data(), held_.size(), out.data()));
  held_.clear();
}

namespace {

// Pieces (decoded text or chunks of bytes) on their way from the reading thread to the
// cipher, at most Depth at a time, so that memory stays bounded; and the reader's failure,
// if it fails. Used pieces come back as spares, so that their memory is not given back and
// asked for again.
template <typename Piece, std::size_t Depth>
class BoundedQueue {
 public:
  // False when the consumer has stopped: the reader ends.
  bool Push(Piece& piece, bool last) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return pieces_.size() < Depth || stopped_; });
    if (stopped_) return false;
    pieces_.push_back({std::move(piece), last});
    piece = TakeSpare();
    changed_.notify_all();
    return true;
  }
  void Fail(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    error_ = std::move(error);
    changed_.notify_all();
  }
  // The next piece; rethrows the reader's failure once the pieces before it are taken.
  std::pair<Piece, bool> Pop() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !pieces_.empty() || error_; });
    if (pieces_.empty()) std::rethrow_exception(error_);
    auto piece = std::move(pieces_.front());
    pieces_.pop_front();
    changed_.notify_all();
    return piece;
  }
  void GiveBack(Piece piece) {
    std::lock_guard lock(mutex_);
    if (spares_.size() < Depth) spares_.push_back(std::move(piece));
  }
  void Stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }

 private:
  Piece TakeSpare() {
    if (spares_.empty()) return {};
    Piece spare = std::move(spares_.back());
    spares_.pop_back();
    return spare;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<Piece, bool>> pieces_;
  std::vector<Piece> spares_;
  std::exception_ptr error_;
  bool stopped_ = false;
};

bool Utf16(InputEncoding encoding) {
  return encoding == InputEncoding::Utf16LE || encoding == InputEncoding::Utf16BE;
}

// How many of an input's first bytes decide how it is read, and name a likely encoding.
constexpr std::size_t kSniff = 4096;

// UTF-16 without a mark, where the bytes show it: at the places of one byte order's high
// bytes, zeros (Latin text), or zeros and one value below 20 but those of tabs and line
// breaks (a text in one alphabet, as Cyrillic's 04), are most of the bytes, and at the other
// places zeros are fewer and rare (a U+xx00 character, a low surrogate). A zero byte amid
// UTF-8 text ("hello\0world") is no such evidence.
std::optional<InputEncoding> ShownByZeros(std::string_view sniff) {
  const std::size_t units = sniff.size() / 2;
  std::size_t zeros[2] = {0, 0};
  std::size_t low[2][32] = {};  // the counts of the bytes below 20 at each place
  for (std::size_t i = 0; i < 2 * units; ++i) {
    const auto b = static_cast<unsigned char>(sniff[i]);
    zeros[i % 2] += b == 0;
    if (b < 32) ++low[i % 2][b];
  }
  auto shown = [&](std::size_t high) {
    std::size_t alphabet = 0;
    for (unsigned char b = 1; b < 32; ++b) {
      if (b != '\t' && b != '\n' && b != '\r') alphabet = std::max(alphabet, low[high][b]);
    }
    const std::size_t other = zeros[1 - high];
    return zeros[high] > 0 && 2 * (zeros[high] + alphabet) > units && other < zeros[high] &&
           4 * other <= units;
  };
  if (shown(1)) return InputEncoding::Utf16LE;
  if (shown(0)) return InputEncoding::Utf16BE;
  return std::nullopt;
}

bool Starts(std::string_view bytes, std::string_view mark) {
  return bytes.substr(0, mark.size()) == mark;
}

// How an input is read, by --from and its first bytes: --from auto takes UTF-16 without a
// mark where its zero bytes show it; everything else is the decoder's own rule.
InputEncoding Chosen(InputEncoding from, std::string_view sniff) {
  const bool byMark = from == InputEncoding::Auto || from == InputEncoding::Legacy;
  if (byMark && Starts(sniff, "\xFF\xFE")) return InputEncoding::Utf16LE;
  if (byMark && Starts(sniff, "\xFE\xFF")) return InputEncoding::Utf16BE;
  if (from == InputEncoding::Auto && !Starts(sniff, "\xEF\xBB\xBF")) {
    return ShownByZeros(sniff).value_or(InputEncoding::Auto);
  }
  return from;
}

// A malformed input's message: its name and the offset and, where the bytes look like
// another encoding, the --from that would read them.
std::string MalformedMessage(const std::string& name, std::uint64_t offset, std::string_view sniff,
                             std::optional<unsigned char> bad) {
  std::string message =
      Format(_("%s: not valid UTF-8 text at byte %s"), {name, std::to_string(offset)});
  if (const std::optional<InputEncoding> utf16 = ShownByZeros(sniff)) {
    message +=
        "; " + Format(_("it looks like UTF-16 without a byte-order mark: try %s"),
                      {*utf16 == InputEncoding::Utf16LE ? "--from utf-16le" : "--from utf-16be"});
  } else if (bad && (*bad >= 0xC0 || *bad == 0xA8 || *bad == 0xB8) &&
             sniff.find('\0') == std::string_view::npos) {  // text in a code page has none
    message += "; " + Format(_("it looks like the code page %s: try %s"),
                             {textio::LegacyCodePageName(), "--from legacy"});
  }
  return message;
}

std::string OddUtf16Message(const std::string& name, std::uint64_t lastByte) {
  return Format(
      _("%s: UTF-16 text of an odd number of bytes: its last byte, at %s, is half a character"),
      {name, std::to_string(lastByte)});
}

// Reads and decodes the inputs into pieces of the text, one piece a call. Each input's
// first bytes (up to kSniff) are gathered before it is decoded: by them --from auto takes
// UTF-16 without a mark where its zero bytes show it, and a malformed text's message
// suggests the --from that would read it. When an input turns out to be malformed, the
// piece that ends where the bad sequence starts comes first; the failure comes with the
// next call.
class PieceMaker {
 public:
  PieceMaker(std::vector<Input>& inputs, const StreamOptions& options)
      : inputs_(inputs),
        options_(options),
        buffer_(std::max<std::size_t>(options.readSize, 1), '\0') {}

  // The next piece into `piece` (emptied first); true for the last one.
  bool Next(std::u16string& piece) {
    if (failure_) std::rethrow_exception(failure_);
    piece.clear();
    try {
      for (; input_ < inputs_.size(); ++input_) {
        if (!decoder_) Start(piece);
        while (!ended_) {
          const std::size_t n = inputs_[input_].read(buffer_.data(), buffer_.size());
          if (n == 0) break;
          Feed(std::string_view(buffer_.data(), n), piece);
          if (piece.size() >= options_.pieceSize) return Pass(piece, false);
        }
        Finish(piece);
      }
    } catch (const Malformed& malformed) {
      failure_ = std::make_exception_ptr(Error(std::string_view(malformed.message)));
      Pass(piece, true);  // a CR at the very end is a line break of its own
      return false;
    }
    return Pass(piece, true);
  }

 private:
  // A malformed input, once the text before it is in the piece.
  struct Malformed {
    std::string message;
  };

  // Gathers the input's first bytes and chooses how to read it. An end met meanwhile is its
  // end: a terminal gives one at Ctrl+D and would wait for more if it were read again.
  void Start(std::u16string& piece) {
    sniff_.clear();
    fed_ = 0;
    ended_ = false;
    while (sniff_.size() < kSniff) {
      const std::size_t n =
          inputs_[input_].read(buffer_.data(), std::min(buffer_.size(), kSniff - sniff_.size()));
      if (n == 0) {
        ended_ = true;
        break;
      }
      sniff_.append(buffer_.data(), n);
    }
    encoding_ = Chosen(options_.from, sniff_);
    decoder_.emplace(encoding_, inputs_[input_].name);
    Feed(sniff_, piece);
  }

  // The decoder leaves the text before a bad sequence in the piece.
  void Feed(std::string_view bytes, std::u16string& piece) {
    try {
      decoder_->Feed(bytes, piece);
    } catch (const textio::MalformedText& error) {
      const std::uint64_t offset = error.offset();
      Fail(offset,
           offset >= fed_ && offset - fed_ < bytes.size()
               ? std::optional<unsigned char>(static_cast<unsigned char>(bytes[offset - fed_]))
               : std::nullopt);
    }
    fed_ += bytes.size();
  }

  void Finish(std::u16string& piece) {
    // A mark is two bytes: an odd count is half a character at the end.
    if (Utf16(encoding_) && fed_ % 2 != 0) {
      throw Malformed{OddUtf16Message(inputs_[input_].name, fed_ - 1)};
    }
    try {
      decoder_->Finish(piece);
    } catch (const textio::MalformedText& error) {
      // Held back to the end: a sequence cut off there, or (in an input of fewer than three
      // bytes) the whole input.
      Fail(error.offset(),
           error.offset() < sniff_.size()
               ? std::optional<unsigned char>(static_cast<unsigned char>(sniff_[error.offset()]))
               : std::nullopt);
    }
    decoder_.reset();
  }

  [[noreturn]] void Fail(std::uint64_t offset, std::optional<unsigned char> bad) const {
    throw Malformed{MalformedMessage(inputs_[input_].name, offset, sniff_, bad)};
  }

  bool Pass(std::u16string& piece, bool flush) {
    if (options_.crlf) {
      normalized_.clear();
      normalizer_.Feed(piece, normalized_);
      if (flush) normalizer_.Finish(normalized_);
      piece.swap(normalized_);
    }
    return flush;
  }

  std::vector<Input>& inputs_;
  const StreamOptions& options_;
  std::string buffer_;
  std::size_t input_ = 0;
  std::optional<TextDecoder> decoder_;
  InputEncoding encoding_ = InputEncoding::Auto;  // of this input, as chosen
  std::string sniff_;                             // its first bytes
  std::uint64_t fed_ = 0;                         // its bytes given to the decoder
  bool ended_ = false;                            // its end has been read
  std::u16string normalized_;
  CrLfNormalizer normalizer_;
  std::exception_ptr failure_;
};

// The pieces, made on a thread of their own or, for one thread, when they are asked for.
class PieceReader {
 public:
  PieceReader(std::vector<Input>& inputs, const StreamOptions& options, bool threaded)
      : maker_(inputs, options) {
    if (threaded) thread_ = std::thread([this] { Read(); });
  }
  ~PieceReader() {
    queue_.Stop();
    if (thread_.joinable()) thread_.join();
  }
  PieceReader(const PieceReader&) = delete;
  PieceReader& operator=(const PieceReader&) = delete;

  std::pair<std::u16string, bool> Pop() {
    if (thread_.joinable()) return queue_.Pop();
    std::pair<std::u16string, bool> piece;
    piece.first.swap(spare_);
    piece.second = maker_.Next(piece.first);
    return piece;
  }
  void GiveBack(std::u16string piece) {
    if (thread_.joinable()) {
      queue_.GiveBack(std::move(piece));
    } else {
      spare_ = std::move(piece);
    }
  }

 private:
  void Read() {
    try {
      std::u16string piece;
      for (bool last = false; !last;) {
        last = maker_.Next(piece);
        if (!queue_.Push(piece, last)) return;
      }
    } catch (...) {
      queue_.Fail(std::current_exception());
    }
  }

  PieceMaker maker_;
  BoundedQueue<std::u16string, 4> queue_;
  std::u16string spare_;
  std::thread thread_;
};

// Units whose growth leaves the new part as it is, for reading or the cipher to fill (a
// string's growth writes zeros over it first: a pass over every byte read on the one
// reading thread, and over three times the text for the square's result).
template <typename Unit>
class Uninitialized {
 public:
  std::size_t size() const { return size_; }
  Unit* data() { return data_.get(); }
  operator std::basic_string_view<Unit>() const { return {data_.get(), size_}; }
  void clear() { size_ = 0; }
  void pop_back() { --size_; }
  void resize(std::size_t size) {
    if (size > capacity_) {
      std::unique_ptr<Unit[]> larger = std::make_unique_for_overwrite<Unit[]>(size);
      if (size_ != 0) std::memcpy(larger.get(), data_.get(), size_ * sizeof(Unit));
      data_ = std::move(larger);
      capacity_ = size;
    }
    size_ = size;
  }
  void assign(std::basic_string_view<Unit> units) {
    resize(units.size());
    if (!units.empty()) std::memcpy(data_.get(), units.data(), units.size() * sizeof(Unit));
  }

 private:
  std::unique_ptr<Unit[]> data_;
  std::size_t size_ = 0, capacity_ = 0;
};
using Bytes = Uninitialized<char>;

// A stretch of an input's bytes, cut where a worker can decode it on its own: between
// whole characters, never after a CR (whose LF may follow) nor inside a surrogate pair.
struct Chunk {
  Bytes bytes;
  std::string name;  // the input's, for messages
  // The decoder's: the input's own rule for its first chunk (its mark skipped), else the
  // encoding it turned out to be, with that encoding's mark fed first so that a character
  // U+FEFF at the chunk's start stays text.
  InputEncoding encoding = InputEncoding::Auto;
  std::string_view mark;
  std::uint64_t offset = 0;                  // of bytes[0] in the input
  std::shared_ptr<const std::string> sniff;  // the input's first bytes, for hints
  // The text before ends in CR: a leading LF is its pair.
  bool lfAfterCr = false;
  // A surrogate pair may stand across two inputs of UTF-16: the first half is taken off the
  // end of one chunk's text and put before the next one's, to be encoded with its second.
  bool dropLastHalf = false;
  char16_t halfBefore = 0;
  std::string failure;  // the input ends malformed right after these bytes
};

// Cuts the inputs into chunks, one a call; the last call's chunk is marked last.
class ChunkMaker {
 public:
  ChunkMaker(std::vector<Input>& inputs, const StreamOptions& options)
      : inputs_(inputs),
        options_(options),
        // Bytes a chunk, for about as many characters as a piece: half, for two-byte letters.
        size_(std::max<std::size_t>(options.pieceSize / 2, 16)),
        buffer_(std::max<std::size_t>(options.readSize, 1), '\0') {}

  // True where every input can be cut so: the code page is the one the workers know.
  static bool Possible(const StreamOptions& options) {
    return options.from != InputEncoding::Legacy || textio::LegacyCodePageName() == "CP1251";
  }

  bool Next(Chunk& chunk) {
    chunk.bytes.clear();
    chunk.failure.clear();
    if (input_ == inputs_.size()) return true;  // no inputs at all
    if (!started_) Start();
    // The bytes left over from the last cut, then read straight into the chunk.
    chunk.bytes.assign(carry_);
    carry_.clear();
    while (!ended_ && chunk.bytes.size() < size_ + 4) {
      const std::size_t have = chunk.bytes.size();
      const std::size_t want = std::min(buffer_.size(), size_ + 4 - have);
      chunk.bytes.resize(have + want);
      const std::size_t n = inputs_[input_].read(chunk.bytes.data() + have, want);
      chunk.bytes.resize(have + n);
      ended_ = n == 0;
    }
    chunk.name = inputs_[input_].name;
    chunk.encoding = first_ ? encoding_ : road_;
    chunk.mark = first_ ? std::string_view() : mark_;
    chunk.offset = offset_;
    chunk.sniff = sniff_;
    chunk.lfAfterCr = endedInCr_;
    bool last = false;
    if (ended_) {
      if (Utf16(road_) && (offset_ + chunk.bytes.size()) % 2 != 0) {
        chunk.bytes.pop_back();  // half a character: the text stops before it
        chunk.failure = OddUtf16Message(chunk.name, offset_ + chunk.bytes.size());
        last = true;
      }
      started_ = false;
      last = last || ++input_ == inputs_.size();
    } else {
      const std::size_t cut = Cut(chunk.bytes);
      carry_.assign(std::string_view(chunk.bytes).substr(cut));
      chunk.bytes.resize(cut);
    }
    offset_ += chunk.bytes.size();
    NoteEnd(chunk.bytes);
    chunk.dropLastHalf = false;
    chunk.halfBefore = 0;
    if (half_ != 0 && (last || !OnlyMark(chunk.bytes))) std::swap(chunk.halfBefore, half_);
    if (!last && ended_ && Utf16(road_) && chunk.bytes.size() >= 2) {
      const char16_t unit = UnitBefore(chunk.bytes, chunk.bytes.size());
      if (unit >= 0xD800 && unit <= 0xDBFF) chunk.dropLastHalf = true, half_ = unit;
    }
    first_ = false;
    return last;
  }

 private:
  void Start() {
    carry_.clear();
    offset_ = 0;
    ended_ = false;
    first_ = true;
    while (carry_.size() < kSniff) {
      const std::size_t n =
          inputs_[input_].read(buffer_.data(), std::min(buffer_.size(), kSniff - carry_.size()));
      if (n == 0) {
        ended_ = true;  // not read again: a terminal would wait for a second Ctrl+D
        break;
      }
      carry_.append(buffer_.data(), n);
    }
    sniff_ = std::make_shared<const std::string>(carry_);
    encoding_ = Chosen(options_.from, carry_);
    // What the decoder makes of it, for the chunks after the first.
    if (Utf16(encoding_)) {
      road_ = encoding_;
    } else if (encoding_ == InputEncoding::Cp1251 ||
               (encoding_ == InputEncoding::Legacy && !Starts(carry_, "\xEF\xBB\xBF"))) {
      road_ = InputEncoding::Cp1251;
    } else {
      road_ = InputEncoding::Utf8;
    }
    mark_ = road_ == InputEncoding::Utf16LE   ? std::string_view("\xFF\xFE")
            : road_ == InputEncoding::Utf16BE ? std::string_view("\xFE\xFF")
            : road_ == InputEncoding::Utf8    ? std::string_view("\xEF\xBB\xBF")
                                              : std::string_view();
    started_ = true;
  }

  bool OnlyMark(std::string_view bytes) const {
    return bytes.empty() ||
           (first_ && (bytes == "\xFF\xFE" || bytes == "\xFE\xFF" || bytes == "\xEF\xBB\xBF"));
  }

  // The UTF-16 unit that ends at `at`.
  char16_t UnitBefore(std::string_view bytes, std::size_t at) const {
    const auto a = static_cast<unsigned char>(bytes[at - 2]);
    const auto b = static_cast<unsigned char>(bytes[at - 1]);
    return static_cast<char16_t>(road_ == InputEncoding::Utf16LE ? a | b << 8 : a << 8 | b);
  }

  // Where a chunk's bytes are cut: a few bytes from their end (so that the byte after the
  // cut is there to look at), moved back to a character's start and before a CR.
  std::size_t Cut(std::string_view bytes) const {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    std::size_t p = bytes.size() - 4;
    if (road_ == InputEncoding::Utf8) {
      for (int k = 0; k < 3 && p > 0 && (byte(p) & 0xC0) == 0x80; ++k) --p;
      if (p > 0 && byte(p - 1) == '\r') --p;
      return p;
    }
    if (road_ == InputEncoding::Cp1251) return p > 1 && byte(p - 1) == '\r' ? p - 1 : p;
    if ((offset_ + p) % 2 != 0) --p;
    if (p >= 4 && UnitBefore(bytes, p) >= 0xD800 && UnitBefore(bytes, p) <= 0xDBFF) p -= 2;
    if (p >= 4 && UnitBefore(bytes, p) == u'\r') p -= 2;
    return p;
  }

  // Whether the text so far ends in CR; a chunk that is only its input's mark adds nothing.
  void NoteEnd(std::string_view bytes) {
    if (OnlyMark(bytes)) return;
    if (Utf16(road_)) {
      if (bytes.size() >= 2) endedInCr_ = UnitBefore(bytes, bytes.size()) == u'\r';
    } else {
      endedInCr_ = bytes.back() == '\r';
    }
  }

  std::vector<Input>& inputs_;
  const StreamOptions& options_;
  std::size_t size_;
  std::string buffer_;
  std::size_t input_ = 0;
  bool started_ = false, ended_ = false, first_ = true;
  std::string carry_;         // the bytes after the last cut
  std::uint64_t offset_ = 0;  // of carry_[0] in the input
  std::shared_ptr<const std::string> sniff_;
  InputEncoding encoding_ = InputEncoding::Auto, road_ = InputEncoding::Utf8;
  std::string_view mark_;
  bool endedInCr_ = false;
  char16_t half_ = 0;  // the first half of a pair that the next input may complete
};

// The chunks, cut on a thread of their own.
class ChunkReader {
 public:
  ChunkReader(std::vector<Input>& inputs, const StreamOptions& options)
      : maker_(inputs, options), thread_([this] { Read(); }) {}
  ~ChunkReader() {
    queue_.Stop();
    thread_.join();
  }
  ChunkReader(const ChunkReader&) = delete;
  ChunkReader& operator=(const ChunkReader&) = delete;

  std::pair<Chunk, bool> Pop() { return queue_.Pop(); }
  void GiveBack(Chunk chunk) { queue_.GiveBack(std::move(chunk)); }

 private:
  void Read() {
    try {
      Chunk chunk;
      for (bool last = false; !last;) {
        last = maker_.Next(chunk);
        if (!queue_.Push(chunk, last)) return;
      }
    } catch (...) {
      queue_.Fail(std::current_exception());
    }
  }

  ChunkMaker maker_;
  // Chunks are small: enough of them that the workers never wait for the reader's turn.
  BoundedQueue<Chunk, 16> queue_;
  std::thread thread_;  // last: it starts once the rest is there
};

// Decodes a chunk into `text`: everything before a malformed sequence (as the decoder
// leaves it), whose message goes into `failure`.
void Decode(const Chunk& chunk, std::u16string& text, std::string& failure) {
  text.clear();
  failure = chunk.failure;
  TextDecoder decoder(chunk.encoding, chunk.name);
  try {
    decoder.Feed(chunk.mark, text);
    decoder.Feed(std::string_view(chunk.bytes), text);
    decoder.Finish(text);
  } catch (const textio::MalformedText& error) {
    const std::size_t at = static_cast<std::size_t>(error.offset() - chunk.mark.size());
    failure = MalformedMessage(
        chunk.name, chunk.offset + at, *chunk.sniff,
        at < chunk.bytes.size() ? std::optional<unsigned char>(
                                      static_cast<unsigned char>(std::string_view(chunk.bytes)[at]))
                                : std::nullopt);
  }
}

std::size_t CipherThreads(const StreamOptions& options) {
  if (options.threads != 0) return options.threads;
  return CipherThreadsFor(ProcessorsAvailable());
}

// One piece of the text on its way through the cipher and the encoding.
struct Job {
  Chunk chunk;  // bytes to decode first, on the road that decodes on the workers
  bool decode = false;
  std::u16string text;
  std::u16string normalized;       // the text with CR LF line breaks
  Uninitialized<char16_t> result;  // where the cipher writes when it cannot write over the text
  std::string bytes;
  std::string failure;   // the text ends malformed after these bytes
  char32_t missing = 0;  // the code page lacks this character, which the bytes stop before
  bool first = false;
  bool done = false;
  std::exception_ptr error;
};

textio::Missing MissingCharacters(const StreamOptions& options) {
  return options.substitute ? textio::Missing::Substitute : textio::Missing::Refuse;
}

// A character the code page lacks, after `before` characters of the output (one byte each).
std::string MissingMessage(const StreamOptions& options, char32_t character, std::uint64_t before) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
  const std::string page =
      options.to == OutputEncoding::Cp1251 ? std::string("CP1251") : textio::LegacyCodePageName();
  return "--to: " + Format(_("character %s of the output, %s, is not in %s (--substitute writes "
                             "\"?\" for it)"),
                           {std::to_string(before + 1), code, page});
}

// Without a cipher the text is only encoded.
void RunJob(const TextCipher* cipher, const StreamOptions& options, Job& job) {
  try {
    if (job.decode) {
      Decode(job.chunk, job.text, job.failure);
      if (options.crlf) {
        if (job.chunk.lfAfterCr && !job.text.empty() && job.text.front() == u'\n') {
          job.text.erase(0, 1);
        }
        CrLfNormalizer normalizer;
        job.normalized.clear();
        normalizer.Feed(job.text, job.normalized);
        normalizer.Finish(job.normalized);
        job.text.swap(job.normalized);
      }
      if (job.chunk.dropLastHalf && job.failure.empty()) job.text.pop_back();
      if (job.chunk.halfBefore != 0) job.text.insert(0, 1, job.chunk.halfBefore);
    }
    std::u16string_view text = job.text;
    if (cipher == nullptr) {
    } else if (cipher->InPlace()) {
      job.text.resize(cipher->Apply(job.text.data(), job.text.size(), job.text.data()));
      text = job.text;
    } else {
      job.result.resize(cipher->ResultCapacity(job.text.size()));
      job.result.resize(cipher->Apply(job.text.data(), job.text.size(), job.result.data()));
      text = job.result;
    }
    job.bytes.clear();
    TextEncoder encoder(options.to, options.utf8Mark, MissingCharacters(options));
    // The byte-order mark belongs to the first piece only.
    if (!job.first) encoder.Feed({}, job.bytes), job.bytes.clear();
    encoder.Feed(text, job.bytes);
    encoder.Finish(job.bytes);
  } catch (const textio::Unrepresentable& missing) {
    job.missing = missing.character();
  } catch (...) {
    job.error = std::current_exception();
  }
}

// Threads that run jobs as they come; the caller takes them back in the order it gave them.
class Workers {
 public:
  Workers(std::size_t count, const TextCipher* cipher, const StreamOptions& options) {
    for (std::size_t i = 0; i < count; ++i) {
      threads_.emplace_back([this, cipher, &options] {
        for (;;) {
          Job* job = nullptr;
          {
            std::unique_lock lock(mutex_);
            work_.wait(lock, [&] { return !waiting_.empty() || stopped_; });
            if (waiting_.empty()) return;
            job = waiting_.front();
            waiting_.pop_front();
          }
          RunJob(cipher, options, *job);
          std::lock_guard lock(mutex_);
          job->done = true;
          done_.notify_one();  // only the calling thread waits for it
        }
      });
    }
  }
  ~Workers() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
      work_.notify_all();
    }
    for (std::thread& thread : threads_) thread.join();
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  void Give(Job& job) {
    std::lock_guard lock(mutex_);
    job.done = false;
    waiting_.push_back(&job);
    work_.notify_one();
  }
  void Await(Job& job) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return job.done; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable done_;
  std::deque<Job*> waiting_;
  bool stopped_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace

std::size_t CipherThreadsFor(std::size_t processors) {
  constexpr std::size_t kMost = 8;
  if (processors <= 1) return 1;
  return std::clamp<std::size_t>(processors - 1, 2, kMost);
}

void StreamText(std::vector<Input>& inputs, const StreamOptions& options,
                const TextTransform& transform, const WriteFunction& write) {
  PieceReader reader(inputs, options, true);
  std::u16string result;
  std::string encoded;
  TextEncoder encoder(options.to, options.utf8Mark);
  for (bool last = false; !last;) {
    auto [piece, isLast] = reader.Pop();
    last = isLast;
    transform(piece, last, result);
    encoded.clear();
    encoder.Feed(result, encoded);
    if (last) encoder.Finish(encoded);
    if (!encoded.empty()) write(encoded);
    reader.GiveBack(std::move(piece));
  }
}

// The reading thread decodes; the pieces are cut where the cipher and the encoding may cut
// them and go to the workers, at most two more at a time than there are workers; the
// calling thread writes each piece's bytes as soon as those before it are written. With one
// thread the calling thread does the work itself.
namespace {

void StreamPieces(std::vector<Input>& inputs, const StreamOptions& options,
                  const TextCipher* cipher, const WriteFunction& write) {
  // Made once here, so that the workers' encoders find the code page ready.
  const TextEncoder warmUp(options.to, options.utf8Mark);
  const std::size_t threads = CipherThreads(options);
  std::vector<Job> jobs(threads > 1 ? threads + 2 : 1);
  std::deque<Job*> running;
  std::unique_ptr<Workers> workers;
  // Alone, the calling thread reads too, in pieces that stay in the processor's cache.
  StreamOptions pieces = options;
  if (threads == 1) {
    pieces.readSize = std::min<std::size_t>(options.readSize, 1 << 15);
    pieces.pieceSize = std::min<std::size_t>(options.pieceSize, 1 << 15);
  }
  // With workers they decode too, each its own chunk of bytes; but the square's pairs stand
  // at multiples of three characters of the whole text, which only decoding in order can tell.
  const bool chunks = threads > 1 && ChunkMaker::Possible(options) &&
                      !(cipher != nullptr && cipher->kind() == CipherKind::Square &&
                        cipher->operation() == Operation::Decrypt);
  std::optional<PieceReader> reader;
  std::optional<ChunkReader> chunkReader;
  if (chunks) {
    chunkReader.emplace(inputs, options);
  } else {
    reader.emplace(inputs, pieces, threads > 1);
  }

  std::uint64_t written = 0;
  auto finish = [&](Job& job) {
    if (workers) workers->Await(job);
    if (job.error) std::rethrow_exception(job.error);
    if (!job.bytes.empty()) write(job.bytes);
    written += job.bytes.size();
    if (job.missing != 0)
      throw Error(std::string_view(MissingMessage(options, job.missing, written)));
    if (!job.failure.empty()) throw Error(std::string_view(job.failure));
  };
  auto drain = [&] {
    while (!running.empty()) {
      finish(*running.front());
      running.pop_front();
    }
  };
  auto start = [&](Job& job) {
    if (threads > 1 && !workers) workers = std::make_unique<Workers>(threads, cipher, options);
    if (workers) {
      workers->Give(job);
    } else {
      RunJob(cipher, options, job);
    }
  };

  std::size_t next = 0;
  bool first = true;
  auto take = [&]() -> Job& {
    if (running.size() == jobs.size()) {
      finish(*running.front());
      running.pop_front();
    }
    Job& job = jobs[next];
    next = (next + 1) % jobs.size();
    job.first = first;
    first = false;
    job.error = nullptr;
    job.failure.clear();
    job.missing = 0;
    return job;
  };
  // When the reader fails, what was read before the failure is still written, in order.
  auto pop = [&](auto& from) {
    try {
      return from.Pop();
    } catch (...) {
      const std::exception_ptr failure = std::current_exception();
      drain();
      std::rethrow_exception(failure);
    }
  };

  if (chunks) {
    for (bool last = false; !last;) {
      std::pair<Chunk, bool> popped = pop(*chunkReader);
      last = popped.second;
      Job& job = take();
      std::swap(job.chunk, popped.first);
      chunkReader->GiveBack(std::move(popped.first));
      job.decode = true;
      start(job);
      running.push_back(&job);
    }
    drain();
    return;
  }

  std::u16string held;  // the end of a piece that must wait for the next
  for (bool last = false; !last;) {
    // When the reader fails, what is held is the end of the text before the failure: it goes
    // through as the last piece (the square's last pair, whole or not) before the failure.
    std::pair<std::u16string, bool> popped;
    std::exception_ptr failure;
    try {
      popped = reader->Pop();
    } catch (...) {
      failure = std::current_exception();
      popped.second = true;
    }
    auto& [piece, isLast] = popped;
    last = isLast;
    Job& job = take();
    job.decode = false;
    if (held.empty()) {
      job.text.swap(piece);  // the job's former text goes back to the reader
    } else {
      job.text.swap(held);
      job.text += piece;
    }
    reader->GiveBack(std::move(piece));
    const std::size_t end = last ? job.text.size() : PieceEnd(cipher, job.text);
    held.assign(job.text, end);
    job.text.resize(end);
    start(job);
    running.push_back(&job);
    if (failure) {
      drain();
      std::rethrow_exception(failure);
    }
  }
  drain();
}

}  // namespace

void StreamCipher(std::vector<Input>& inputs, const StreamOptions& options,
                  const CipherRequest& request, const WriteFunction& write) {
  const TextCipher cipher(request.kind, request.operation, request.keyText);
  StreamPieces(inputs, options, &cipher, write);
}

void StreamConvert(std::vector<Input>& inputs, const StreamOptions& options,
                   const WriteFunction& write) {
  StreamPieces(inputs, options, nullptr, write);
}

}  // namespace tainor::cli
