/*
 * Builds the error type's two forms of a message, 16-bit text and UTF-8, each constructor deriving
 * one from the other. The two converters never fail: they put U+FFFD where the input is malformed
 * and go on, so an error about a damaged name can still be reported.
 */
#include "tainor/errors.h"
#include "tainor/utf8.h"

#include <utility>

namespace tainor {

namespace {

// Takes code points up to 0x10FFFF and does not check for surrogates; the caller replaces lone
// halves first.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string EncodeUtf8Leniently(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step below skips
      // the second half.
      AppendUtf8(out, 0x10000 + ((char32_t{c} - 0xD800) << 10) + (char32_t{text[i + 1]} - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

std::u16string DecodeUtf8Leniently(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char b = p[i];
    int length = b < 0x80                 ? 1
                 : b >= 0xC2 && b <= 0xDF ? 2
                 : b >= 0xE0 && b <= 0xEF ? 3
                 : b >= 0xF0 && b <= 0xF4 ? 4
                                          : 0;
    // The second byte has narrower bounds after some leads: E0 and F0 would otherwise allow
    // overlong forms, ED surrogates, and F4 values above 0x10FFFF.
    unsigned char low = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
    unsigned char high = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
    for (int k = 1; k < length; ++k) {
      const std::size_t at = i + static_cast<std::size_t>(k);
      if (at >= n || (k == 1 ? (p[at] < low || p[at] > high) : (p[at] & 0xC0) != 0x80)) {
        length = 0;
        break;
      }
    }
    // Only one byte is given up, and the next is tried as a new start: E4 B8 41 becomes two U+FFFD
    // and then "A".
    if (length == 0) {
      text.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    char32_t c = length == 1 ? b : b & (0x7F >> length);
    for (int k = 1; k < length; ++k) c = c << 6 | (p[i + static_cast<std::size_t>(k)] & 0x3F);
    if (c >= 0x10000) {
      text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      text.push_back(static_cast<char16_t>(c));
    }
    i += static_cast<std::size_t>(length);
  }
  return text;
}

Exception::Exception(std::string_view utf8Message)
    : message_(DecodeUtf8Leniently(utf8Message)), utf8_(utf8Message) {}

// message_ must stay declared before utf8_, because utf8_ is encoded from the member after the
// parameter has been moved into it.
Exception::Exception(std::u16string message)
    : message_(std::move(message)), utf8_(EncodeUtf8Leniently(message_)) {}

}  // namespace tainor
