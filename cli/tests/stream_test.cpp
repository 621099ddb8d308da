// The stream gives exactly ProcessText's result on the whole text, wherever the reads and
// the cipher's pieces cut it: random texts full of the pairs a boundary may split (UTF-8
// sequences, UTF-16 code units, surrogate pairs, CR LF, the square's pairs).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pipeline.h"
#include "tainor/engine.h"

namespace tainor::cli {
namespace {

// Reference encoders and the window's line breaks, written plainly.
std::string Utf8(std::u16string_view text) {
  std::string bytes;
  auto put = [&](char32_t c) {
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if (c < 0x800) {
      bytes += {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
    } else if (c < 0x10000) {
      bytes += {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                static_cast<char>(0x80 | (c & 0x3F))};
    } else {
      bytes += {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    }
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      put(0x10000 + ((char32_t{c} - 0xD800) << 10) + (text[++i] - 0xDC00));
    } else {
      put(c >= 0xD800 && c <= 0xDFFF ? 0xFFFD : c);
    }
  }
  return bytes;
}

std::string Utf16(std::u16string_view text, bool big) {
  std::string bytes;
  for (const char16_t c : text) {
    const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
    bytes += big ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

std::u16string CrLf(std::u16string_view text) {
  std::u16string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' || text[i] == u'\n') {
      if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      result += u"\r\n";
    } else {
      result += text[i];
    }
  }
  return result;
}

class StreamTest : public testing::Test {
 protected:
  void SetUp() override { InitAlphabets(); }

  // Letters of every alphabet, the square's code characters, line breaks, surrogate pairs
  // and halves, and characters in no alphabet.
  // Half of the texts are long runs of Cyrillic and ASCII, where the fast steps of the
  // codecs work, with a rare character of another length.
  std::u16string RandomText(bool loneSurrogates) {
    static const std::u16string kPool =
        u"абвёжяАБЁЯabczABZ1!2 ,.'№\"_\t\r\n\r\n123456789ABCD  Єє¶—中\uFFFD";
    static const std::u16string kShortForms =
        u"абвгдеёжзийклмнопрстуфхцчшщъыьэюя ,.ЯЁ\r\nabcxyz019";
    const bool runs = std::bernoulli_distribution(0.5)(random_);
    std::uniform_int_distribution<int> length(0, runs ? 400 : 120), kind(0, runs ? 99 : 9);
    std::u16string text;
    for (int n = length(random_); n > 0; --n) {
      const int k = kind(random_);
      if (k > 9) {
        text += kShortForms[std::uniform_int_distribution<std::size_t>(
            0, kShortForms.size() - 1)(random_)];
      } else if (k == 0) {
        text += u"\U0001F600";  // a surrogate pair
      } else if (k == 1 && loneSurrogates) {
        text += static_cast<char16_t>(std::uniform_int_distribution<int>(0xD800, 0xDFFF)(random_));
      } else {
        text += kPool[std::uniform_int_distribution<std::size_t>(0, kPool.size() - 1)(random_)];
      }
    }
    return text;
  }

  std::mt19937 random_{20240611};
};

TEST_F(StreamTest, EqualsProcessTextOnTheWholeTextForAnyCuts) {
  const CodecInstructions instructions[] = {CodecInstructions::Best, CodecInstructions::Avx2,
                                            CodecInstructions::Ssse3, CodecInstructions::Plain};
  const CipherKind kinds[] = {CipherKind::Atbash, CipherKind::Caesar, CipherKind::KeyedCaesar,
                              CipherKind::Square};
  const char16_t* keys[] = {u"0", u"1", u"-7", u"6006", u"2147483647", u"$FFFFFFFF"};
  for (int trial = 0; trial < 6000; ++trial) {
    LimitCodecInstructions(instructions[(trial / 96) % 4]);
    const CipherKind kind = kinds[trial % 4];
    const Operation operation = (trial / 4) % 2 == 0 ? Operation::Encrypt : Operation::Decrypt;
    const int encoding = (trial / 8) % 3;  // UTF-8, UTF-16LE, UTF-16BE
    const bool crlf = (trial / 24) % 2 == 1;
    const bool toUtf16 = (trial / 48) % 2 == 1;
    CipherRequest request{kind, operation, keys[trial % 6]};
    if (kind != CipherKind::KeyedCaesar) request.keyText.clear();

    const std::u16string text = RandomText(encoding != 0);
    const std::u16string source = crlf ? CrLf(text) : text;
    const std::u16string result = ProcessText(source, kind, operation, request.keyText);
    const std::string expected = toUtf16 ? "\xFF\xFE" + Utf16(result, false) : Utf8(result);

    // The text in one to three inputs, each with or without its mark.
    std::vector<std::string> files;
    std::size_t from = 0;
    for (int f = std::uniform_int_distribution<int>(1, 3)(random_); f > 0; --f) {
      std::size_t to = f == 1
                           ? text.size()
                           : std::uniform_int_distribution<std::size_t>(from, text.size())(random_);
      // A UTF-8 file holds whole characters: never cut a surrogate pair between files.
      if (encoding == 0 && to > from && to < text.size() && text[to - 1] >= 0xD800 &&
          text[to - 1] <= 0xDBFF) {
        ++to;
      }
      const std::u16string part = text.substr(from, to - from);
      from = to;
      const bool mark = std::bernoulli_distribution(0.5)(random_);
      if (encoding == 0) files.push_back((mark ? "\xEF\xBB\xBF" : "") + Utf8(part));
      if (encoding == 1) files.push_back("\xFF\xFE" + Utf16(part, false));
      if (encoding == 2) files.push_back("\xFE\xFF" + Utf16(part, true));
      if (from >= text.size()) break;
    }

    StreamOptions options;
    options.crlf = crlf;
    options.to = toUtf16 ? OutputEncoding::Utf16LE : OutputEncoding::Utf8;
    const std::size_t readSizes[] = {std::uniform_int_distribution<std::size_t>(1, 9)(random_),
                                     std::uniform_int_distribution<std::size_t>(10, 200)(random_),
                                     1 << 16};
    options.readSize = readSizes[trial % 3];
    options.pieceSize = std::uniform_int_distribution<std::size_t>(1, 300)(random_);
    options.threads = trial % 5 == 0 ? 1 : 3;  // the calling thread alone, or workers
    std::vector<Input> inputs;
    std::vector<std::size_t> positions(files.size(), 0);
    for (std::size_t f = 0; f < files.size(); ++f) {
      inputs.push_back({"file", [&, f](char* buffer, std::size_t n) {
                          // Reads of random sizes up to what was asked for.
                          const std::size_t left = files[f].size() - positions[f];
                          const std::size_t take = std::min(
                              left, std::uniform_int_distribution<std::size_t>(1, n)(random_));
                          files[f].copy(buffer, take, positions[f]);
                          positions[f] += take;
                          return take;
                        }});
    }
    std::string written;
    StreamCipher(inputs, options, request, [&](std::string_view bytes) { written += bytes; });
    LimitCodecInstructions(CodecInstructions::Best);
    ASSERT_EQ(written, expected) << "trial " << trial << ", instructions " << (trial / 96) % 4
                                 << ", read size " << options.readSize << ", piece size "
                                 << options.pieceSize << ", threads " << options.threads;
  }
}

// The square's decryption on cipher texts with damage: pieces cut at every place of a triple.
TEST_F(StreamTest, SquarePairsAcrossEveryPieceBoundary) {
  const std::u16string text = ProcessText(u"Шифр: Hello, World! ёЁ 1234567890 ¶—є",
                                          CipherKind::Square, Operation::Encrypt, u"") +
                              u"1\r\n8A 0Z E1 11";
  const std::u16string expected = ProcessText(text, CipherKind::Square, Operation::Decrypt, u"");
  for (std::size_t cut = 1; cut <= 7; ++cut) {
    CipherStream stream({CipherKind::Square, Operation::Decrypt, u""});
    std::u16string result, out;
    for (std::size_t at = 0; at < text.size(); at += cut) {
      std::u16string piece = text.substr(at, cut);
      stream.Feed(piece, out);
      result += out;
    }
    stream.Finish(out);
    result += out;
    EXPECT_EQ(result, expected) << "pieces of " << cut;
  }
}

// A malformed byte anywhere in a long Cyrillic text is found at the first byte of the bad
// sequence, however the text is read: a lead byte that lost its continuation, or the byte
// itself.
TEST_F(StreamTest, MalformedUtf8IsFoundAtItsOffset) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += i % 7 == 6 ? " " : "ж";
  struct Damage {
    std::string bytes;
    int shift;  // where the error is reported, from the damaged byte
  };
  for (const CodecInstructions instructions :
       {CodecInstructions::Best, CodecInstructions::Avx2, CodecInstructions::Ssse3,
        CodecInstructions::Plain}) {
    LimitCodecInstructions(instructions);
    for (std::size_t at = 0; at < text.size(); ++at) {
      const auto original = static_cast<unsigned char>(text[at]);
      const bool continuation = (original & 0xC0) == 0x80, lead = original >= 0xC0;
      std::vector<Damage> damages = {{"\xFF", continuation ? -1 : 0},
                                     {"\xC1", continuation ? -1 : 0},
                                     {"\xE0", continuation ? -1 : 0}};
      if (!continuation) damages.push_back({"\x80", 0});
      if (lead) damages.push_back({"a", 1});  // the continuation is left alone
      if (continuation) damages.push_back({"a", -1});
      for (const Damage& damage : damages) {
        std::string bytes = text;
        bytes.replace(at, 1, damage.bytes);
        const std::size_t offset = static_cast<std::size_t>(static_cast<long>(at) + damage.shift);
        for (const std::size_t readSize : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 16}) {
          // Everything before the bad sequence is written, and nothing after it: the
          // stream's output equals that of the good bytes alone.
          auto run = [&](const std::string& input, std::string& written) {
            std::vector<Input> inputs;
            std::size_t position = 0;
            inputs.push_back({"t.txt", [&](char* buffer, std::size_t n) {
                                const std::size_t take = std::min(n, input.size() - position);
                                input.copy(buffer, take, position);
                                position += take;
                                return take;
                              }});
            StreamOptions options;
            options.readSize = readSize;
            options.pieceSize = 5;
            options.threads = 3;
            StreamCipher(inputs, options, {CipherKind::Atbash, Operation::Encrypt, u""},
                         [&](std::string_view piece) { written += piece; });
          };
          std::string expected, written;
          run(bytes.substr(0, offset), expected);
          try {
            run(bytes, written);
            ADD_FAILURE() << "accepted damage at " << at;
          } catch (const Error& error) {
            EXPECT_EQ(
                std::string(error.what())
                    .rfind("t.txt: not valid UTF-8 text at byte " + std::to_string(offset), 0),
                0u)
                << error.what() << ", damage " << testing::PrintToString(damage.bytes) << " at "
                << at;
          }
          EXPECT_EQ(written, expected) << "damage " << testing::PrintToString(damage.bytes)
                                       << " at " << at << ", read size " << readSize;
        }
      }
    }
  }
  LimitCodecInstructions(CodecInstructions::Best);
}

// The encoders hold back a high surrogate whose low half comes with the next piece.
TEST_F(StreamTest, SurrogatePairSplitBetweenPieces) {
  const std::u16string pair = u"\U0001F600";
  for (const OutputEncoding to : {OutputEncoding::Utf8, OutputEncoding::Cp1251}) {
    TextEncoder encoder(to, false);
    std::string bytes;
    encoder.Feed(pair.substr(0, 1), bytes);
    encoder.Feed(pair.substr(1), bytes);
    encoder.Feed(u"\xD800", bytes);  // a lone half at the end
    encoder.Finish(bytes);
    EXPECT_EQ(bytes, to == OutputEncoding::Utf8 ? "\U0001F600\uFFFD" : "??");
  }
}

// The workers for each number of processors: one for the reading thread aside, but both
// where there are two, and eight at most.
TEST(Threads, EveryProcessorButTheReadersAndBothOfTwo) {
  const std::pair<std::size_t, std::size_t> rows[] = {{1, 1}, {2, 2},  {3, 2}, {4, 3},
                                                      {9, 8}, {15, 8}, {64, 8}};
  for (const auto& [processors, threads] : rows) {
    EXPECT_EQ(CipherThreadsFor(processors), threads) << processors << " processors";
  }
}

}  // namespace
}  // namespace tainor::cli
