#include "textio/codec.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "codepage.h"
#include "tainor/utf8.h"
#include "tainor/vector_road.h"

namespace tainor::textio {

namespace {

constexpr char16_t kReplacement = 0xFFFD;
CodecInstructions g_instructions = CodecInstructions::Best;

// The fewer of the limit and what TAINOR_SIMD allows.
[[maybe_unused]] CodecInstructions Allowed() {
  static const CodecInstructions allowed = [] {
    switch (AllowedVectorRoad()) {
      case VectorRoad::Avx512:
        return CodecInstructions::Best;
      case VectorRoad::Avx2:
        return CodecInstructions::Avx2;
      case VectorRoad::Ssse3:
        return CodecInstructions::Ssse3;
      case VectorRoad::Plain:
        break;
    }
    return CodecInstructions::Plain;
  }();
  return std::max(allowed, g_instructions);
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at p (n bytes available): its length, 0
// when the bytes are malformed, or -1 when they are a correct start cut off by the end.
int SequenceLength(const unsigned char* p, std::size_t n) {
  const unsigned char b = p[0];
  int length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    if (b == 0xE0) low = 0xA0;   // no overlong forms
    if (b == 0xED) high = 0x9F;  // no encoded surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  for (int i = 1; i < length; ++i) {
    if (static_cast<std::size_t>(i) >= n) return -1;
    const unsigned char c = p[i];
    if (i == 1 ? (c < low || c > high) : !IsContinuation(c)) return 0;
  }
  return length;
}

// On x86, with SSSE3 (checked at run time): sixteen bytes of ASCII, or eight bytes of ASCII
// and two-byte forms, per step; both stop where anything else starts, for the general code
// to go on. The plain code below gives the same results everywhere.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define TAINOR_TEXTIO_SHORT_FORMS 1

bool HaveSsse3() {
  static const bool available = __builtin_cpu_supports("ssse3");
  return available && Allowed() != CodecInstructions::Plain;
}

// For each set of the eight places that start a character, the byte shuffle that puts the
// first and second byte of the k-th character into 16-bit lane k.
const std::array<std::array<std::int8_t, 16>, 256>& StartShuffles() {
  static const auto table = [] {
    std::array<std::array<std::int8_t, 16>, 256> t{};
    for (int mask = 0; mask < 256; ++mask) {
      t[mask].fill(-1);  // a zero byte
      int lane = 0;
      for (int place = 0; place < 8; ++place) {
        if ((mask >> place & 1) == 0) continue;
        t[mask][2 * lane] = static_cast<std::int8_t>(place);
        t[mask][2 * lane + 1] = static_cast<std::int8_t>(place + 1);
        ++lane;
      }
    }
    return t;
  }();
  return table;
}

// How many places of eight are set, for each set.
const std::array<std::uint8_t, 256>& SetCounts() {
  static const auto table = [] {
    std::array<std::uint8_t, 256> t{};
    for (unsigned mask = 0; mask < 256; ++mask)
      t[mask] = static_cast<std::uint8_t>(std::popcount(mask));
    return t;
  }();
  return table;
}

// Eight bytes of ASCII and two-byte forms at the start of v (and the byte after them): the
// characters that start there, in 16-bit lanes, and how many there are. `carried` tells
// that the byte before was a lead byte, so that the first byte must continue it, and
// becomes whether the eighth byte is one. False when the bytes hold anything else.
__attribute__((target("ssse3"))) inline bool DecodeEight(__m128i v, unsigned& carried,
                                                         __m128i& units, unsigned& count) {
  const __m128i top = _mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xC0)));
  const __m128i continuation = _mm_cmpeq_epi8(top, _mm_set1_epi8(static_cast<char>(0x80)));
  const __m128i fromC2 = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(0xC2)));
  const __m128i lead = _mm_cmpeq_epi8(_mm_min_epu8(fromC2, _mm_set1_epi8(0x1D)), fromC2);
  const __m128i high = _mm_cmpeq_epi8(top, _mm_set1_epi8(static_cast<char>(0xC0)));
  const unsigned continuations = static_cast<unsigned>(_mm_movemask_epi8(continuation)) & 0xFF;
  const unsigned leads = static_cast<unsigned>(_mm_movemask_epi8(lead)) & 0xFF;
  const unsigned others =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(lead, high))) & 0xFF;
  // Every continuation byte follows a lead byte and every lead byte is followed by one;
  // C0, C1 and the longer forms are left to the general code.
  const bool ok = others == 0 && continuations == (((leads << 1) | carried) & 0xFF);
  const unsigned starts = ~continuations & 0xFF;
  const __m128i gathered = _mm_shuffle_epi8(
      v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(StartShuffles()[starts].data())));
  const __m128i first = _mm_and_si128(gathered, _mm_set1_epi16(0x00FF));
  const __m128i two =
      _mm_or_si128(_mm_slli_epi16(_mm_and_si128(gathered, _mm_set1_epi16(0x1F)), 6),
                   _mm_and_si128(_mm_srli_epi16(gathered, 8), _mm_set1_epi16(0x3F)));
  const __m128i ascii =
      _mm_cmpeq_epi16(_mm_and_si128(gathered, _mm_set1_epi16(0x80)), _mm_setzero_si128());
  units = _mm_or_si128(_mm_and_si128(ascii, first), _mm_andnot_si128(ascii, two));
  count = SetCounts()[starts];
  carried = leads >> 7;
  return ok;
}

