// Text encodings of text files as the window holds text (QString): thin adapters over the
// text-file layer's codecs (textio/codec.h), the same the companion uses. The byte-order
// marks, strict UTF-8, and the legacy 8-bit code page that stands for the system's ANSI
// code page (a build setting).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

namespace tainor {

// The ICU name of the legacy code page, e.g. "CP1251".
QString LegacyCodePageName();

// Decodes a whole file: FF FE is UTF-16 little-endian, FE FF big-endian, EF BB BF
// UTF-8 (tested in this order); without a mark, UTF-8 where the whole file is valid UTF-8,
// anything else the legacy code page. The mark is not part of the text. Returns nothing
// when the bytes after a UTF-8 mark are not valid UTF-8; the other encodings never fail.
std::optional<QString> DecodeText(const QByteArray& bytes);

// Every CR LF, lone CR and lone LF becomes CR LF.
QString NormalizeLineBreaks(QStringView text);

// The text in the legacy code page, without a mark. A character the code page can't
// represent becomes one "?"; a surrogate pair is one character.
QByteArray EncodeLegacy(QStringView text);

}  // namespace tainor
