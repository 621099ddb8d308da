// tainor-cli reads and writes text files as the window does: the same code page, byte for
// byte in both directions, and the same strict UTF-8.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "codec.h"
#include "files/textcodec.h"

namespace tainor::cli {
namespace {

// Feeds all the bytes as one piece and then finishes the decoder. An error of the decoder passes
// to the caller, and the UTF-8 test below counts it as a rejection.
std::u16string DecodeWhole(InputEncoding encoding, const std::string& bytes) {
  TextDecoder decoder(encoding, "test");
  std::u16string text;
  decoder.Feed(bytes, text);
  decoder.Finish(text);
  return text;
}

TEST(WindowCodec, SameCodePageAsTheWindow) {
  for (int b = 0; b < 256; ++b) {
    // Both sides get an explicit length of 1, so the zero byte is tested as a character and does
    // not end the text.
    const std::string byte(1, static_cast<char>(b));
    const std::optional<QString> window = DecodeText(QByteArray(byte.data(), 1));
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(DecodeWhole(InputEncoding::Legacy, byte), window->toStdU16String()) << "byte " << b;
  }
  // The counter is wider than char16_t, which would wrap from 0xFFFF to 0 and never end the loop.
  // Lone surrogates are among the units compared.
  for (char32_t unit = 0; unit < 0x10000; ++unit) {
    const char16_t c = static_cast<char16_t>(unit);
    TextEncoder encoder(OutputEncoding::Legacy, false);
    std::string bytes;
    encoder.Feed(std::u16string_view(&c, 1), bytes);
    encoder.Finish(bytes);
    const QByteArray window = EncodeLegacy(QStringView(&c, 1));
    EXPECT_EQ(bytes, window.toStdString()) << "U+" << std::hex << static_cast<unsigned>(unit);
  }
}

// Random bytes after a UTF-8 mark: rejected exactly when the window rejects them, and
// otherwise the same text.
TEST(WindowCodec, SameStrictUtf8AsTheWindow) {
  std::mt19937 random(7);
  const unsigned char kBytes[] = {0x41, 0x20, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0,
                                  0xC1, 0xC2, 0xD0, 0xDF, 0xE0, 0xE1, 0xED, 0xEE, 0xEF, 0xF0,
                                  0xF1, 0xF4, 0xF5, 0xFF, 0xB7, 0xBB, 0xBD, 0xBE};
  int rejected = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    std::string bytes = "\xEF\xBB\xBF";
    // The length is drawn once, before the first pass; with 0 the mark stands alone.
    for (int n = std::uniform_int_distribution<int>(0, 12)(random); n > 0; --n) {
      bytes += static_cast<char>(
          kBytes[std::uniform_int_distribution<std::size_t>(0, std::size(kBytes) - 1)(random)]);
    }
    const std::optional<QString> window =
        DecodeText(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    std::optional<std::u16string> ours;
    try {
      ours = DecodeWhole(InputEncoding::Auto, bytes);
    } catch (const Error&) {
    }
    // Stops the test on a disagreement, so window surely has a value where it is read below.
    ASSERT_EQ(ours.has_value(), window.has_value()) << testing::PrintToString(bytes);
    if (ours) {
      EXPECT_EQ(*ours, window->toStdU16String());
    }
    rejected += !ours.has_value();
  }
  // Shows that both outcomes were really compared: within these bounds at least 1001 trials were
  // rejected and at least 1001 accepted.
  EXPECT_GT(rejected, 1000);
  EXPECT_LT(rejected, 19000);
}

}  // namespace
}  // namespace tainor::cli
