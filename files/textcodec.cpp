/*
 * Converts whole texts between Qt's strings and the codec classes of textio. Each conversion makes
 * its own decoder, normalizer or encoder, feeds it everything at once and finishes it, so nothing
 * is kept between calls.
 */
#include "files/textcodec.h"

#include <string>

#include "textio/codec.h"

namespace tainor {

namespace {

// No copy is made: the view is good only as long as the characters behind the QStringView.
std::u16string_view View(QStringView text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

QString ToQString(const std::u16string& text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

}  // namespace

QString LegacyCodePageName() { return QString::fromStdString(textio::LegacyCodePageName()); }

std::optional<QString> DecodeText(const QByteArray& bytes) {
  textio::TextDecoder decoder(textio::InputEncoding::Utf8OrLegacy, "text");
  std::u16string text;
  try {
    decoder.Feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), text);
    decoder.FellBack();  // nothing before: the text is in the code page already
    const std::size_t fed = text.size();
    decoder.Finish(text);  // a sequence cut off by the end
    // Falling back only at the end leaves text in two readings. D0 9F D0 first gives "П", so fed
    // is 1; Finish meets the cut-off D0. "П" is read again as "Рџ", and the "Р" after it is kept.
    if (decoder.FellBack()) {
      text = decoder.ReadAgain(std::u16string_view(text).substr(0, fed)) + text.substr(fed);
    }
  } catch (const textio::MalformedText&) {
    return std::nullopt;
  }
  return ToQString(text);
}

QString NormalizeLineBreaks(QStringView text) {
  textio::CrLfNormalizer normalizer;
  std::u16string result;
  normalizer.Feed(View(text), result);
  normalizer.Finish(result);
  return ToQString(result);
}

QByteArray EncodeLegacy(QStringView text) {
  textio::TextEncoder encoder(textio::OutputEncoding::Legacy, false);
  std::string bytes;
  encoder.Feed(View(text), bytes);
  encoder.Finish(bytes);
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace tainor
