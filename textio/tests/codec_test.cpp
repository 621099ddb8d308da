// The bound that refuses an input from its size, where malformed text is found and what
// is decoded before it, and every road of the UTF-8 codecs (each set of instructions, every
// cut) against plain code written here. The companion's stream test and the decoder's fuzz
// target check the codecs on random texts and bytes too.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tainor/utf8.h"
#include "textio/codec.h"

namespace tainor::textio {
namespace {

using namespace std::string_literals;

const CodecInstructions kEveryRoad[] = {CodecInstructions::Best, CodecInstructions::Avx2,
                                        CodecInstructions::Ssse3, CodecInstructions::Plain};

// UTF-8 of well-formed text, written plainly.
std::string Utf8(std::u16string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    auto put = [&](unsigned value) { bytes += static_cast<char>(value); };
    if (c < 0x80) {
      put(c);
    } else if (c < 0x800) {
      put(0xC0 | c >> 6), put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      put(0xE0 | c >> 12), put(0x80 | (c >> 6 & 0x3F)), put(0x80 | (c & 0x3F));
    } else {
      put(0xF0 | c >> 18), put(0x80 | (c >> 12 & 0x3F)), put(0x80 | (c >> 6 & 0x3F));
      put(0x80 | (c & 0x3F));
    }
  }
  return bytes;
}

// Strict UTF-8 read plainly: the text of the well-formed sequences up to the first that is
// not (shortest forms only, no surrogates, nothing above U+10FFFF, none cut off at the end),
// and that one's offset.
struct Read {
  std::u16string text;
  std::optional<std::size_t> bad;
};
Read ReadUtf8(std::string_view bytes) {
  Read read;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = b < 0x80   ? 1
                               : b < 0xC2 ? 0
                               : b < 0xE0 ? 2
                               : b < 0xF0 ? 3
                               : b < 0xF5 ? 4
                                          : 0;
    char32_t c = length == 1 ? b : b & (0x7F >> length);
    bool good = length != 0 && i + length <= bytes.size();
    for (std::size_t k = 1; good && k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      good = (next & 0xC0) == 0x80;
      c = c << 6 | (next & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (!good || c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      read.bad = i;
      return read;
    }
    if (c >= 0x10000) {
      read.text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      read.text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      read.text += static_cast<char16_t>(c);
    }
    i += length;
  }
  return read;
}

// Long runs where the fast steps work, with characters of other lengths among them, so
// that they fall at every place of a step (the steps take up to 64 bytes).
std::vector<std::u16string> FastStepTexts() {
  const std::u16string cyrillic = u"Съешь же ещё этих мягких французских булок, да выпей чаю ";
  std::vector<std::u16string> texts = {
      cyrillic + u"— 42 раза? " + cyrillic + u"№ 7, " + cyrillic + u"—" + cyrillic,
      u"The quick brown fox — jumps over the lazy dog; ёж и № 5 " + cyrillic + u"中文—",
      u"—————————————————————————————————————————————————————————————————————",
      cyrillic + u"\U0001F600" + cyrillic + u"\r\n" + cyrillic + u"\uFFFF\u0800\u07FF\u0080",
  };
  for (std::size_t before = 0; before < 70; ++before) {  // a dash after `before` bytes
    texts.push_back(std::u16string(before, u'a') + u"—" + cyrillic + cyrillic);
  }
  for (std::size_t before = 0; before < 36; ++before) {  // after `before` two-byte letters
    texts.push_back(std::u16string(before, u'ж') + u"—ё" + cyrillic + u"—" + cyrillic);
  }
  return texts;
}

// The system's converter gives the legacy code page's every byte, on each system alike:
// ASCII below 0x80, and above it exactly these (0x98, which CP1251 leaves unassigned,
// decodes to U+0098 in ICU and in Windows' own converter).
TEST(CodePage, DecodesEveryByteOfCp1251AsTheSystemsConverterDoes) {
  const std::u16string upper =
      u"\u0402\u0403\u201A\u0453\u201E\u2026\u2020\u2021\u20AC\u2030\u0409\u2039\u040A\u040C"
      u"\u040B\u040F\u0452\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u0098\u2122\u0459\u203A"
      u"\u045A\u045C\u045B\u045F\u00A0\u040E\u045E\u0408\u00A4\u0490\u00A6\u00A7\u0401\u00A9"
      u"\u0404\u00AB\u00AC\u00AD\u00AE\u0407\u00B0\u00B1\u0406\u0456\u0491\u00B5\u00B6\u00B7"
      u"\u0451\u2116\u0454\u00BB\u0458\u0405\u0455\u0457"
      u"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя";
  ASSERT_EQ(upper.size(), 128u);
  for (const char* name : {"CP1251", "windows-1251"}) {
    const CodePage page(name);
    for (int b = 0; b < 256; ++b) {
      const char16_t expected = b < 0x80 ? static_cast<char16_t>(b) : upper[b - 0x80];
      EXPECT_EQ(page.Decode(static_cast<unsigned char>(b)), expected) << name << " byte " << b;
      EXPECT_EQ(page.Encode(expected), b) << name << " byte " << b;
    }
    EXPECT_EQ(page.Encode(u'\u20BD'), -1) << name;  // the rouble sign came later
  }
  EXPECT_THROW(CodePage("UTF-8"), Exception);
  EXPECT_THROW(CodePage("no-such-code-page"), Exception);
}

// The bound is never above what the bytes really give: checked against the decoder on the
// densest text of each encoding.
TEST(FewestCharacters, IsWhatTheDensestTextOfEachEncodingGives) {
  struct Row {
    const char* name;
    InputEncoding encoding;
    std::string bytes;
    std::uint64_t fewest;
  };
  const Row rows[] = {
      {"code page, one character a byte", InputEncoding::Legacy, "abc\xE0\xE1", 5},
      {"UTF-16 LE, two bytes a character", InputEncoding::Legacy,
       "\xFF\xFE"
       "a\0b\0"s,
       2},
      {"UTF-16 BE, a last odd byte is one more", InputEncoding::Legacy, "\xFE\xFF\0a\0"s, 2},
      {"UTF-8 after a mark, three bytes a character", InputEncoding::Legacy,
       "\xEF\xBB\xBF\xE4\xB8\xAD\xE4\xB8\xAD", 2},
      {"UTF-8 without a mark", InputEncoding::Auto, "\xE4\xB8\xAD\xE4\xB8\xAD", 2},
      {"UTF-8, a character past the last three", InputEncoding::Auto,
       "\xE4\xB8\xAD"
       "a",
       2},
      {"the window's reading without a mark: UTF-8 may be", InputEncoding::Utf8OrLegacy,
       "\xE4\xB8\xAD\xE4\xB8\xAD", 2},
      {"a mark alone", InputEncoding::Legacy, "\xEF\xBB\xBF", 0},
      {"empty", InputEncoding::Legacy, "", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FewestCharacters(row.encoding, row.bytes.substr(0, 3), row.bytes.size()), row.fewest);
    TextDecoder decoder(row.encoding, "input");
    std::u16string text;
    decoder.Feed(row.bytes, text);
    decoder.Finish(text);
    EXPECT_GE(text.size(), row.fewest);
  }
}

// Without a mark, UTF-8 where the whole input is, else the code page from its first byte,
// wherever the pieces are cut: a byte that is not UTF-8 in a later piece turns the text the
// earlier pieces gave too (read again, as a caller does it).
TEST(TextDecoder, ReadsUtf8WithoutAMarkOnlyWhereTheWholeInputIsUtf8) {
  struct Row {
    const char* name;
    std::string bytes;
    std::u16string text;
  };
  const Row rows[] = {
      {"UTF-8", Utf8(u"Съешь — 中\U0001F600\r\n"), u"Съешь — 中\U0001F600\r\n"},
      {"ASCII", "abc\r\n", u"abc\r\n"},
      {"code page", "\xD1\xFA\xE5\xF8\xFC \xA8\xB8", u"Съешь Ёё"},
      {"UTF-8, then a byte that is not", Utf8(u"Ёж\n") + "\xE0", u"РЃР¶\nа"},
      {"UTF-8 cut off by the end", Utf8(u"жж") + "\xD0", u"Р¶Р¶Р"},
      {"code page that reads as UTF-8 at first", "\xD0\xB6\xD0", u"Р¶Р"},
      {"a UTF-8 mark: UTF-8 only", "\xEF\xBB\xBF" + Utf8(u"ё"), u"ё"},
  };
  for (const Row& row : rows) {
    for (std::size_t cut = 0; cut <= row.bytes.size(); ++cut) {
      SCOPED_TRACE(std::string(row.name) + ", cut at " + std::to_string(cut));
      TextDecoder decoder(InputEncoding::Utf8OrLegacy, "in.txt");
      std::u16string text, piece;
      auto take = [&] {
        if (decoder.FellBack()) text = decoder.ReadAgain(text);
        text += piece;
        piece.clear();
      };
      decoder.Feed(std::string_view(row.bytes).substr(0, cut), piece);
      take();
      decoder.Feed(std::string_view(row.bytes).substr(cut), piece);
      take();
      decoder.Finish(piece);
      take();
      EXPECT_EQ(text, row.text);
      EXPECT_EQ(decoder.offset(), row.bytes.size());
    }
  }
  // After a mark, malformed text is refused as before.
  TextDecoder decoder(InputEncoding::Utf8OrLegacy, "in.txt");
  std::u16string text;
  decoder.Feed("\xEF\xBB\xBF\xE0", text);
  EXPECT_THROW(decoder.Finish(text), MalformedText);
}

// The offset of the first byte of the bad sequence, from the input's first byte (the mark
// counted), wherever the pieces are cut.
TEST(TextDecoder, TellsTheOffsetOfTheFirstMalformedSequence) {
  struct Row {
    const char* name;
    std::string bytes;
    std::uint64_t offset;
  };
  const Row rows[] = {
      {"a stray continuation after the mark",
       "\xEF\xBB\xBF"
       "ab\x80",
       5},
      {"an overlong form", "abc\xC0\xAF", 3},
      {"an encoded surrogate", "\xED\xA0\x80", 0},
      {"a sequence cut off by the end", "abcd\xE4\xB8", 4},
  };
  for (const Row& row : rows) {
    for (std::size_t cut = 0; cut <= row.bytes.size(); ++cut) {
      SCOPED_TRACE(std::string(row.name) + ", cut at " + std::to_string(cut));
      TextDecoder decoder(InputEncoding::Auto, "in.txt");
      std::u16string text;
      try {
        decoder.Feed(std::string_view(row.bytes).substr(0, cut), text);
        decoder.Feed(std::string_view(row.bytes).substr(cut), text);
        decoder.Finish(text);
        ADD_FAILURE() << "decoded";
      } catch (const MalformedText& error) {
        EXPECT_EQ(error.offset(), row.offset);
        EXPECT_STREQ(
            error.what(),
            ("\"in.txt\": not valid UTF-8 text at byte " + std::to_string(row.offset)).c_str());
      }
    }
  }
}

// Every road of the decoder and the encoder gives what plain code gives, wherever two pieces
// are cut (inside a sequence too): three-byte characters amid Cyrillic and ASCII at every
// place of a fast step, a four-byte one, the edges of each length.
TEST(Utf8Codecs, EveryRoadGivesThePlainResultWhereverThePiecesAreCut) {
  for (const CodecInstructions road : kEveryRoad) {
    LimitCodecInstructions(road);
    for (const std::u16string& text : FastStepTexts()) {
      const std::string bytes = Utf8(text);
      for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        SCOPED_TRACE("road " + std::to_string(static_cast<int>(road)) + ", text of " +
                     std::to_string(bytes.size()) + " bytes cut at " + std::to_string(cut));
        TextDecoder decoder(InputEncoding::Utf8, "in.txt");
        std::u16string decoded;
        decoder.Feed(std::string_view(bytes).substr(0, cut), decoded);
        decoder.Feed(std::string_view(bytes).substr(cut), decoded);
        decoder.Finish(decoded);
        ASSERT_EQ(decoded, text);
      }
      for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        TextEncoder encoder(OutputEncoding::Utf8, false);
        std::string encoded;
        encoder.Feed(std::u16string_view(text).substr(0, cut), encoded);
        encoder.Feed(std::u16string_view(text).substr(cut), encoded);
        encoder.Finish(encoded);
        ASSERT_EQ(encoded, bytes) << "road " << static_cast<int>(road) << ", cut at " << cut;
      }
    }
    // Long texts are encoded in blocks of 16 Ki characters: a surrogate pair at the end of
    // one, and a dash.
    for (const std::u16string_view end : {u"\U0001F600", u"—"}) {
      for (std::size_t before = (1 << 14) - 2; before <= (1 << 14) + 1; ++before) {
        const std::u16string text = std::u16string(before, u'ж') + std::u16string(end) + u"ёж";
        TextEncoder encoder(OutputEncoding::Utf8, false);
        std::string encoded;
        encoder.Feed(text, encoded);
        encoder.Finish(encoded);
        ASSERT_EQ(encoded, Utf8(text)) << "road " << static_cast<int>(road) << ", " << before;
      }
    }
  }
  LimitCodecInstructions(CodecInstructions::Best);
}

