// Lenient UTF-8 for texts that may be damaged and must still be shown: a message that
// quotes a key or a file name, an argument on the command line. Strict decoding of text
// files lives in the text-file layer.
#pragma once

#include <string>
#include <string_view>

namespace tainor {

// Each byte that starts no well-formed sequence becomes U+FFFD.
std::u16string DecodeUtf8Leniently(std::string_view bytes);

// A lone surrogate half (a key text can hold one) becomes U+FFFD rather than invalid UTF-8.
std::string EncodeUtf8Leniently(std::u16string_view text);

}  // namespace tainor
