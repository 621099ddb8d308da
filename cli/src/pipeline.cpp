#include "pipeline.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "messages.h"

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

// Decoded pieces on their way from the reading thread to the cipher, at most kDepth at a
// time, so that memory stays bounded; and the reader's failure, if it fails. Used pieces
// come back as spares, so that their memory is not given back and asked for again.
class PieceQueue {
 public:
  static constexpr std::size_t kDepth = 4;

  // False when the consumer has stopped: the reader ends.
  bool Push(std::u16string& piece, bool last) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return pieces_.size() < kDepth || stopped_; });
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
  std::pair<std::u16string, bool> Pop() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !pieces_.empty() || error_; });
    if (pieces_.empty()) std::rethrow_exception(error_);
    auto piece = std::move(pieces_.front());
    pieces_.pop_front();
    changed_.notify_all();
    return piece;
  }
  void GiveBack(std::u16string piece) {
    std::lock_guard lock(mutex_);
    if (spares_.size() < kDepth) spares_.push_back(std::move(piece));
  }
  void Stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }

 private:
  std::u16string TakeSpare() {
    if (spares_.empty()) return {};
    std::u16string spare = std::move(spares_.back());
    spares_.pop_back();
    spare.clear();
    return spare;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<std::u16string, bool>> pieces_;
  std::vector<std::u16string> spares_;
  std::exception_ptr error_;
  bool stopped_ = false;
};

bool Utf16(InputEncoding encoding) {
  return encoding == InputEncoding::Utf16LE || encoding == InputEncoding::Utf16BE;
}