// The one UTF-8 encoder (the files', the clipboard's, the messages'), on every road: exactly
// the bytes plain code gives, a lone half of a pair as U+FFFD, nothing written past the room
// it is given even where that room is exactly what the text needs (the clipboard's threads
// write their pieces side by side), and the same bytes by each way in.
TEST(Utf8Codecs, TheOneEncoderGivesOneAnswerWithinItsRoom) {
  std::vector<std::u16string> texts = FastStepTexts();
  texts.push_back({u'a', 0xD800, u'b', 0xDC00, 0xDBFF});
  texts.push_back(std::u16string(200, u'中') + char16_t{0xD83D});
  for (const CodecInstructions road : kEveryRoad) {
    LimitCodecInstructions(road);
    for (const std::u16string& text : texts) {
      std::u16string clean = text;
      for (std::size_t i = 0; i < clean.size(); ++i) {
        const bool high = clean[i] >= 0xD800 && clean[i] <= 0xDBFF;
        if (high && i + 1 < clean.size() && clean[i + 1] >= 0xDC00 && clean[i + 1] <= 0xDFFF) {
          ++i;
        } else if (clean[i] >= 0xD800 && clean[i] <= 0xDFFF) {
          clean[i] = 0xFFFD;
        }
      }
      const std::string expected = Utf8(clean);
      SCOPED_TRACE("road " + std::to_string(static_cast<int>(road)) + ", " +
                   std::to_string(expected.size()) + " bytes");
      ASSERT_EQ(Utf8Length(text), expected.size());
      std::string room(expected.size() + 64, '\xAA');
      char* end = EncodeUtf8(text, room.data(), room.data() + expected.size());
      ASSERT_EQ(std::string(room.data(), end), expected);
      ASSERT_EQ(room.substr(expected.size()), std::string(64, '\xAA'));
      ASSERT_EQ(EncodeUtf8Leniently(text), expected);
      ASSERT_EQ(std::string(Exception(text).what()), expected);
      TextEncoder encoder(OutputEncoding::Utf8, false);
      std::string encoded;
      encoder.Feed(text, encoded);
      encoder.Finish(encoded);
      ASSERT_EQ(encoded, expected);
    }
  }
  LimitCodecInstructions(CodecInstructions::Best);
}