// Decodes from the start of a character while the bytes are ASCII and well-formed two-byte
// forms; returns the bytes taken, which end a character. Steps of sixteen bytes; a lead
// byte at the end of eight takes the next byte along, which the next eight check. Needs
// 24 readable bytes per step, and room for 16 units.
__attribute__((target("ssse3"))) std::size_t DecodeShortForms(const unsigned char* p, std::size_t n,
                                                              char16_t*& out) {
  char16_t* o = out;
  std::size_t i = 0;
  unsigned carried = 0;  // the last step ended in a lead byte
  while (i + 24 <= n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8));
    if (carried == 0 && _mm_movemask_epi8(v) == 0) {
      const __m128i zero = _mm_setzero_si128();
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(v, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(v, zero));
      o += 16, i += 16;
      continue;
    }
    unsigned carriedFirst = carried, carriedSecond = 0, firstCount = 0, secondCount = 0;
    __m128i firstUnits, secondUnits;
    const bool firstOk = DecodeEight(v, carriedFirst, firstUnits, firstCount);
    carriedSecond = carriedFirst;
    const bool secondOk = DecodeEight(w, carriedSecond, secondUnits, secondCount);
    if (!firstOk) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), firstUnits);
    o += firstCount, i += 8, carried = carriedFirst;
    if (!secondOk) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), secondUnits);
    o += secondCount, i += 8, carried = carriedSecond;
  }
  if (carried != 0) --o, --i;  // its second byte is unchecked: leave that character to the caller
  out = o;
  return i;
}

bool HaveAvx2() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available &&
         (Allowed() == CodecInstructions::Best || Allowed() == CodecInstructions::Avx2);
}

// As DecodeShortForms, 32 bytes per step, checked all at once; stops at the first step
// that holds anything else, for DecodeShortForms to go on. Needs 40 readable bytes per
// step, and room for 32 units.
__attribute__((target("avx2"))) std::size_t DecodeShortFormsWide(const unsigned char* p,
                                                                 std::size_t n, char16_t*& out) {
  const auto& shuffles = StartShuffles();
  const auto& counts = SetCounts();
  char16_t* o = out;
  std::size_t i = 0;
  unsigned carried = 0;
  auto window = [&](std::size_t at) {  // bytes at..at+15, of which the first nine are used
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + at));
  };
  auto shuffle = [&](unsigned starts) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffles[starts].data()));
  };
  while (i + 40 <= n) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    if (carried == 0 && _mm256_movemask_epi8(v) == 0) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(o),
                          _mm256_cvtepu8_epi16(_mm256_castsi256_si128(v)));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 16),
                          _mm256_cvtepu8_epi16(_mm256_extracti128_si256(v, 1)));
      o += 32, i += 32;
      continue;
    }
    const __m256i top = _mm256_and_si256(v, _mm256_set1_epi8(static_cast<char>(0xC0)));
    const __m256i fromC2 = _mm256_sub_epi8(v, _mm256_set1_epi8(static_cast<char>(0xC2)));
    const __m256i lead = _mm256_cmpeq_epi8(_mm256_min_epu8(fromC2, _mm256_set1_epi8(0x1D)), fromC2);
    const auto continuations = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(top, _mm256_set1_epi8(static_cast<char>(0x80)))));
    const auto leads = static_cast<std::uint32_t>(_mm256_movemask_epi8(lead));
    const auto others = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_andnot_si256(
        lead, _mm256_cmpeq_epi8(top, _mm256_set1_epi8(static_cast<char>(0xC0))))));
    if (others != 0 || continuations != ((leads << 1) | carried)) break;
    const std::uint32_t starts = ~continuations;
    const unsigned s0 = starts & 0xFF, s1 = starts >> 8 & 0xFF, s2 = starts >> 16 & 0xFF,
                   s3 = starts >> 24;
    for (int half = 0; half < 2; ++half) {
      const unsigned a = half == 0 ? s0 : s2, b = half == 0 ? s1 : s3;
      const std::size_t at = half == 0 ? 0 : 16;
      const __m256i bytes = _mm256_set_m128i(window(at + 8), window(at));
      const __m256i gathered = _mm256_shuffle_epi8(bytes, _mm256_set_m128i(shuffle(b), shuffle(a)));
      const __m256i first = _mm256_and_si256(gathered, _mm256_set1_epi16(0x00FF));
      const __m256i two = _mm256_or_si256(
          _mm256_slli_epi16(_mm256_and_si256(gathered, _mm256_set1_epi16(0x1F)), 6),
          _mm256_and_si256(_mm256_srli_epi16(gathered, 8), _mm256_set1_epi16(0x3F)));
      const __m256i ascii = _mm256_cmpeq_epi16(_mm256_and_si256(gathered, _mm256_set1_epi16(0x80)),
                                               _mm256_setzero_si256());
      const __m256i units =
          _mm256_or_si256(_mm256_and_si256(ascii, first), _mm256_andnot_si256(ascii, two));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(units));
      o += counts[a];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_extracti128_si256(units, 1));
      o += counts[b];
    }
    i += 32;
    carried = leads >> 31;
  }
  if (carried != 0) --o, --i;  // its second byte is unchecked: leave that character
  out = o;
  return i;
}

