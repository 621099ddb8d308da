// The text-file layer's decoder over any bytes, under each byte-order mark and without one,
// through the window's adapters and directly in three pieces, with the line-break step that
// loading applies after it. Checked on every input:
//  - decoding fails only after a UTF-8 mark whose remaining bytes are not valid UTF-8, as
//    a strict UTF-8 reader written here says; valid UTF-8 and both UTF-16 forms give
//    exactly the characters a plain decoding written here gives;
//  - without a mark, bytes that are valid UTF-8 as a whole give its characters; any others
//    are the code page, every byte one character, and the code page's encoding of that text
//    gives the same bytes where no byte was undefined;
//  - the decoder fed in three pieces (cut where the input's last byte says) gives the same
//    text, and fails on malformed UTF-8 at the offset of the first bad sequence, as it does
//    in the companion's reading by mark or as UTF-8 without one;
//  - after the line-break step only CR LF pairs remain, every other character is kept in
//    order, and a second pass changes nothing.
//
// Input: a flag byte (0 to 4 in its value modulo 5: no mark added, FF FE, FE FF, EF BB BF
// before the remaining bytes, or EF BB BF before the UTF-8 form of the remaining bytes read
// as 16-bit code units, so that long valid UTF-8 is common), then the bytes.
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "files/textcodec.h"
#include "fuzz_input.h"
#include "textio/codec.h"

namespace tainor::fuzz {
namespace {

void AppendUtf16(QString& out, char32_t c) {
  if (c < 0x10000) {
    out.append(QChar(static_cast<char16_t>(c)));
  } else {
    out.append(QChar(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10))));
    out.append(QChar(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))));
  }
}

// Strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF, no sequence
// cut off at the end. `bad` is set to the start of the first sequence that is not so.
std::optional<QString> ReferenceUtf8(const unsigned char* bytes, std::size_t size,
                                     std::size_t* bad = nullptr) {
  QString out;
  if (bad != nullptr) *bad = size;
  std::size_t i = 0;
  while (i < size) {
    const unsigned char b = bytes[i];
    std::size_t extra = 0;
    char32_t c = 0;
    if (b < 0x80) {
      c = b;
    } else if (b >= 0xC2 && b <= 0xDF) {
      extra = 1;
      c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2;
      c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3;
      c = b & 0x07;
    } else {
      if (bad != nullptr) *bad = i;
      return std::nullopt;
    }
    if (bad != nullptr) *bad = i;
    if (size - i <= extra) return std::nullopt;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) return std::nullopt;
      c = c << 6 | (bytes[i + k] & 0x3F);
    }
    if ((extra == 2 && c < 0x800) || (extra == 3 && c < 0x10000) || c > 0x10FFFF ||
        (c >= 0xD800 && c <= 0xDFFF))
      return std::nullopt;
    if (bad != nullptr) *bad = size;
    AppendUtf16(out, c);
    i += extra + 1;
  }
  return out;
}

// Code units as they come; a last odd byte is half a character and shows as one more.
void CheckUtf16(const std::optional<QString>& decoded, const unsigned char* bytes, std::size_t size,
                bool bigEndian) {
  FUZZ_CHECK(decoded.has_value());
  FUZZ_CHECK(static_cast<std::size_t>(decoded->size()) == (size + 1) / 2);
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const char16_t unit = bigEndian ? static_cast<char16_t>(bytes[i] << 8 | bytes[i + 1])
                                    : static_cast<char16_t>(bytes[i + 1] << 8 | bytes[i]);
    FUZZ_CHECK((*decoded)[static_cast<qsizetype>(i / 2)].unicode() == unit);
  }
}

void CheckCodePage(const std::optional<QString>& decoded, const QByteArray& bytes) {
  FUZZ_CHECK(decoded.has_value());
  FUZZ_CHECK(decoded->size() == bytes.size());
  const QByteArray encoded = EncodeLegacy(*decoded);
  FUZZ_CHECK(encoded.size() == bytes.size());
  if (!decoded->contains(QChar::ReplacementCharacter)) FUZZ_CHECK(encoded == bytes);
}

void CheckLineBreaks(const QString& decoded) {
  const QString text = NormalizeLineBreaks(decoded);
  QString expected;
  for (qsizetype i = 0; i < decoded.size(); ++i) {
    if (decoded[i] == u'\r' || decoded[i] == u'\n') {
      if (decoded[i] == u'\r' && i + 1 < decoded.size() && decoded[i + 1] == u'\n') ++i;
      expected += u"\r\n";
    } else {
      expected += decoded[i];
    }
  }
  FUZZ_CHECK(text == expected);
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r') FUZZ_CHECK(i + 1 < text.size() && text[i + 1] == u'\n');
    if (text[i] == u'\n') FUZZ_CHECK(i > 0 && text[i - 1] == u'\r');
  }
  FUZZ_CHECK(NormalizeLineBreaks(text) == text);
}

