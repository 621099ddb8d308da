#include "pipeline.h"

#include <algorithm>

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

void StreamText(std::vector<Input>& inputs, const StreamOptions& options,
                const TextTransform& transform, const WriteFunction& write) {
  std::string buffer(std::max<std::size_t>(options.readSize, 1), '\0');
  std::u16string decoded, normalized, result;
  std::string encoded;
  CrLfNormalizer normalizer;
  TextEncoder encoder(options.to, options.utf8Mark);

  auto pass = [&](bool last) {
    std::u16string* piece = &decoded;
    if (options.crlf) {
      normalized.clear();
      normalizer.Feed(decoded, normalized);
      if (last) normalizer.Finish(normalized);
      piece = &normalized;
    }
    transform(*piece, last, result);
    encoded.clear();
    encoder.Feed(result, encoded);
    if (last) encoder.Finish(encoded);
    if (!encoded.empty()) write(encoded);
    decoded.clear();
  };

  for (Input& input : inputs) {
    TextDecoder decoder(options.from, input.name);
    for (;;) {
      const std::size_t n = input.read(buffer.data(), buffer.size());
      if (n == 0) break;
      decoder.Feed(std::string_view(buffer.data(), n), decoded);
      if (decoded.size() >= options.pieceSize) pass(false);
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