// With AVX-512 (BW and VBMI2): ASCII, two- and three-byte forms together, so that a dash or
// a numero sign amid Cyrillic costs nothing more; each step works out the character that
// would start at every byte and keeps (compresses) those that do start there.
#define TAINOR_TEXTIO_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi2,popcnt")))
// GCC 12's AVX-512 headers start some results from an undefined register and warn of it.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

bool HaveAvx512() {
  static const bool available = __builtin_cpu_supports("avx512f") &&
                                __builtin_cpu_supports("avx512bw") &&
                                __builtin_cpu_supports("avx512vbmi2");
  return available && Allowed() == CodecInstructions::Best;
}

TAINOR_TEXTIO_AVX512 inline __m512i Bytes512(int value) {
  return _mm512_set1_epi8(static_cast<char>(value));
}
TAINOR_TEXTIO_AVX512 inline __m512i Units512(int value) {
  return _mm512_set1_epi16(static_cast<short>(value));
}

// 32 bytes as 16-bit lanes.
TAINOR_TEXTIO_AVX512 inline __m512i Widened(const unsigned char* from) {
  return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
}

// Decodes from the start of a character while the bytes are ASCII and well-formed two- and
// three-byte forms, 64 bytes a step; stops before a step that holds anything else (a
// four-byte form, a malformed byte), for the general code to go on. Returns the bytes taken,
// which end a character. Needs 66 readable bytes per step, and room for 64 units.
TAINOR_TEXTIO_AVX512 std::size_t DecodeThreeByteForms(const unsigned char* p, std::size_t n,
                                                      char16_t*& out) {
  char16_t* o = out;
  std::size_t i = 0;
  // Bits 0 and 1: the step's first and second bytes continue the last step's last character.
  std::uint64_t carried = 0;
  while (i + 66 <= n) {
    const __m512i v = _mm512_loadu_si512(p + i);
    const std::uint64_t high = _mm512_movepi8_mask(v);
    if (high == 0 && carried == 0) {
      _mm512_storeu_si512(o, _mm512_cvtepu8_epi16(_mm512_castsi512_si256(v)));
      _mm512_storeu_si512(o + 32, _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(v, 1)));
      o += 64, i += 64;
      continue;
    }
    // 80..BF, as signed bytes below C0.
    const std::uint64_t continuations = _mm512_cmplt_epi8_mask(v, Bytes512(0xC0));
    const std::uint64_t twos =
        _mm512_cmple_epu8_mask(_mm512_sub_epi8(v, Bytes512(0xC2)), Bytes512(0xDF - 0xC2));
    const std::uint64_t threes =
        _mm512_cmple_epu8_mask(_mm512_sub_epi8(v, Bytes512(0xE0)), Bytes512(0xEF - 0xE0));
    const std::uint64_t leads = twos | threes;
    if ((high & ~continuations & ~leads) != 0) break;  // C0, C1, a four-byte form, F5..FF
    // Every lead byte is followed by its continuations and every continuation follows its
    // lead; the two bytes after the step tell for the last leads.
    const std::uint64_t after =
        std::uint64_t{IsContinuation(p[i + 64])} | std::uint64_t{IsContinuation(p[i + 65])} << 1;
    const std::uint64_t nextIsContinuation = continuations >> 1 | after << 63;
    const std::uint64_t secondIsContinuation = continuations >> 2 | after << 62;
    if ((leads & ~nextIsContinuation) != 0 || (threes & ~secondIsContinuation) != 0) break;
    if (continuations != (leads << 1 | threes << 2 | carried)) break;
    __m512i units[2];
    std::uint32_t starts[2];
    __mmask32 wrong = 0;
    for (int half = 0; half < 2; ++half) {
      const unsigned char* at = p + i + 32 * half;
      const __m512i first = Widened(at);
      const __m512i second = _mm512_and_si512(Widened(at + 1), Units512(0x3F));
      const __m512i third = _mm512_and_si512(Widened(at + 2), Units512(0x3F));
      const __m512i two =
          _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(first, Units512(0x1F)), 6), second);
      const __m512i three = _mm512_or_si512(
          _mm512_or_si512(_mm512_slli_epi16(first, 12), _mm512_slli_epi16(second, 6)), third);
      const auto twoHere = static_cast<__mmask32>(twos >> (32 * half));
      const auto threeHere = static_cast<__mmask32>(threes >> (32 * half));
      units[half] =
          _mm512_mask_mov_epi16(_mm512_mask_mov_epi16(first, twoHere, two), threeHere, three);
      // Overlong three-byte forms and encoded surrogates are left to the general code.
      wrong |= _mm512_mask_cmplt_epu16_mask(threeHere, three, Units512(0x800)) |
               _mm512_mask_cmpeq_epi16_mask(threeHere, _mm512_and_si512(three, Units512(0xF800)),
                                            Units512(0xD800));
      starts[half] = ~static_cast<std::uint32_t>(continuations >> (32 * half));
    }
    if (wrong != 0) break;
    for (int half = 0; half < 2; ++half) {
      _mm512_storeu_si512(o, _mm512_maskz_compress_epi16(starts[half], units[half]));
      o += std::popcount(starts[half]);
    }
    i += 64;
    carried = ((leads >> 63 | threes >> 62) & 1) | (threes >> 63) << 1;
  }
  i += static_cast<std::size_t>(std::popcount(carried));  // the end of a character decoded
  out = o;
  return i;
}

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

}  // namespace