// Code units as they are (QString::fromStdU16String would take a first U+FEFF for a mark).
QString AsQString(const std::u16string& text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

// The streaming decoder in three pieces: the text, or the offset where it failed.
struct Streamed {
  std::optional<std::u16string> text;
  std::uint64_t offset = 0;
};

Streamed DecodeInPieces(textio::InputEncoding encoding, const QByteArray& bytes, std::size_t cut) {
  const std::string_view all(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  const std::size_t first = std::min(cut, all.size());
  const std::size_t second = std::min(first + cut / 2 + 1, all.size());
  textio::TextDecoder decoder(encoding, "fuzz");
  std::u16string text, piece;
  // As the window takes each piece: where the decoder found the input not to be UTF-8, the
  // text before is read again.
  auto take = [&] {
    if (decoder.FellBack()) text = decoder.ReadAgain(text);
    text += piece;
    piece.clear();
  };
  try {
    decoder.Feed(all.substr(0, first), piece);
    take();
    decoder.Feed(all.substr(first, second - first), piece);
    take();
    decoder.Feed(all.substr(second), piece);
    take();
    decoder.Finish(piece);
    take();
  } catch (const textio::MalformedText& error) {
    return {std::nullopt, error.offset()};
  }
  return {text, 0};
}

}  // namespace
}  // namespace tainor::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tainor;
  using namespace tainor::fuzz;
  if (size < 1) return 0;
  const int form = data[0] % 5;
  const auto* rest = reinterpret_cast<const char*>(data + 1);
  const auto restSize = static_cast<qsizetype>(size - 1);

  QByteArray bytes;
  switch (form) {
    case 0:
      break;
    case 1:
      bytes = "\xFF\xFE";
      break;
    case 2:
      bytes = "\xFE\xFF";
      break;
    case 3:
    case 4:
      bytes = "\xEF\xBB\xBF";
      break;
  }
  if (form == 4) {
    const std::u16string units = ReadText(TextForm::Utf16, data + 1, size - 1);
    bytes += QString::fromStdU16String(units).toUtf8();  // lone surrogates become U+FFFD
  } else {
    bytes.append(rest, restSize);
  }

  const std::optional<QString> decoded = DecodeText(bytes);
  const auto* raw = reinterpret_cast<const unsigned char*>(bytes.constData());
  const auto total = static_cast<std::size_t>(bytes.size());
  if (bytes.startsWith("\xFF\xFE")) {
    CheckUtf16(decoded, raw + 2, total - 2, false);
  } else if (bytes.startsWith("\xFE\xFF")) {
    CheckUtf16(decoded, raw + 2, total - 2, true);
  } else if (bytes.startsWith("\xEF\xBB\xBF")) {
    const std::optional<QString> expected = ReferenceUtf8(raw + 3, total - 3);
    FUZZ_CHECK(decoded.has_value() == expected.has_value());
    if (expected) FUZZ_CHECK(*decoded == *expected);
  } else if (const std::optional<QString> utf8 = ReferenceUtf8(raw, total)) {
    FUZZ_CHECK(decoded == utf8);
  } else {
    CheckCodePage(decoded, bytes);
  }
  if (decoded) CheckLineBreaks(*decoded);

  // The same decoder fed in pieces, by mark as the window reads.
  const std::size_t cut = size > 1 ? data[size - 1] % (total + 1) : 0;
  const Streamed byMark = DecodeInPieces(textio::InputEncoding::Utf8OrLegacy, bytes, cut);
  FUZZ_CHECK(byMark.text.has_value() == decoded.has_value());
  if (decoded) {
    FUZZ_CHECK(AsQString(*byMark.text) == *decoded);
  } else {
    std::size_t bad = 0;
    ReferenceUtf8(raw + 3, total - 3, &bad);
    FUZZ_CHECK(byMark.offset == 3 + bad);
  }
  // Without a mark, as UTF-8 (the companion's default).
  if (form == 0) {
    std::size_t bad = 0;
    const std::optional<QString> expected = ReferenceUtf8(raw, total, &bad);
    const Streamed utf8 = DecodeInPieces(textio::InputEncoding::Auto, bytes, cut);
    if (!bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF") &&
        !bytes.startsWith("\xEF\xBB\xBF")) {
      FUZZ_CHECK(utf8.text.has_value() == expected.has_value());
      if (expected) FUZZ_CHECK(AsQString(*utf8.text) == *expected);
      if (!expected) FUZZ_CHECK(utf8.offset == bad);
    }
  }
  return 0;
}
