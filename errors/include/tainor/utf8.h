// UTF-8 of the program's own texts, written once for all of them: the text files'
// encoder, the clipboard's copy and the messages use this one encoder (with its vector
// steps), so that they agree byte for byte; a lone surrogate half becomes U+FFFD in each.
// Lenient decoding is for texts that may be damaged and must still be shown: a message
// that quotes a key or a file name, an argument on the command line. Strict decoding of
// text files lives in the text-file layer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tainor/vector_road.h"

namespace tainor {

// The most bytes the UTF-8 of `units` 16-bit characters takes.
constexpr std::size_t Utf8Capacity(std::size_t units) { return 3 * units; }

// The bytes EncodeUtf8 writes for the text.
std::size_t Utf8Length(std::u16string_view text);

// Writes the UTF-8 of the text from `out` and returns the end of what it wrote; writes
// nothing at or past `end`, which must leave room for Utf8Length(text) bytes (the vector
// steps stop where the room left is short of a step's). A lone surrogate half (a last
// high one too) becomes U+FFFD.
char* EncodeUtf8(std::u16string_view text, char* out, const char* end);

// For tests and benchmarks: the encoder's vector steps take at most this road (and what
// TAINOR_SIMD allows), until called again.
void LimitUtf8Road(VectorRoad road);

// Each byte that starts no well-formed sequence becomes U+FFFD.
std::u16string DecodeUtf8Leniently(std::string_view bytes);

// EncodeUtf8 into a string.
std::string EncodeUtf8Leniently(std::u16string_view text);

}  // namespace tainor
