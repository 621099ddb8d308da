/*
 * Turns the name into a Windows code page number, checks that the system has it and that its
 * characters take one byte, then decodes each of the 256 byte values by itself.
 */
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

#include "codepage.h"
#include "tainor/errors.h"

namespace tainor::textio {

namespace {

// The Windows code page of a name as ICU and iconv spell it: CP1251, windows-1251,
// IBM866, ISO-8859-5, KOI8-R; 0 for another.
UINT CodePageNumber(std::string name) {
  std::ranges::transform(name, name.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  auto number = [](std::string_view digits) -> UINT {
    UINT value = 0;
    // The whole rest must be digits: "1251x" stops early and gives 0, as do an empty rest and an
    // overflow.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc{} && end == digits.data() + digits.size() ? value : 0;
  };
  // The first prefix that fits decides, so "ibm-" stands before "ibm", which would leave "-866" of
  // "ibm-866" and give 0.
  for (const std::string_view prefix : {"cp", "windows-", "ibm-", "ibm"}) {
    if (name.starts_with(prefix)) return number(std::string_view(name).substr(prefix.size()));
  }
  if (name.starts_with("iso-8859-")) {
    const UINT part = number(std::string_view(name).substr(9));
    // ISO-8859-5 gives 28595.
    return part >= 1 && part <= 15 ? 28590 + part : 0;
  }
  if (name == "koi8-r") return 20866;
  if (name == "koi8-u") return 21866;
  return 0;
}

}  // namespace

std::array<char16_t, 256> SystemCodePage(const std::string& name) {
  const UINT page = CodePageNumber(name);
  CPINFOEXW info{};
  // Zero must be refused before the call, since Windows takes it as the default ANSI code page.
  if (page == 0 || !::GetCPInfoExW(page, 0, &info)) throw Exception("Unknown code page " + name);
  if (info.MaxCharSize != 1) throw Exception("Not an 8-bit code page: " + name);
  std::array<char16_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    wchar_t decoded[4];
    const int length = ::MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, &byte, 1, decoded, 4);
    table[b] = length == 1 ? static_cast<char16_t>(decoded[0]) : u'\uFFFD';
  }
  return table;
}

}  // namespace tainor::textio