void LimitCodecInstructions(CodecInstructions instructions) {
  g_instructions = instructions;
  LimitUtf8Road(instructions == CodecInstructions::Best    ? VectorRoad::Avx512
                : instructions == CodecInstructions::Avx2  ? VectorRoad::Avx2
                : instructions == CodecInstructions::Ssse3 ? VectorRoad::Ssse3
                                                           : VectorRoad::Plain);
}

CodePage::CodePage(const std::string& name) : name_(name), fromUnicode_(0x10000, -1) {
  toUnicode_ = SystemCodePage(name);
  for (int b = 255; b >= 0; --b) {  // downwards, so the lowest byte of a character wins
    const char16_t unit = toUnicode_[b];
    if (unit != kReplacement && !IsSurrogate(unit)) {
      fromUnicode_[unit] = static_cast<std::int16_t>(b);
    }
  }
  letterRange_ = true;
  for (char16_t c = 0; c < 0x80; ++c) letterRange_ = letterRange_ && fromUnicode_[c] >= 0;
  for (char16_t c = 0x410; c < 0x450; ++c) letterRange_ = letterRange_ && fromUnicode_[c] >= 0;
}

bool CodePage::Represents(std::u16string_view text) const {
  const std::size_t m = text.size();
  const char16_t* p = text.data();
  std::size_t k = 0;
#if defined(__SSE2__)
  // Eight characters a step while they are ASCII or the basic Cyrillic letters (U+0410 to
  // U+044F), which every code page this stands for has; a step with anything else is
  // looked up.
  const __m128i zero = _mm_setzero_si128();
  for (; letterRange_ && k + 8 <= m; k += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    const __m128i ascii =
        _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80))), zero);
    const __m128i letters =
        _mm_cmpeq_epi16(_mm_and_si128(_mm_sub_epi16(v, _mm_set1_epi16(0x410)),
                                      _mm_set1_epi16(static_cast<short>(0xFFC0))),
                        zero);
    if (_mm_movemask_epi8(_mm_or_si128(ascii, letters)) == 0xFFFF) continue;
    bool all = true;
    for (std::size_t i = k; i < k + 8; ++i) all &= fromUnicode_[p[i]] >= 0;
    if (!all) return false;
  }
