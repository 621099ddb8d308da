#include "tainor/engine.h"

#include <utility>

namespace tainor {

std::u16string s;

namespace {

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

// A key text may hold a lone surrogate half; it becomes U+FFFD rather than invalid UTF-8.
std::string ToUtf8(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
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

}  // namespace

Exception::Exception(std::u16string message)
    : message_(std::move(message)), utf8_(ToUtf8(message_)) {}

std::u16string ProcessText(std::u16string text, CipherKind kind, Operation operation,
                           const std::u16string& keyText) {
  s = std::move(text);
  switch (kind) {
    case CipherKind::Atbash:
      AtbashCipher();
      break;
    case CipherKind::Caesar:
      CaesarCipher(operation);
      break;
    case CipherKind::KeyedCaesar:
      KeyedCaesarCipher(keyText, operation);
      break;
    case CipherKind::Square:
      SquareCipher(operation);
      break;
  }
  std::u16string result = std::move(s);
  s.clear();
  return result;
}

}  // namespace tainor
