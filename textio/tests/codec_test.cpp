// The bound that refuses an input from its size, and where malformed text is found. The
// codecs' every road (pieces, fast steps, marks) is checked by the companion's stream
// test and the decoder's fuzz target.
#include <gtest/gtest.h>

#include <string>

#include "textio/codec.h"

namespace tainor::textio {
namespace {

using namespace std::string_literals;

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

}  // namespace
}  // namespace tainor::textio