#endif
  bool all = true;
  for (; k < m; ++k) all &= fromUnicode_[p[k]] >= 0;
  return all;
}

const CodePage& CodePage::Named(const std::string& name) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<CodePage>> pages;
  std::lock_guard lock(mutex);
  auto& page = pages[name];
  if (!page) page = std::make_unique<CodePage>(name);
  return *page;
}

const std::string& LegacyCodePageName() {
  static const std::string name = TAINOR_LEGACY_CODEPAGE;
  return name;
}

// ---- decoding

TextDecoder::TextDecoder(InputEncoding encoding, std::string name)
    : encoding_(encoding), name_(std::move(name)) {}

MalformedText::MalformedText(const std::string& name, std::uint64_t offset)
    : Exception("\"" + name + "\": not valid UTF-8 text at byte " + std::to_string(offset)),
      offset_(offset) {}

void TextDecoder::BadUtf8(std::uint64_t offset) const { throw MalformedText(name_, offset); }

std::uint64_t FewestCharacters(InputEncoding encoding, std::string_view head, std::uint64_t size) {
  auto starts = [&](std::string_view mark) { return head.substr(0, mark.size()) == mark; };
  const bool byMark = encoding == InputEncoding::Auto || encoding == InputEncoding::Legacy ||
                      encoding == InputEncoding::Utf8OrLegacy;
  if ((byMark || encoding == InputEncoding::Utf16LE) && starts("\xFF\xFE")) return (size - 1) / 2;
  if ((byMark || encoding == InputEncoding::Utf16BE) && starts("\xFE\xFF")) return (size - 1) / 2;
  if ((byMark || encoding == InputEncoding::Utf8) && starts("\xEF\xBB\xBF")) return (size - 1) / 3;
  switch (encoding) {
    case InputEncoding::Legacy:
    case InputEncoding::Cp1251:
      return size;
    case InputEncoding::Utf16LE:
    case InputEncoding::Utf16BE:
      return (size + 1) / 2;
    case InputEncoding::Auto:
    case InputEncoding::Utf8OrLegacy:
    case InputEncoding::Utf8:
      break;
  }
  return (size + 2) / 3;
}

// Chooses the mode from the first bytes (at least three, or the whole input) and skips
// the mark that chose it.
void TextDecoder::Start(std::string_view first, std::u16string& out) {
  auto starts = [&](std::string_view mark) { return first.substr(0, mark.size()) == mark; };
  std::size_t skip = 0;
  const bool byMark = encoding_ == InputEncoding::Auto || encoding_ == InputEncoding::Legacy ||
                      encoding_ == InputEncoding::Utf8OrLegacy;
  if ((byMark || encoding_ == InputEncoding::Utf16LE) && starts("\xFF\xFE")) {
    mode_ = Mode::Utf16LE, skip = 2;
  } else if ((byMark || encoding_ == InputEncoding::Utf16BE) && starts("\xFE\xFF")) {
    mode_ = Mode::Utf16BE, skip = 2;
  } else if ((byMark || encoding_ == InputEncoding::Utf8) && starts("\xEF\xBB\xBF")) {
    mode_ = Mode::Utf8, skip = 3;
  } else {
    switch (encoding_) {
      case InputEncoding::Auto:
      case InputEncoding::Utf8:
        mode_ = Mode::Utf8;
        break;
      case InputEncoding::Utf16LE:
        mode_ = Mode::Utf16LE;
        break;
      case InputEncoding::Utf16BE:
        mode_ = Mode::Utf16BE;
        break;
      case InputEncoding::Legacy:
        mode_ = Mode::Table, table_ = &CodePage::Named(LegacyCodePageName());
        break;
      case InputEncoding::Utf8OrLegacy:
        mode_ = Mode::Guess, table_ = &CodePage::Named(LegacyCodePageName());
        break;
      case InputEncoding::Cp1251:
        mode_ = Mode::Table, table_ = &CodePage::Named("CP1251");
        break;
    }
  }
  offset_ = skip;
  Feed(first.substr(skip), out);
}

