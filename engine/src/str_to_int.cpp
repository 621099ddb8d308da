/*
 * Turns key text into a signed 32-bit number, decimal or hexadecimal. TryStrToInt takes leading
 * blanks, a sign, a base prefix and digits in that order and returns nullopt on failure, which
 * StrToInt turns into an exception.
 */
#include <cstdint>
#include <optional>
#include <string_view>

#include "tainor/engine.h"

namespace tainor {

namespace {

int DigitValue(char16_t c, int base) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (base == 16 && c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (base == 16 && c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

}  // namespace

std::optional<std::int32_t> TryStrToInt(std::u16string_view text) {
  std::size_t i = 0;
  const std::size_t end = text.size();
  while (i < end && text[i] == u' ') ++i;  // blanks only, not tabs or line breaks

  bool negative = false;
  if (i < end && (text[i] == u'-' || text[i] == u'+')) {
    negative = text[i] == u'-';
    ++i;
  }

  // The sign comes before the prefix, so "-$10" gives -16. A lone "0" stays decimal.
  int base = 10;
  if (i < end && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < end && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  // At least one digit is required: empty text, "-", "$" and "0x" all stop here.
  if (i == end) return std::nullopt;

  // Hexadecimal is any 32-bit pattern; decimal must fit with its sign.
  const std::uint64_t limit = base == 16 ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
  std::uint64_t value = 0;
  for (; i < end; ++i) {
    const int digit = DigitValue(text[i], base);
    // Trailing blanks are rejected too, as in "12 ".
    if (digit < 0) return std::nullopt;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    // Checked after every digit, so value stays below 2^32 and the next multiplication cannot wrap
    // 64 bits.
    if (value > limit) return std::nullopt;
  }

  auto bits = static_cast<std::uint32_t>(value);
  // Two's complement negation: -$80000000 stays -2147483648, -$FFFFFFFF is 1.
  if (negative) bits = 0u - bits;
  return static_cast<std::int32_t>(bits);
}

std::int32_t StrToInt(const std::u16string& text) {
  if (const std::optional<std::int32_t> value = TryStrToInt(text)) return *value;
  throw EConvertError(u"''" + text + u"'' is not a valid integer value");
}

}  // namespace tainor