// Reads and decodes the inputs into pieces of the text, one piece a call. Each input's
// first bytes (up to kSniff) are gathered before it is decoded: by them --from auto takes
// UTF-16 without a mark where its zero bytes show it, and a malformed text's message
// suggests the --from that would read it. When an input turns out to be malformed, the
// piece that ends where the bad sequence starts comes first; the failure comes with the
// next call.
class PieceMaker {
 public:
  static constexpr std::size_t kSniff = 4096;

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
        for (;;) {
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

  // Gathers the input's first bytes and chooses how to read it.
  void Start(std::u16string& piece) {
    sniff_.clear();
    fed_ = 0;
    while (sniff_.size() < kSniff) {
      const std::size_t n =
          inputs_[input_].read(buffer_.data(), std::min(buffer_.size(), kSniff - sniff_.size()));
      if (n == 0) break;
      sniff_.append(buffer_.data(), n);
    }
    encoding_ = options_.from;
    const bool marked = sniff_.rfind("\xFF\xFE", 0) == 0 || sniff_.rfind("\xFE\xFF", 0) == 0;
    if (marked && (encoding_ == InputEncoding::Auto || encoding_ == InputEncoding::Legacy)) {
      encoding_ = sniff_[0] == '\xFF' ? InputEncoding::Utf16LE : InputEncoding::Utf16BE;
    } else if (encoding_ == InputEncoding::Auto && sniff_.rfind("\xEF\xBB\xBF", 0) != 0) {
      encoding_ = ShownByZeros().value_or(InputEncoding::Auto);
    }
    decoder_.emplace(encoding_, inputs_[input_].name);
    Feed(sniff_, piece);
  }

  // UTF-16 whose zero bytes stand only at the places of one byte order's high bytes.
  std::optional<InputEncoding> ShownByZeros() const {
    std::size_t zeros[2] = {0, 0};
    for (std::size_t i = 0; i < sniff_.size(); ++i) zeros[i % 2] += sniff_[i] == '\0';
    if (zeros[0] == 0 && zeros[1] != 0) return InputEncoding::Utf16LE;
    if (zeros[1] == 0 && zeros[0] != 0) return InputEncoding::Utf16BE;
    return std::nullopt;
  }

  void Feed(std::string_view bytes, std::u16string& piece) {
    const TextDecoder before = *decoder_;
    const std::size_t length = piece.size();
    try {
      decoder_->Feed(bytes, piece);
    } catch (const textio::MalformedText& error) {
      piece.resize(length);
      // The same bytes again, up to the bad sequence: every sequence before it is whole.
      TextDecoder again = before;
      const std::uint64_t offset = error.offset();
      if (offset > fed_) again.Feed(bytes.substr(0, offset - fed_), piece);
      try {
        again.Finish(piece);
      } catch (const textio::MalformedText&) {
        // The bad sequence began in the bytes held back: nothing of it was decoded.
      }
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
      throw Malformed{Format(
          _("%s: UTF-16 text of an odd number of bytes: its last byte, at %s, is half a character"),
          {inputs_[input_].name, std::to_string(fed_ - 1)})};
    }
    const std::size_t length = piece.size();
    try {
      decoder_->Finish(piece);
    } catch (const textio::MalformedText& error) {
      // Held back to the end: a sequence cut off there, or (in an input of fewer than three
      // bytes) the whole input.
      if (fed_ < 3) {
        piece.resize(length);
        TextDecoder again(encoding_, inputs_[input_].name);
        again.Feed(std::string_view(sniff_).substr(0, error.offset()), piece);
        try {
          again.Finish(piece);
        } catch (const textio::MalformedText&) {
        }
      }
      Fail(error.offset(),
           error.offset() < sniff_.size()
               ? std::optional<unsigned char>(static_cast<unsigned char>(sniff_[error.offset()]))
               : std::nullopt);
    }
    decoder_.reset();
  }

  // The message names the input and the offset and, where the bytes look like another
  // encoding, the --from that would read them.
  [[noreturn]] void Fail(std::uint64_t offset, std::optional<unsigned char> bad) const {
    std::string message = Format(_("%s: not valid UTF-8 text at byte %s"),
                                 {inputs_[input_].name, std::to_string(offset)});
    if (const std::optional<InputEncoding> utf16 = ShownByZeros()) {
      message +=
          "; " + Format(_("it looks like UTF-16 without a byte-order mark: try %s"),
                        {*utf16 == InputEncoding::Utf16LE ? "--from utf-16le" : "--from utf-16be"});
    } else if (bad && (*bad >= 0xC0 || *bad == 0xA8 || *bad == 0xB8)) {
      message += "; " + Format(_("it looks like the code page %s: try %s"),
                               {textio::LegacyCodePageName(), "--from legacy"});
    }
    throw Malformed{message};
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
  PieceQueue queue_;
  std::u16string spare_;
  std::thread thread_;
};

// How many threads the cipher may use: the processors this process may run on, less the
// reading thread, and a few at most.
std::size_t CipherThreads(const StreamOptions& options) {
  if (options.threads != 0) return options.threads;
  constexpr std::size_t kMost = 8;
  cpu_set_t set;
  CPU_ZERO(&set);
  std::size_t processors = 1;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    processors = static_cast<std::size_t>(CPU_COUNT(&set));
  }
  return std::clamp<std::size_t>(processors > 1 ? processors - 1 : 1, 1, kMost);
}

// One piece of the text on its way through the cipher and the encoding.
struct Job {
  std::u16string text;
  std::u16string result;  // where the cipher writes when it cannot write over the text
  std::string bytes;
  bool first = false;
  bool done = false;
  std::exception_ptr error;
};

// Without a cipher the text is only encoded.
void RunJob(const TextCipher* cipher, const StreamOptions& options, Job& job) {
  try {
    std::u16string* text = &job.text;
    if (cipher == nullptr) {
    } else if (cipher->InPlace()) {
      job.text.resize(cipher->Apply(job.text.data(), job.text.size(), job.text.data()));
    } else {
      job.result.resize(cipher->ResultCapacity(job.text.size()));
      job.result.resize(cipher->Apply(job.text.data(), job.text.size(), job.result.data()));
      text = &job.result;
    }
    job.bytes.clear();
    TextEncoder encoder(options.to, options.utf8Mark);
    // The byte-order mark belongs to the first piece only.
    if (!job.first) encoder.Feed({}, job.bytes), job.bytes.clear();
    encoder.Feed(*text, job.bytes);
    encoder.Finish(job.bytes);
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
  PieceReader reader(inputs, pieces, threads > 1);

  auto finish = [&](Job& job) {
    if (workers) workers->Await(job);
    if (job.error) std::rethrow_exception(job.error);
    if (!job.bytes.empty()) write(job.bytes);
  };
  auto start = [&](Job& job) {
    if (threads > 1 && !workers) workers = std::make_unique<Workers>(threads, cipher, options);
    if (workers) {
      workers->Give(job);
    } else {
      RunJob(cipher, options, job);
    }
  };

  std::u16string held;  // the end of a piece that must wait for the next
  std::size_t next = 0;
  bool first = true;
  for (bool last = false; !last;) {
    std::pair<std::u16string, bool> popped;
    try {
      popped = reader.Pop();
    } catch (...) {
      // The reader failed: what was read before the failure is still written, in order.
      const std::exception_ptr failure = std::current_exception();
      while (!running.empty()) {
        finish(*running.front());
        running.pop_front();
      }
      std::rethrow_exception(failure);
    }
    auto& [piece, isLast] = popped;
    last = isLast;
    if (running.size() == jobs.size()) {
      finish(*running.front());
      running.pop_front();
    }
    Job& job = jobs[next];
    next = (next + 1) % jobs.size();
    job.text.swap(held);
    job.text += piece;
    reader.GiveBack(std::move(piece));
    const std::size_t end = last ? job.text.size() : PieceEnd(cipher, job.text);
    held.assign(job.text, end);
    job.text.resize(end);
    job.first = first;
    first = false;
    job.error = nullptr;
    start(job);
    running.push_back(&job);
  }
  while (!running.empty()) {
    finish(*running.front());
    running.pop_front();
  }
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