void TextDecoder::Feed(std::string_view bytes, std::u16string& out) {
  if (mode_ == Mode::Detect) {
    pending_.append(bytes);
    if (pending_.size() < 3) return;
    const std::string first = std::move(pending_);
    pending_.clear();
    Start(first, out);
    return;
  }
  switch (mode_) {
    case Mode::Utf8:
      DecodeUtf8(bytes, false, out);
      break;
    case Mode::Guess:
      Guess(bytes, false, out);
      break;
    case Mode::Utf16LE:
    case Mode::Utf16BE:
      DecodeUtf16(bytes, out);
      break;
    case Mode::Table:
      DecodeTable(bytes, out);
      break;
    case Mode::Detect:
      break;
  }
}

void TextDecoder::Finish(std::u16string& out) {
  if (mode_ == Mode::Detect) {
    const std::string first = std::move(pending_);
    pending_.clear();
    Start(first, out);
  }
  if (mode_ == Mode::Utf8) {
    DecodeUtf8({}, true, out);
  } else if (mode_ == Mode::Guess) {
    Guess({}, true, out);
  } else if (!pending_.empty()) {  // half a UTF-16 code unit
    out.push_back(kReplacement);
    pending_.clear();
  }
}

// UTF-8 until a byte says otherwise; then this call's bytes, and the start of a sequence
// held back from the last, in the code page, and the code page from then on.
void TextDecoder::Guess(std::string_view bytes, bool final, std::u16string& out) {
  const std::size_t start = out.size();
  const std::string held = pending_;
  const std::uint64_t at = offset_;
  try {
    DecodeUtf8(bytes, final, out);
  } catch (const MalformedText&) {
    out.resize(start);
    pending_.clear();
    mode_ = Mode::Table;
    offset_ = at;
    fellBack_ = true;
    DecodeTable(held, out);
    DecodeTable(bytes, out);
  }
}

void TextDecoder::DecodeTable(std::string_view bytes, std::u16string& out) {
  const std::size_t start = out.size();
  out.resize(start + bytes.size());
  char16_t* o = out.data() + start;
  for (const char b : bytes) *o++ = table_->Decode(static_cast<unsigned char>(b));
  offset_ += bytes.size();
}

std::u16string TextDecoder::ReadAgain(std::u16string_view decoded) const {
  if (table_ == nullptr) return std::u16string(decoded);
  std::string bytes;
  TextEncoder encoder(OutputEncoding::Utf8, false);
  encoder.Feed(decoded, bytes);
  encoder.Finish(bytes);
  std::u16string text(bytes.size(), u'\0');
  char16_t* o = text.data();
  for (const char b : bytes) *o++ = table_->Decode(static_cast<unsigned char>(b));
  return text;
}

void TextDecoder::DecodeUtf16(std::string_view bytes, std::u16string& out) {
  const bool big = mode_ == Mode::Utf16BE;
  auto unit = [big](unsigned char a, unsigned char b) {
    return big ? char16_t(a << 8 | b) : char16_t(b << 8 | a);
  };
  offset_ += bytes.size();
  if (!pending_.empty() && !bytes.empty()) {
    out.push_back(
        unit(static_cast<unsigned char>(pending_[0]), static_cast<unsigned char>(bytes[0])));
    pending_.clear();
    bytes.remove_prefix(1);
  }
  const std::size_t units = bytes.size() / 2;
  const std::size_t start = out.size();
  out.resize(start + units);
  char16_t* o = out.data() + start;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t i = 0; i < units; ++i, p += 2) o[i] = unit(p[0], p[1]);
  if (bytes.size() % 2 != 0) pending_.assign(1, bytes.back());
}

