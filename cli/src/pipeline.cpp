#include "pipeline.h"

#include <algorithm>

namespace tainor::cli {

void CipherStream::Run(std::u16string_view piece, std::u16string& out) {
  if (piece.empty()) return;
  piece_.assign(piece);
  out += ProcessText(piece_, request_.kind, request_.operation, request_.keyText);
}

void CipherStream::Feed(std::u16string_view text, std::u16string& out) {
  if (request_.kind != CipherKind::Square || request_.operation == Operation::Encrypt) {
    Run(text, out);
    return;
  }
  if (!held_.empty()) {
    const std::size_t take = std::min(text.size(), 3 - held_.size());
    held_.append(text.substr(0, take));
    text.remove_prefix(take);
    if (held_.size() < 3) return;
    Run(held_, out);
    held_.clear();
  }
  const std::size_t whole = text.size() - text.size() % 3;
  Run(text.substr(0, whole), out);
  held_.assign(text.substr(whole));
}

void CipherStream::Finish(std::u16string& out) {
  Run(held_, out);  // a last pair without its blank, or one character that decodes to nothing
  held_.clear();
}

void StreamText(std::vector<Input>& inputs, const StreamOptions& options,
                const TextTransform& transform, const WriteFunction& write) {
  std::string buffer(std::max<std::size_t>(options.readSize, 1), '\0');
  std::u16string decoded, normalized, result;
  std::string encoded;
  CrLfNormalizer normalizer;
  TextEncoder encoder(options.to, options.utf8Mark);
  const std::size_t pieceSize = std::max<std::size_t>(options.pieceSize, 3);

  // Hands the decoded text on in pieces of at most pieceSize characters.
  auto pass = [&](bool last) {
    std::u16string_view text = decoded;
    if (options.crlf) {
      normalized.clear();
      normalizer.Feed(decoded, normalized);
      if (last) normalizer.Finish(normalized);
      text = normalized;
    }
    do {
      const std::u16string_view piece = text.substr(0, std::min(text.size(), pieceSize));
      text.remove_prefix(piece.size());
      result.clear();
      transform(piece, last && text.empty(), result);
      encoded.clear();
      encoder.Feed(result, encoded);
      if (last && text.empty()) encoder.Finish(encoded);
      if (!encoded.empty()) write(encoded);
    } while (!text.empty());
    decoded.clear();
  };

  for (Input& input : inputs) {
    TextDecoder decoder(options.from, input.name);
    for (;;) {
      const std::size_t n = input.read(buffer.data(), buffer.size());
      if (n == 0) break;
      decoder.Feed(std::string_view(buffer.data(), n), decoded);
      if (decoded.size() >= pieceSize) pass(false);
    }
    decoder.Finish(decoded);
  }
  pass(true);
}

void StreamCipher(std::vector<Input>& inputs, const StreamOptions& options,
                  const CipherRequest& request, const WriteFunction& write) {
  CipherStream cipher(request);
  StreamText(
      inputs, options,
      [&](std::u16string_view piece, bool last, std::u16string& out) {
        cipher.Feed(piece, out);
        if (last) cipher.Finish(out);
      },
      write);
}

}  // namespace tainor::cli
