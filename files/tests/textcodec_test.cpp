/*
 * Checks the codec with tables of inputs and expected results: decoding by mark or by content,
 * making line breaks CR LF, and encoding to the code page. Each table runs through one loop, and
 * SCOPED_TRACE names the row in a failure. Bytes builds the inputs that a string literal would
 * hold badly. The last test needs no table: it goes through the 16-bit units and compares
 * EncodeLegacy with Qt's encoder for the same code page.
 */
#include "files/textcodec.h"

#include <gtest/gtest.h>

#include <QStringEncoder>

#include "support.h"

namespace tainor {
namespace {

using testing::Utf8;
using namespace Qt::Literals::StringLiterals;

// Appends value by value, so a zero byte is kept, where a QByteArray made from a plain literal
// would end at it. The values are ints, so that 0xFF needs no cast at the call.
QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray bytes;
  for (int v : values) bytes.append(static_cast<char>(v));
  return bytes;
}

struct DecodeCase {
  const char* name;
  QByteArray bytes;
  QString text;
};

TEST(DecodeText, ChoosesTheEncodingByTheMark) {
  const QString russian = QStringLiteral("Привет, Ёж!\r\n");
  // Without a mark the whole input decides. "Пр" in UTF-8 is D0 9F D1 80; alone it decodes to two
  // letters, but with FF after it all five bytes are read in the code page and give five
  // characters.
  const std::vector<DecodeCase> cases = {
      {"UTF-16 little-endian", Bytes({0xFF, 0xFE, 0x1F, 0x04, 0x40, 0x04, 0x0D, 0, 0x0A, 0}),
       QStringLiteral("Пр\r\n")},
      {"UTF-16 big-endian", Bytes({0xFE, 0xFF, 0x04, 0x1F, 0x04, 0x40, 0, 0x21}),
       QStringLiteral("Пр!")},
      {"UTF-8", QByteArray("\xEF\xBB\xBF") + russian.toUtf8(), russian},
      {"code page", Bytes({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2, 0xA8, 0xB8}),
       QStringLiteral("ПриветЁё")},
      {"UTF-8 without a mark", QStringLiteral("Съешь — 中\U0001F600").toUtf8(),
       QStringLiteral("Съешь — 中\U0001F600")},
      {"UTF-8 without a mark, then a byte that is not", QStringLiteral("Пр").toUtf8() + "\xFF",
       QStringLiteral("РџСЂя")},
      {"UTF-8 cut off at the end is the code page", QByteArray("\xD0\x9F\xD0"),
       QStringLiteral("РџР")},
      {"a code page letter before an ASCII byte", Bytes({0xD0, 0x41}), QStringLiteral("РA")},
      {"an overlong form is the code page", Bytes({0xC0, 0xAF}), QStringLiteral("АЇ")},
      {"an encoded surrogate is the code page", Bytes({0xED, 0xA0, 0x80}),
       QStringLiteral("н\u00A0Ђ")},
      {"an empty file", QByteArray(), QString()},
      {"a mark alone", Bytes({0xFF, 0xFE}), QString()},
      {"a cut-off UTF-8 mark is code page text", Bytes({0xEF, 0xBB}), QStringLiteral("п»")},
      {"a second mark is text",
       QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                  "a"),
       QStringLiteral("\uFEFFa")},
      {"FF FE is tested before FE FF", Bytes({0xFF, 0xFE, 0xFE, 0xFF}), QStringLiteral("\uFFFE")},
      {"a character beyond 16 bits in UTF-8", QByteArray("\xEF\xBB\xBF\xF0\x9F\x98\x80"),
       QStringLiteral("\U0001F600")},
      {"a lone surrogate in UTF-16 is kept", Bytes({0xFF, 0xFE, 0x00, 0xD8, 0x41, 0}),
       QString(QChar(0xD800)) + u'A'},
      {"a last odd byte of UTF-16", Bytes({0xFF, 0xFE, 0x41, 0, 0x42}), QStringLiteral("A\uFFFD")},
      {"byte 98 of the code page", Bytes({0x98}), QStringLiteral("\u0098")},
      {"a NUL byte", Bytes({0x41, 0, 0x42}), u"A\0B"_s},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<QString> text = DecodeText(c.bytes);
    // An ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, c.text);
  }
}