// A malformed sequence anywhere in text the fast steps take: the decoder leaves exactly the
// characters before it decoded and tells its offset, on every road and however the bytes
// come (whole, or in two pieces cut just before or inside the bad sequence).
TEST(TextDecoder, LeavesExactlyTheTextBeforeTheBadSequence) {
  const std::string good = Utf8(FastStepTexts()[0]);
  const std::string damages[] = {"\xFF", "\x80", "\xC1", "\xE0", "\xED\xA0", "\xF0"};
  for (const CodecInstructions road : kEveryRoad) {
    LimitCodecInstructions(road);
    for (std::size_t at = 0; at < good.size(); at += 3) {
      for (const std::string& damage : damages) {
        std::string bytes = good;
        bytes.replace(at, damage.size(), damage);
        const Read expected = ReadUtf8(bytes);
        if (!expected.bad) continue;  // a continuation put for another
        for (const std::size_t cut : {bytes.size(), *expected.bad, *expected.bad + 1}) {
          SCOPED_TRACE("road " + std::to_string(static_cast<int>(road)) + ", damage at " +
                       std::to_string(at) + ", cut at " + std::to_string(cut));
          TextDecoder decoder(InputEncoding::Utf8, "in.txt");
          std::u16string decoded = u"before";  // what the caller had is kept
          try {
            decoder.Feed(std::string_view(bytes).substr(0, cut), decoded);
            decoder.Feed(std::string_view(bytes).substr(cut), decoded);
            decoder.Finish(decoded);
            ADD_FAILURE() << "decoded";
          } catch (const MalformedText& error) {
            EXPECT_EQ(error.offset(), *expected.bad);
            EXPECT_EQ(decoder.offset(), *expected.bad);
          }
          ASSERT_EQ(decoded, u"before" + expected.text);
        }
      }
    }
  }
  LimitCodecInstructions(CodecInstructions::Best);
}

}  // namespace
}  // namespace tainor::textio
