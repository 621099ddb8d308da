// Text encodings of text files, for the window and the companion alike, streamed: bytes
// come in pieces of any size and a piece boundary never changes the text (a UTF-8
// sequence, a UTF-16 code unit, a byte-order mark, a surrogate pair or a CR LF may be split
// across two pieces).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tainor/errors.h"

namespace tainor::textio {

// How the bytes of an input are read. Auto: by byte-order mark, else UTF-8. Legacy: by
// mark, else the 8-bit code page the build names. Utf8OrLegacy (as the window reads every
// file): by mark, else UTF-8 where the whole input is valid UTF-8, else the code page; so
// a file that today's editors save as UTF-8 without a mark reads right, and every file in
// the code page reads as before (text in it is almost never valid UTF-8 beyond ASCII,
// which reads the same in both).
enum class InputEncoding { Auto, Legacy, Utf8OrLegacy, Utf8, Utf16LE, Utf16BE, Cp1251 };
// How the text is written. Legacy is the build's code page (as the window exports).
enum class OutputEncoding { Utf8, Utf16LE, Utf16BE, Cp1251, Legacy };

// Malformed UTF-8: the message names the input and the byte offset of the first byte of
// the bad sequence, counted from the input's first byte (its mark included).
class MalformedText : public Exception {
 public:
  MalformedText(const std::string& name, std::uint64_t offset);
  std::uint64_t offset() const noexcept { return offset_; }

 private:
  std::uint64_t offset_;
};

// An 8-bit code page, derived from the system's converter of that name byte by byte, the
// way the window derives it: every byte decodes to one character (U+FFFD where the code
// page has none), and a character encodes to the lowest byte that decodes to it.
class CodePage {
 public:
  // Throws Exception for a name the converter does not know or a code page that is not 8-bit.
  explicit CodePage(const std::string& name);
  static const CodePage& Named(const std::string& name);  // built once per name

  char16_t Decode(unsigned char byte) const { return toUnicode_[byte]; }
  // The byte of a 16-bit character, or -1.
  int Encode(char16_t unit) const { return fromUnicode_[unit]; }
  // True when the code page has every character of the text (no surrogate pair, no U+FFFD).
  bool Represents(std::u16string_view text) const;
  const std::string& name() const noexcept { return name_; }

 private:
  std::string name_;
  std::array<char16_t, 256> toUnicode_{};
  std::vector<std::int16_t> fromUnicode_;
  bool letterRange_ = false;  // it has all of ASCII and U+0410 to U+044F
};

// Which instructions the UTF-8 codecs may use: the best the processor has (AVX-512 with
// VBMI2, else AVX2, else SSSE3, else plain code), or fewer, so that tests can check every
// road gives the same.
enum class CodecInstructions { Best, Avx2, Ssse3, Plain };
void LimitCodecInstructions(CodecInstructions instructions);

// The code page that stands for the system's legacy one (a build setting, CP1251 by default).
const std::string& LegacyCodePageName();

// The fewest 16-bit characters that `size` bytes starting with `head` (the input's first
// bytes, up to three) can decode to, line breaks never making a text shorter: so that an
// input too long for a limit is refused from its size, before anything is decoded. Under
// a UTF-16 mark two bytes give one; in a code page every byte one; UTF-8 needs at most
// three bytes for each.
std::uint64_t FewestCharacters(InputEncoding encoding, std::string_view head, std::uint64_t size);

// Decodes one input. Malformed UTF-8 throws MalformedText, with `out` holding exactly the
// characters before the bad sequence and offset() at its first byte, as the error's is.
// UTF-16 is never rejected (lone surrogates are kept; a last odd byte becomes U+FFFD).
//
// Utf8OrLegacy without a mark decodes UTF-8 as the bytes come, so that nothing is read
// twice, until a byte shows that the input is not UTF-8: from that call on, it decodes in
// the code page, that call's text included, and FellBack() tells the caller once that the
// text the calls before gave must be read again (ReadAgain). Text before the first
// character beyond ASCII is the same either way.
class TextDecoder {
 public:
  TextDecoder(InputEncoding encoding, std::string name);
  void Feed(std::string_view bytes, std::u16string& out);
  void Finish(std::u16string& out);
  std::uint64_t offset() const noexcept { return offset_; }

  // True once, after the call that found the input not to be UTF-8.
  bool FellBack() noexcept { return std::exchange(fellBack_, false); }
  // What the code page makes of the bytes a text decoded from UTF-8 came from (its line
  // breaks may have been made CR LF meanwhile: they read the same in both).
  std::u16string ReadAgain(std::u16string_view decoded) const;

 private:
  enum class Mode { Detect, Utf8, Guess, Utf16LE, Utf16BE, Table };
  void Start(std::string_view first, std::u16string& out);
  void Guess(std::string_view bytes, bool final, std::u16string& out);
  void DecodeUtf8(std::string_view bytes, bool final, std::u16string& out);
  void DecodeUtf16(std::string_view bytes, std::u16string& out);
  void DecodeTable(std::string_view bytes, std::u16string& out);
  [[noreturn]] void BadUtf8(std::uint64_t offset) const;

  InputEncoding encoding_;
  std::string name_;
  Mode mode_ = Mode::Detect;
  const CodePage* table_ = nullptr;
  std::string pending_;       // bytes held back: the start of a mark or of a sequence
  std::uint64_t offset_ = 0;  // input offset of the first byte not yet decoded
  bool fellBack_ = false;
};

// Turns every CR LF, lone CR and lone LF into CR LF (the window's line breaks).
class CrLfNormalizer {
 public:
  void Feed(std::u16string_view text, std::u16string& out);
  void Finish(std::u16string& out);

 private:
  bool pendingCr_ = false;
};

// A character the code page lacks, where the text must not be written otherwise than it is.
class Unrepresentable : public Exception {
 public:
  Unrepresentable(char32_t character, const std::string& codePage);
  char32_t character() const noexcept { return character_; }

 private:
  char32_t character_;
};

// What an encoder into a code page does with a character the code page lacks: writes one
// "?" for it (a surrogate pair is one character), or stops before it with Unrepresentable.
enum class Missing { Substitute, Refuse };

// Encodes the text. UTF-16 output starts with its byte-order mark (without one the window
// would read it in the code page); UTF-8 only when asked. A lone surrogate becomes U+FFFD
// in UTF-8. A refused character leaves `out` with the bytes of the text before it.
class TextEncoder {
 public:
  TextEncoder(OutputEncoding encoding, bool utf8Mark, Missing missing = Missing::Substitute);
  void Feed(std::u16string_view text, std::string& out);
  void Finish(std::string& out);

 private:
  void Encode(std::u16string_view text, std::string& out) const;  // holds nothing back

  OutputEncoding encoding_;
  const CodePage* table_ = nullptr;
  Missing missing_;
  bool markDue_;
  char16_t pendingHigh_ = 0;  // a high surrogate at the end of the last piece
};

}  // namespace tainor::textio
