#include "pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace tainor::cli {

void CipherStream::Feed(std::u16string& piece, std::u16string& out) {
  out.clear();
  if (request_.kind == CipherKind::Square && request_.operation == Operation::Decrypt) {
    piece.insert(0, held_);
    const std::size_t whole = piece.size() - piece.size() % 3;
    held_.assign(piece, whole);
    piece.resize(whole);
  }
  if (!piece.empty()) out = ProcessText(piece, request_.kind, request_.operation, request_.keyText);
}

void CipherStream::Finish(std::u16string& out) {
  // A last pair without its blank, or one character that decodes to nothing.
  out.clear();
  if (!held_.empty()) out = ProcessText(held_, request_.kind, request_.operation, request_.keyText);
  held_.clear();
}

namespace {

// Decoded pieces on their way from the reading thread to the cipher, at most kDepth at a
// time, so that memory stays bounded; and the reader's failure, if it fails.
class PieceQueue {
 public:
  static constexpr std::size_t kDepth = 4;

  // False when the consumer has stopped: the reader ends.
  bool Push(std::u16string piece, bool last) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return pieces_.size() < kDepth || stopped_; });
    if (stopped_) return false;
    pieces_.push_back({std::move(piece), last});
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
  void Stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<std::u16string, bool>> pieces_;
  std::exception_ptr error_;
  bool stopped_ = false;
};

}  // namespace

// Reading and decoding run on a thread of their own, beside the cipher and the encoding,
// which stay on the calling thread (the engine's working text belongs to one thread).
void StreamText(std::vector<Input>& inputs, const StreamOptions& options,
                const TextTransform& transform, const WriteFunction& write) {
  PieceQueue queue;
  std::thread reader([&] {
    try {
      std::string buffer(std::max<std::size_t>(options.readSize, 1), '\0');
      std::u16string decoded, normalized;
      CrLfNormalizer normalizer;
      auto pass = [&](bool last) {
        if (options.crlf) {
          normalized.clear();
          normalizer.Feed(decoded, normalized);
          if (last) normalizer.Finish(normalized);
          decoded.swap(normalized);
        }
        const bool going = queue.Push(std::move(decoded), last);
        decoded = std::u16string();
        return going;
      };
      for (Input& input : inputs) {
        TextDecoder decoder(options.from, input.name);
        for (;;) {
          const std::size_t n = input.read(buffer.data(), buffer.size());
          if (n == 0) break;
          decoder.Feed(std::string_view(buffer.data(), n), decoded);
          if (decoded.size() >= options.pieceSize && !pass(false)) return;
        }
        decoder.Finish(decoded);
      }
      pass(true);
    } catch (...) {
      queue.Fail(std::current_exception());
    }
  });

  try {
    std::u16string result;
    std::string encoded;
    TextEncoder encoder(options.to, options.utf8Mark);
    for (bool last = false; !last;) {
      auto [piece, isLast] = queue.Pop();
      last = isLast;
      transform(piece, last, result);
      encoded.clear();
      encoder.Feed(result, encoded);
      if (last) encoder.Finish(encoded);
      if (!encoded.empty()) write(encoded);
    }
  } catch (...) {
    queue.Stop();
    reader.join();
    throw;
  }
  reader.join();
}

void StreamCipher(std::vector<Input>& inputs, const StreamOptions& options,
                  const CipherRequest& request, const WriteFunction& write) {
  CipherStream cipher(request);
  StreamText(
      inputs, options,
      [&](std::u16string& piece, bool last, std::u16string& out) {
        cipher.Feed(piece, out);
        if (last) {
          std::u16string rest;
          cipher.Finish(rest);
          out += rest;
        }
      },
      write);
}

}  // namespace tainor::cli