TEST(DecodeText, RejectsInvalidUtf8AfterTheMark) {
  const std::vector<std::pair<const char*, QByteArray>> cases = {
      {"a stray continuation byte", QByteArray("ab\x80")},
      {"an overlong form", QByteArray("\xC0\xAF")},
      {"an encoded surrogate", QByteArray("\xED\xA0\x80")},
      {"beyond U+10FFFF", QByteArray("\xF4\x90\x80\x80")},
      {"a sequence cut off at the end", QByteArray("Привет\xD0")},
      {"code page text after the mark", Bytes({0xCF, 0xF0, 0xE8})},
  };
  // The mark settles the encoding, so there is no falling back: CF F0 E8 alone would be code page
  // text, but after the mark it gives no result.
  for (const auto& [name, body] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(DecodeText(QByteArray("\xEF\xBB\xBF") + body).has_value());
  }
}

TEST(LegacyCodePage, DecodesEveryByteToOneCharacter) {
  EXPECT_EQ(LegacyCodePageName(), QStringLiteral(TAINOR_LEGACY_CODEPAGE));
  for (int b = 0; b < 256; ++b) {
    // FF and FE start marks, so each byte comes after a plain letter.
    const std::optional<QString> text = DecodeText(Bytes({'a', b}));
    // Two characters mean the letter and exactly one for b. A byte from 0x80 up right after a
    // letter and at the end is no complete UTF-8 sequence, so it is read in the code page.
    ASSERT_TRUE(text.has_value()) << b;
    EXPECT_EQ(text->size(), 2) << b;
  }
}

TEST(NormalizeLineBreaks, MakesEveryBreakCrLf) {
  const std::vector<std::pair<QString, QString>> cases = {
      {u""_s, u""_s},
      {u"a"_s, u"a"_s},
      {u"a\r\nb"_s, u"a\r\nb"_s},
      {u"a\rb"_s, u"a\r\nb"_s},
      {u"a\nb"_s, u"a\r\nb"_s},
      {u"\n\r"_s, u"\r\n\r\n"_s},
      {u"\r\r\n"_s, u"\r\n\r\n"_s},
      {u"\n\n"_s, u"\r\n\r\n"_s},
      {u"a\r"_s, u"a\r\n"_s},
      {u"\r\n\r\n"_s, u"\r\n\r\n"_s},
  };
  // Only CR directly followed by LF is one break. "\n\r" is therefore two, and in "\r\r\n" the
  // first CR stands alone while the second pairs with the LF.
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(Utf8(text));
    EXPECT_EQ(NormalizeLineBreaks(text), expected);
  }
}

TEST(EncodeLegacy, WritesOneQuestionMarkPerMissingCharacter) {
  const std::vector<std::pair<QString, QByteArray>> cases = {
      {u""_s, QByteArray()},
      {u"Привет"_s, Bytes({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2})},
      {u"Ёё €\r\n"_s, Bytes({0xA8, 0xB8, 0x20, 0x88, 0x0D, 0x0A})},
      {u"a中b"_s, QByteArray("a?b")},
      {QStringLiteral("a\U0001F600b"), QByteArray("a?b")},
      {QString(QChar(0xD800)) + u'b', QByteArray("?b")},
      {QString(QChar(0xDC00)) + QChar(0xD800), QByteArray("??")},
      {u"\uFFFD?"_s, QByteArray("??")},
      {u"\u0098"_s, Bytes({0x98})},
      {u"\0"_s, Bytes({0})},
  };
  // The count is of characters, not 16-bit units: an emoji is a surrogate pair and gives one "?",
  // while a low surrogate before a high one is no pair and gives two.
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(Utf8(text));
    EXPECT_EQ(EncodeLegacy(text), expected);
  }
}

TEST(EncodeLegacy, AgreesWithTheCodePagesOwnEncoder) {
  // Every character the encoder writes as a byte that decodes back to it is written so;
  // every other character is a "?".
  for (int unit = 0; unit < 0x10000; ++unit) {
    const QChar c(static_cast<char16_t>(unit));
    // A surrogate alone is no character, and a question mark would come out as "?" either way, so
    // neither would prove anything.
    if (c.isSurrogate() || c == u'?') continue;
    // A new encoder for each character, so that hasError() speaks of this one alone.
    QStringEncoder encoder(TAINOR_LEGACY_CODEPAGE, QStringConverter::Flag::Stateless);
    const QByteArray byIcu = encoder(QStringView(&c, 1));
    // Decoding back rules out a byte that merely stands for a similar character.
    const bool representable = !encoder.hasError() && byIcu.size() == 1 &&
                               DecodeText(byIcu) == std::optional<QString>(QString(c));
    ASSERT_EQ(EncodeLegacy(QStringView(&c, 1)), representable ? byIcu : QByteArray("?")) << unit;
  }
}

}  // namespace
}  // namespace tainor
