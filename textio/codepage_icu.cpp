/*
 * Builds the 256-entry table by running each byte alone through one ICU converter, which is closed
 * on every way out, exceptions included.
 */
#include <unicode/ucnv.h>

#include <memory>

#include "codepage.h"
#include "tainor/errors.h"

namespace tainor::textio {

namespace {

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};

}  // namespace

std::array<char16_t, 256> SystemCodePage(const std::string& name) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(name.c_str(), &status));
  if (U_FAILURE(status) || !converter) throw Exception("Unknown code page " + name);
  if (ucnv_getMaxCharSize(converter.get()) != 1) throw Exception("Not an 8-bit code page: " + name);
  std::array<char16_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    ucnv_reset(converter.get());
    // ICU calls return at once when the status passed in already holds a failure, so without this
    // one bad byte would turn all later ones into U+FFFD.
    status = U_ZERO_ERROR;
    const char byte = static_cast<char>(b);
    UChar decoded[4];
    const int32_t length = ucnv_toUChars(converter.get(), decoded, 4, &byte, 1, &status);
    table[b] = U_SUCCESS(status) && length == 1 ? decoded[0] : u'\uFFFD';
  }
  return table;
}

}  // namespace tainor::textio
