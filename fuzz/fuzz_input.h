// How the fuzz targets read their input bytes as texts, and a check that stops the run.
//
// A text comes in one of four forms, chosen by two bits of a flag byte: 16-bit code units
// little-endian (any text at all); one byte per character (ASCII and Latin-1, so that
// keys and cipher texts are easy to reach); one byte per character looked up in a table of
// the characters the ciphers care about (every alphabet, the square's extra cells, line
// breaks and other outsiders, surrogate halves); or one byte per character of a key's
// grammar (blanks, signs, prefixes, digits), so that long valid keys are common.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tainor/engine.h"

namespace tainor::fuzz {

// Prints what broke and aborts, so that libFuzzer keeps the input as a crash.
[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::abort();
}

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::tainor::fuzz::Fail(#condition, __FILE__, __LINE__))

enum class TextForm : std::uint8_t { Utf16 = 0, Bytes = 1, Table = 2, KeyGrammar = 3 };

// The characters of the table form: 256 entries, so that every byte names one.
inline const std::vector<char16_t>& InterestingCharacters() {
  static const std::vector<char16_t> table = [] {
    if (!AlphabetsReady) InitAlphabets();
    std::vector<char16_t> chars;
    auto add = [&chars](const auto& alphabet) {
      chars.insert(chars.end(), alphabet.begin() + 1, alphabet.end());
    };
    add(RU1);
    add(RU2);
    add(EN1);
    add(EN2);
    add(SIM1);
    add(SIM2);
    for (char16_t c :
         std::u16string_view(u"\u00B6\u2014\u00B0\u00B1\u00B5\u00A9\u00AE\u2030\u0454"))
      chars.push_back(c);
    // Characters without a cell or alphabet, and the edges of the 16-bit range.
    for (char16_t c : std::u16string_view(u"\r\n\t\"_\u0404\u0400\u040F\u0450\u045F\u00A0"
                                          u"\u00E9\u03B1\u2116\uFEFF\uFFFD\uFFFE\uFFFF"))
      chars.push_back(c);
    for (char16_t c : {char16_t{0}, char16_t{0xD800}, char16_t{0xDBFF}, char16_t{0xDC00},
                       char16_t{0xDFFF}, char16_t{0x7F}, char16_t{0x80}, char16_t{0x1A}})
      chars.push_back(c);
    // The code characters of the square again, so that cipher texts are likely too.
    for (std::size_t i = 0; chars.size() < 256; ++i)
      chars.push_back(u"123456789ABCD      "[i % 19]);
    chars.resize(256);
    return chars;
  }();
  return table;
}

inline std::u16string ReadText(TextForm form, const std::uint8_t* data, std::size_t size) {
  std::u16string text;
  switch (form) {
    case TextForm::Utf16:
      text.reserve(size / 2);
      for (std::size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
      break;
    case TextForm::Bytes:
      text.assign(data, data + size);
      break;
    case TextForm::Table:
      text.reserve(size);
      for (std::size_t i = 0; i < size; ++i) text.push_back(InterestingCharacters()[data[i]]);
      break;
    case TextForm::KeyGrammar: {
      constexpr std::u16string_view kChars = u" +-$xX0123456789abcdefABCDEF0000000\t\r\n\u00A0g'";
      text.reserve(size);
      for (std::size_t i = 0; i < size; ++i) text.push_back(kChars[data[i] % kChars.size()]);
      break;
    }
  }
  return text;
}

}  // namespace tainor::fuzz
