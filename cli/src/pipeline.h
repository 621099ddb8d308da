// The road of a text through the command-line program: inputs are decoded one after
// another into one text on a reading thread; the text goes through the cipher and the
// encoding piece by piece, on several threads for a long text, and the pieces are written
// in their order. Memory stays the same whatever the size of the text.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tainor/engine.h"
#include "tainor/errors.h"
#include "tainor/utf8.h"
#include "textio/codec.h"

namespace tainor::cli {

// The text-file layer's encodings, and the one error type, under the names used here.
using Error = tainor::Exception;
using tainor::DecodeUtf8Leniently;
using textio::CodecInstructions;
using textio::CrLfNormalizer;
using textio::InputEncoding;
using textio::LimitCodecInstructions;
using textio::OutputEncoding;
using textio::TextDecoder;
using textio::TextEncoder;

// Reads up to n bytes into the buffer; 0 at the end. Throws Error when reading fails.
using ReadFunction = std::function<std::size_t(char* buffer, std::size_t n)>;
// Takes bytes of the output; throws Error when they cannot be written.
using WriteFunction = std::function<void(std::string_view bytes)>;

struct Input {
  std::string name;  // for messages
  ReadFunction read;
};

struct CipherRequest {
  CipherKind kind = CipherKind::Atbash;
  Operation operation = Operation::Encrypt;
  std::u16string keyText;  // only for the keyed Caesar
};

struct StreamOptions {
  InputEncoding from = InputEncoding::Auto;
  OutputEncoding to = OutputEncoding::Utf8;
  bool crlf = false;      // line breaks as the window makes them: CR LF
  bool utf8Mark = false;  // a byte-order mark before UTF-8 output
  // A character the output's code page lacks becomes "?"; else the output stops before it
  // with an error that names it and where it stands.
  bool substitute = false;
  std::size_t readSize = 1 << 18;   // bytes per read
  std::size_t pieceSize = 1 << 19;  // 16-bit characters gathered before a cipher call
  // Threads for the cipher and the encoding: 0 for as many as the processors the program may
  // run on (a few at most), 1 for the calling thread alone.
  std::size_t threads = 0;
};

// Ciphers a text piece by piece so that the result equals ProcessText on the whole text:
// the shift ciphers and the square's encryption work character by character, and the
// square's decryption reads pairs at the places 1, 4, 7, ... of the whole text, so its
// pieces are cut at multiples of three. Throws EConvertError for a rejected key.
class CipherStream {
 public:
  explicit CipherStream(const CipherRequest& request)
      : cipher_(request.kind, request.operation, request.keyText) {}
  // Replaces `out` with the result of the piece so far; `piece` may be changed.
  void Feed(std::u16string& piece, std::u16string& out);
  void Finish(std::u16string& out);

 private:
  TextCipher cipher_;
  std::u16string held_;  // the square's pair that has not arrived whole
};

// Decodes the inputs (each by its own mark), joins their texts, optionally makes CR LF
// line breaks, runs `transform` on the text piece by piece and writes the encoded result.
// The transform is given each piece (which it may change) and replaces `out` with its
// result; `last` is set for the last piece, which may be empty.
using TextTransform = std::function<void(std::u16string& piece, bool last, std::u16string& out)>;
void StreamText(std::vector<Input>& inputs, const StreamOptions& options,
                const TextTransform& transform, const WriteFunction& write);

// The threads for the cipher and the encoding on this many processors: one less, for the
// reading thread, and a few at most; but both where there are two: the reading thread's share
// (reading and cutting bytes, or decoding in order for the square's decryption) is small
// beside theirs, and one worker alone left the other processor mostly idle.
std::size_t CipherThreadsFor(std::size_t processors);

// StreamText with the cipher, on several threads (StreamOptions::threads).
void StreamCipher(std::vector<Input>& inputs, const StreamOptions& options,
                  const CipherRequest& request, const WriteFunction& write);
// The same without a cipher: the text re-encoded.
void StreamConvert(std::vector<Input>& inputs, const StreamOptions& options,
                   const WriteFunction& write);

}  // namespace tainor::cli
