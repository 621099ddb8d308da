// The key conversion over any text, against a second conversion written here the plain
// way: find the parts, check each character against its digit set, drop leading zeros
// and bound the digit count before any arithmetic. Both must accept the same texts with
// the same value; a rejected text raises EConvertError naming it exactly, and the
// error's UTF-8 form is valid UTF-8.
//
// Input: a flag byte (bits 0-1 the text's form), then the text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "tainor/engine.h"

namespace tainor::fuzz {
namespace {

std::optional<std::int32_t> ReferenceStrToInt(std::u16string_view text) {
  std::size_t start = 0;
  while (start < text.size() && text[start] == u' ') ++start;
  std::u16string_view rest = text.substr(start);

  bool minus = false;
  if (!rest.empty() && (rest[0] == u'+' || rest[0] == u'-')) {
    minus = rest[0] == u'-';
    rest.remove_prefix(1);
  }

  bool hex = false;
  if (rest.starts_with(u"0x") || rest.starts_with(u"0X")) {
    hex = true;
    rest.remove_prefix(2);
  } else if (rest.starts_with(u"$") || rest.starts_with(u"x") || rest.starts_with(u"X")) {
    hex = true;
    rest.remove_prefix(1);
  }

  const std::u16string_view digitSet = hex ? u"0123456789abcdefABCDEF" : u"0123456789";
  if (rest.empty()) return std::nullopt;
  for (char16_t c : rest)
    if (digitSet.find(c) == std::u16string_view::npos) return std::nullopt;

  while (rest.size() > 1 && rest[0] == u'0') rest.remove_prefix(1);
  if (rest.size() > (hex ? 8u : 10u)) return std::nullopt;

  std::uint64_t magnitude = 0;
  for (char16_t c : rest) {
    const std::size_t d = digitSet.find(c);
    magnitude = magnitude * (hex ? 16 : 10) + (d < 16 ? d : d - 6);
  }

  if (hex) {
    // The 32 bits as a signed number, then the sign, all modulo 2^32.
    std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
    if (minus) bits = ~bits + 1;
    return static_cast<std::int32_t>(bits);
  }
  const std::int64_t value =
      minus ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

bool IsValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    std::size_t extra = 0;
    char32_t c = 0;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      extra = 1;
      c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2;
      c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3;
      c = b & 0x07;
    } else {
      return false;
    }
    if (i + extra >= bytes.size() && extra > 0) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto t = static_cast<unsigned char>(bytes[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    const char32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (c < least[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace
}  // namespace tainor::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tainor;
  using namespace tainor::fuzz;
  if (size < 1) return 0;
  const std::u16string text = ReadText(static_cast<TextForm>(data[0] & 3), data + 1, size - 1);

  const std::optional<std::int32_t> expected = ReferenceStrToInt(text);
  const std::optional<std::int32_t> got = TryStrToInt(text);
  FUZZ_CHECK(got.has_value() == expected.has_value());
  if (expected) FUZZ_CHECK(*got == *expected);

  try {
    const std::int32_t value = StrToInt(text);
    FUZZ_CHECK(expected.has_value());
    FUZZ_CHECK(value == *expected);
  } catch (const EConvertError& error) {
    FUZZ_CHECK(!expected.has_value());
    FUZZ_CHECK(error.message() == u"''" + text + u"'' is not a valid integer value");
    FUZZ_CHECK(IsValidUtf8(error.what()));
  }
  return 0;
}