void TextDecoder::DecodeUtf8(std::string_view bytes, bool final, std::u16string& out) {
  // Complete a sequence held back from the last piece, byte by byte.
  while (!pending_.empty()) {
    if (bytes.empty()) {
      if (final) BadUtf8(offset_);  // cut off by the end of the input
      return;
    }
    pending_.push_back(bytes.front());
    bytes.remove_prefix(1);
    const auto* p = reinterpret_cast<const unsigned char*>(pending_.data());
    const int length = SequenceLength(p, pending_.size());
    if (length == 0) BadUtf8(offset_);
    if (length < 0) continue;
    const std::string held = std::move(pending_);
    pending_.clear();
    const std::uint64_t at = offset_;
    DecodeUtf8(held, true, out);  // one whole sequence
    offset_ = at + held.size();
  }

  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  const std::size_t start = out.size();
  out.resize(start + n);  // never more units than bytes
  char16_t* o = out.data() + start;
  std::size_t i = 0;
  // One sequence at a time, with every check; false when the rest waits for more bytes.
  // Stops with the text of every character before i, and the offset of i.
  auto stop = [&]() {
    out.resize(static_cast<std::size_t>(o - out.data()));
    offset_ += i;
  };
  auto step = [&]() {
    const int length = SequenceLength(p + i, n - i);
    if (length == 0 || (length < 0 && final)) {
      stop();
      BadUtf8(offset_);
    }
    if (length < 0) {
      pending_.assign(bytes.substr(i));
      return false;
    }
    const unsigned char b = p[i];
    if (length == 1) {
      *o++ = b;
    } else if (length == 2) {
      *o++ = static_cast<char16_t>((b & 0x1F) << 6 | (p[i + 1] & 0x3F));
    } else if (length == 3) {
      *o++ = static_cast<char16_t>((b & 0x0F) << 12 | (p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F));
    } else {
      const char32_t c = char32_t(b & 0x07) << 18 | char32_t(p[i + 1] & 0x3F) << 12 |
                         char32_t(p[i + 2] & 0x3F) << 6 | char32_t(p[i + 3] & 0x3F);
      *o++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      *o++ = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
    i += static_cast<std::size_t>(length);
    return true;
  };
  while (i < n) {
#ifdef TAINOR_TEXTIO_SHORT_FORMS
    if (HaveAvx512()) {
      i += DecodeThreeByteForms(p + i, n - i, o);
    } else {
      if (HaveAvx2()) i += DecodeShortFormsWide(p + i, n - i, o);
      if (HaveSsse3()) i += DecodeShortForms(p + i, n - i, o);
    }
#endif
    // Eight bytes at a time while they are ASCII, or four two-byte forms (Cyrillic text).
    while (i + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, p + i, 8);
      if ((word & 0x8080808080808080ULL) == 0) {
        for (int k = 0; k < 8; ++k) o[k] = p[i + k];
        o += 8, i += 8;
      } else if ((word & 0xC0E0C0E0C0E0C0E0ULL) == 0x80C080C080C080C0ULL &&  // lead, tail
                 (p[i] & 0x1E) != 0 && (p[i + 2] & 0x1E) != 0 && (p[i + 4] & 0x1E) != 0 &&
                 (p[i + 6] & 0x1E) != 0) {
        for (int k = 0; k < 4; ++k) {
          o[k] = static_cast<char16_t>((p[i + 2 * k] & 0x1F) << 6 | (p[i + 2 * k + 1] & 0x3F));
        }
        o += 4, i += 8;
      } else {
        break;
      }
    }
    // What stopped the fast steps lies within the next sixteen bytes: one character at a
    // time up to and past it, rather than the fast steps failing again before each.
    for (const std::size_t until = std::min(n, i + 16); i < until;) {
      const unsigned char b = p[i];
      if (b < 0x80) {
        *o++ = b, ++i;
      } else if (b >= 0xC2 && b <= 0xDF && i + 1 < n && IsContinuation(p[i + 1])) {
        *o++ = static_cast<char16_t>((b & 0x1F) << 6 | (p[i + 1] & 0x3F));
        i += 2;
      } else if (!step()) {
        stop();
        return;
      } else {
        break;  // past a longer sequence: the fast steps may go on
      }
    }
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  offset_ += n;
}

// ---- line breaks

void CrLfNormalizer::Feed(std::u16string_view text, std::u16string& out) {
  out.reserve(out.size() + text.size() + 1);
  std::size_t i = 0;
  if (pendingCr_ && !text.empty()) {
    out.append(u"\r\n");
    pendingCr_ = false;
    if (text[0] == u'\n') i = 1;
  }
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r') {
      if (i + 1 == text.size()) {
        pendingCr_ = true;  // an LF may follow in the next piece
      } else {
        out.append(u"\r\n");
        if (text[i + 1] == u'\n') ++i;
      }
    } else if (c == u'\n') {
      out.append(u"\r\n");
    } else {
      out.push_back(c);
    }
  }
}

void CrLfNormalizer::Finish(std::u16string& out) {
  if (pendingCr_) out.append(u"\r\n");
  pendingCr_ = false;
}

// ---- encoding

Unrepresentable::Unrepresentable(char32_t character, const std::string& codePage)
    : Exception([&] {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
        return std::string(code) + " is not in the code page " + codePage;
      }()),
      character_(character) {}

