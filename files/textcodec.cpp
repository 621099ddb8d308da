#include "files/textcodec.h"

#include <QStringDecoder>
#include <array>
#include <vector>

#include "tainor/errors.h"

namespace tainor {

namespace {

const char* const kLegacyCodePage = TAINOR_LEGACY_CODEPAGE;

QStringDecoder LegacyDecoder() {
  QStringDecoder decoder(kLegacyCodePage, QStringConverter::Flag::Stateless);
  if (!decoder.isValid()) {
    throw Exception(QStringLiteral("Unknown code page %1")
                        .arg(QLatin1String(kLegacyCodePage))
                        .toStdU16String());
  }
  return decoder;
}

// Code units are taken as they come, lone surrogates included: UTF-16 text is never
// rejected. A last odd byte is half a character and shows as U+FFFD.
QString DecodeUtf16(QByteArrayView bytes, bool bigEndian) {
  QString text;
  text.reserve(bytes.size() / 2 + 1);
  for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    text.append(QChar(bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first)));
  }
  if (bytes.size() % 2 != 0) text.append(QChar::ReplacementCharacter);
  return text;
}

std::optional<QString> DecodeUtf8Strictly(QByteArrayView bytes) {
  // A second mark right after the first is text (U+FEFF), not skipped again.
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                     QStringConverter::Flag::ConvertInitialBom);
  QString text = decoder(bytes);  // hasError() is only set once the result is a QString
  if (decoder.hasError()) return std::nullopt;
  return text;
}

// The characters the code page represents, each with its byte, taken from the decoder
// so that the two directions agree; -1 for every other code unit.
const std::vector<int>& LegacyBytes() {
  static const std::vector<int> table = [] {
    std::vector<int> bytes(0x10000, -1);
    for (int b = 255; b >= 0; --b) {  // downwards, so the lowest byte of a character wins
      QStringDecoder decoder = LegacyDecoder();
      const char byte = static_cast<char>(b);
      const QString decoded = decoder(QByteArrayView(&byte, 1));
      if (decoded.size() == 1 && !decoder.hasError() && decoded[0] != QChar::ReplacementCharacter &&
          !decoded[0].isSurrogate()) {
        bytes[decoded[0].unicode()] = b;
      }
    }
    return bytes;
  }();
  return table;
}

}  // namespace

QString LegacyCodePageName() { return QString::fromLatin1(kLegacyCodePage); }

std::optional<QString> DecodeText(const QByteArray& bytes) {
  const QByteArrayView view(bytes);
  if (view.startsWith("\xFF\xFE")) return DecodeUtf16(view.sliced(2), false);
  if (view.startsWith("\xFE\xFF")) return DecodeUtf16(view.sliced(2), true);
  if (view.startsWith("\xEF\xBB\xBF")) return DecodeUtf8Strictly(view.sliced(3));
  // An 8-bit code page has a character for every byte; a byte it leaves undefined
  // becomes U+FFFD rather than an error.
  QStringDecoder decoder = LegacyDecoder();
  return QString(decoder(view));
}

QString NormalizeLineBreaks(QStringView text) {
  QString result;
  result.reserve(text.size() + text.size() / 8);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\r') {
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      result.append(u"\r\n");
    } else if (c == u'\n') {
      result.append(u"\r\n");
    } else {
      result.append(c);
    }
  }
  return result;
}

QByteArray EncodeLegacy(QStringView text) {
  const std::vector<int>& bytes = LegacyBytes();
  QByteArray result;
  result.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      ++i;  // one character outside the 16-bit range, one "?"
      result.append('?');
      continue;
    }
    const int byte = bytes[c.unicode()];
    result.append(byte < 0 ? '?' : static_cast<char>(byte));
  }
  return result;
}

}  // namespace tainor