TextEncoder::TextEncoder(OutputEncoding encoding, bool utf8Mark, Missing missing)
    : encoding_(encoding),
      missing_(missing),
      markDue_(encoding == OutputEncoding::Utf16LE || encoding == OutputEncoding::Utf16BE ||
               (encoding == OutputEncoding::Utf8 && utf8Mark)) {
  if (encoding == OutputEncoding::Cp1251) table_ = &CodePage::Named("CP1251");
  if (encoding == OutputEncoding::Legacy) table_ = &CodePage::Named(LegacyCodePageName());
}

void TextEncoder::Feed(std::u16string_view text, std::string& out) {
  if (markDue_) {
    markDue_ = false;
    if (encoding_ == OutputEncoding::Utf8) out.append("\xEF\xBB\xBF");
    if (encoding_ == OutputEncoding::Utf16LE) out.append("\xFF\xFE");
    if (encoding_ == OutputEncoding::Utf16BE) out.append("\xFE\xFF");
  }
  if (text.empty()) return;
  if (encoding_ == OutputEncoding::Utf16LE || encoding_ == OutputEncoding::Utf16BE) {
    Encode(text, out);  // unit by unit: nothing to hold back
    return;
  }
  if (pendingHigh_ != 0) {
    const char16_t joined[2] = {pendingHigh_, text[0]};
    pendingHigh_ = 0;
    const bool pair = IsLowSurrogate(text[0]);
    Encode(std::u16string_view(joined, pair ? 2 : 1), out);
    if (pair) text.remove_prefix(1);
  }
  if (!text.empty() && IsHighSurrogate(text.back())) {  // its low half may come next
    pendingHigh_ = text.back();
    text.remove_suffix(1);
  }
  Encode(text, out);
}

void TextEncoder::Finish(std::string& out) {
  Feed({}, out);  // the mark of an empty text
  if (pendingHigh_ != 0) {
    const char16_t lone = pendingHigh_;
    pendingHigh_ = 0;
    Encode(std::u16string_view(&lone, 1), out);
  }
}

void TextEncoder::Encode(std::u16string_view text, std::string& out) const {
  const std::size_t m = text.size();
  const std::size_t start = out.size();
  if (encoding_ == OutputEncoding::Utf16LE || encoding_ == OutputEncoding::Utf16BE) {
    const bool big = encoding_ == OutputEncoding::Utf16BE;
    out.resize(start + 2 * m);
    char* o = out.data() + start;
    for (const char16_t c : text) {
      *o++ = static_cast<char>(big ? c >> 8 : c & 0xFF);
      *o++ = static_cast<char>(big ? c & 0xFF : c >> 8);
    }
    return;
  }
  if (table_ != nullptr) {
    out.resize(start + m);
    auto* o = reinterpret_cast<unsigned char*>(out.data() + start);
    for (std::size_t k = 0; k < m; ++k) {
      const char16_t c = text[k];
      const bool pair = IsHighSurrogate(c) && k + 1 < m && IsLowSurrogate(text[k + 1]);
      const int byte = table_->Encode(c);
      if (byte < 0 && missing_ == Missing::Refuse) {
        out.resize(static_cast<std::size_t>(reinterpret_cast<char*>(o) - out.data()));
        throw Unrepresentable(
            pair ? 0x10000 + ((char32_t{c} - 0xD800) << 10) + (text[k + 1] - 0xDC00) : char32_t{c},
            table_->name());
      }
      if (pair) ++k;  // one "?"
      *o++ = static_cast<unsigned char>(byte < 0 ? '?' : byte);
    }
    out.resize(static_cast<std::size_t>(reinterpret_cast<char*>(o) - out.data()));
    return;
  }
  // In blocks, each one's room of three bytes a character made as it comes and kept for the
  // next: the string writes zeros over new room, about as much as is written, not three
  // times the text. No block ends between the halves of a surrogate pair.
  constexpr std::size_t kBlock = std::size_t{1} << 14;
  std::size_t end = start;
  for (std::size_t from = 0; from < m;) {
    std::size_t length = std::min(kBlock, m - from);
    if (from + length < m && IsHighSurrogate(text[from + length - 1])) --length;
    if (out.size() < end + 3 * length) out.resize(end + 3 * length);
    char* const begin = out.data();
    end = static_cast<std::size_t>(
        EncodeUtf8(text.substr(from, length), begin + end, begin + out.size()) - begin);
    from += length;
  }
  out.resize(end);
}

}  // namespace tainor::textio
