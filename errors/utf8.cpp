#include "tainor/utf8.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace tainor {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
VectorRoad g_limit = VectorRoad::Avx512;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The fewer of the limit and what TAINOR_SIMD allows (fewer roads come later).
[[maybe_unused]] VectorRoad Allowed() {
  static const VectorRoad environment = AllowedVectorRoad();
  return std::max(environment, g_limit);
}

// On x86 the encoder takes AVX-512 (BW and VBMI2), else AVX2, else SSSE3 where the processor
// has them (checked at run time); each stops where it cannot go on, for the plain code below,
// which gives the same bytes everywhere.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define TAINOR_UTF8_VECTORS 1

bool HaveSsse3() {
  static const bool available = __builtin_cpu_supports("ssse3");
  return available && Allowed() != VectorRoad::Plain;
}

bool HaveAvx2() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available && Allowed() <= VectorRoad::Avx2;
}

// For each set of the eight lanes that take two bytes, the shuffle that keeps the first
// byte of every lane and the second only of those.
const std::array<std::array<std::int8_t, 16>, 256>& PairShuffles() {
  static const auto table = [] {
    std::array<std::array<std::int8_t, 16>, 256> t{};
    for (int mask = 0; mask < 256; ++mask) {
      t[mask].fill(-1);
      int at = 0;
      for (int lane = 0; lane < 8; ++lane) {
        t[mask][at++] = static_cast<std::int8_t>(2 * lane);
        if (mask >> lane & 1) t[mask][at++] = static_cast<std::int8_t>(2 * lane + 1);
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

// Encodes characters below U+0800, eight per step; returns the characters taken. A step
// stores 16 bytes, of which it keeps what the characters need.
__attribute__((target("ssse3"))) std::size_t EncodeShortForms(const char16_t* text, std::size_t m,
                                                              unsigned char*& out) {
  const auto& shuffles = PairShuffles();
  const auto& counts = SetCounts();
  unsigned char* o = out;
  std::size_t k = 0;
  while (k + 8 <= m) {
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + k));
    const __m128i zero = _mm_setzero_si128();
    const __m128i narrow =
        _mm_cmpeq_epi16(_mm_and_si128(u, _mm_set1_epi16(static_cast<short>(0xF800))), zero);
    if (_mm_movemask_epi8(narrow) != 0xFFFF) break;
    const __m128i one =
        _mm_cmpeq_epi16(_mm_and_si128(u, _mm_set1_epi16(static_cast<short>(0xFF80))), zero);
    const __m128i lead = _mm_or_si128(_mm_srli_epi16(u, 6), _mm_set1_epi16(0xC0));
    const __m128i first = _mm_or_si128(_mm_and_si128(one, u), _mm_andnot_si128(one, lead));
    const __m128i second =
        _mm_or_si128(_mm_and_si128(u, _mm_set1_epi16(0x3F)), _mm_set1_epi16(0x80));
    const __m128i lanes = _mm_or_si128(first, _mm_slli_epi16(second, 8));
    const unsigned pairs =
        ~static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(one, zero))) & 0xFF;
    const __m128i bytes = _mm_shuffle_epi8(
        lanes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffles[pairs].data())));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), bytes);
    o += 8 + counts[pairs];
    k += 8;
  }
  out = o;
  return k;
}

// As EncodeShortForms, sixteen characters per step (two stores of 16 bytes).
__attribute__((target("avx2"))) std::size_t EncodeShortFormsWide(const char16_t* text,
                                                                 std::size_t m,
                                                                 unsigned char*& out) {
  const auto& shuffles = PairShuffles();
  const auto& counts = SetCounts();
  unsigned char* o = out;
  std::size_t k = 0;
  while (k + 16 <= m) {
    const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + k));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i narrow = _mm256_cmpeq_epi16(
        _mm256_and_si256(u, _mm256_set1_epi16(static_cast<short>(0xF800))), zero);
    if (static_cast<std::uint32_t>(_mm256_movemask_epi8(narrow)) != 0xFFFFFFFFu) break;
    const __m256i one = _mm256_cmpeq_epi16(
        _mm256_and_si256(u, _mm256_set1_epi16(static_cast<short>(0xFF80))), zero);
    const __m256i lead = _mm256_or_si256(_mm256_srli_epi16(u, 6), _mm256_set1_epi16(0xC0));
    const __m256i first = _mm256_or_si256(_mm256_and_si256(one, u), _mm256_andnot_si256(one, lead));
    const __m256i second =
        _mm256_or_si256(_mm256_and_si256(u, _mm256_set1_epi16(0x3F)), _mm256_set1_epi16(0x80));
    const __m256i lanes = _mm256_or_si256(first, _mm256_slli_epi16(second, 8));
    // The pairs of each half, in lane order (packs works within each 128-bit half).
    const auto singles =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_packs_epi16(one, zero)));
    const unsigned low = ~singles & 0xFF, high = ~(singles >> 16) & 0xFF;
    const __m256i pick =
        _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffles[high].data())),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffles[low].data())));
    const __m256i bytes = _mm256_shuffle_epi8(lanes, pick);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(bytes));
    o += 8 + counts[low];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_extracti128_si256(bytes, 1));
    o += 8 + counts[high];
    k += 16;
  }
  out = o;
  return k;
}

#define TAINOR_UTF8_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi2,popcnt")))
// GCC 12's AVX-512 headers start some results from an undefined register and warn of it.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

bool HaveAvx512() {
  static const bool available = __builtin_cpu_supports("avx512f") &&
                                __builtin_cpu_supports("avx512bw") &&
                                __builtin_cpu_supports("avx512vbmi2");
  return available && Allowed() == VectorRoad::Avx512;
}

TAINOR_UTF8_AVX512 inline __m512i Units512(int value) {
  return _mm512_set1_epi16(static_cast<short>(value));
}

// Encodes characters other than surrogates, 32 a step: each character's bytes worked out
// in a 32-bit lane, the ones it needs kept (a step stores 64 bytes past what it keeps).
// Returns the characters taken.
TAINOR_UTF8_AVX512 std::size_t EncodeThreeByteForms(const char16_t* text, std::size_t m,
                                                    unsigned char*& out) {
  unsigned char* o = out;
  std::size_t k = 0;
  while (k + 48 <= m) {
    const __m512i u = _mm512_loadu_si512(text + k);
    if (_mm512_cmpeq_epi16_mask(_mm512_and_si512(u, Units512(0xF800)), Units512(0xD800)) != 0) {
      break;
    }
    const __mmask32 one = _mm512_cmplt_epu16_mask(u, Units512(0x80));
    if (one == 0xFFFFFFFFu) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm512_cvtepi16_epi8(u));
      o += 32, k += 32;
      continue;
    }
    if (_mm512_cmplt_epu16_mask(u, Units512(0x800)) == 0xFFFFFFFFu) {
      // One or two bytes each: both in a 16-bit lane.
      const __m512i lead = _mm512_or_si512(_mm512_srli_epi16(u, 6), Units512(0xC0));
      const __m512i last = _mm512_or_si512(_mm512_and_si512(u, Units512(0x3F)), Units512(0x80));
      const __m512i bytes =
          _mm512_mask_mov_epi16(_mm512_or_si512(lead, _mm512_slli_epi16(last, 8)), one, u);
      const __m512i used = _mm512_mask_mov_epi16(Units512(0xFFFF), one, Units512(0xFF));
      const __mmask64 kept = _mm512_test_epi8_mask(used, used);
      _mm512_storeu_si512(o, _mm512_maskz_compress_epi8(kept, bytes));
      o += std::popcount(kept), k += 32;
      continue;
    }
    for (int half = 0; half < 2; ++half) {
      const __m512i c = _mm512_cvtepu16_epi32(half == 0 ? _mm512_castsi512_si256(u)
                                                        : _mm512_extracti64x4_epi64(u, 1));
      const __mmask16 one = _mm512_cmplt_epu32_mask(c, _mm512_set1_epi32(0x80));
      const __mmask16 upToTwo = _mm512_cmplt_epu32_mask(c, _mm512_set1_epi32(0x800));
      const __m512i tail = _mm512_set1_epi32(0x3F), mark = _mm512_set1_epi32(0x80);
      const __m512i last = _mm512_or_si512(_mm512_and_si512(c, tail), mark);
      const __m512i middle = _mm512_or_si512(_mm512_and_si512(_mm512_srli_epi32(c, 6), tail), mark);
      const __m512i two =
          _mm512_or_si512(_mm512_or_si512(_mm512_srli_epi32(c, 6), _mm512_set1_epi32(0xC0)),
                          _mm512_slli_epi32(last, 8));
      const __m512i three = _mm512_or_si512(
          _mm512_or_si512(_mm512_or_si512(_mm512_srli_epi32(c, 12), _mm512_set1_epi32(0xE0)),
                          _mm512_slli_epi32(middle, 8)),
          _mm512_slli_epi32(last, 16));
      const __m512i bytes =
          _mm512_mask_mov_epi32(_mm512_mask_mov_epi32(three, upToTwo, two), one, c);
      const __m512i used = _mm512_mask_mov_epi32(
          _mm512_mask_mov_epi32(_mm512_set1_epi32(0xFFFFFF), upToTwo, _mm512_set1_epi32(0xFFFF)),
          one, _mm512_set1_epi32(0xFF));
      const __mmask64 kept = _mm512_test_epi8_mask(used, used);
      _mm512_storeu_si512(o, _mm512_maskz_compress_epi8(kept, bytes));
      o += std::popcount(kept);
    }
    k += 32;
  }
  out = o;
  return k;
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

// Returns the end of what it wrote. The vector steps are given only as many characters as
// the room left holds however they encode (three bytes a character and a last store's 64,
// or two and 32 for the short forms), so that they write nothing at or past `end`; where the
// room is exactly what the text needs (pieces side by side), the plain steps give them a
// chance again every 64 characters. They get a copy of the place to write, so that the
// plain steps' stores cannot alias it and it stays in a register.
unsigned char* Encode(std::u16string_view text, unsigned char* o, const unsigned char* end) {
  const std::size_t m = text.size();
  std::size_t k = 0;
#ifdef TAINOR_UTF8_VECTORS
  const bool avx512 = HaveAvx512(), avx2 = HaveAvx2(), ssse3 = HaveSsse3();
  const bool vectors = avx512 || avx2 || ssse3;
  const auto fitting = [&](std::size_t perCharacter, std::size_t store) {
    const auto room = static_cast<std::size_t>(end - o);
    return std::min(m - k, room > store ? (room - store) / perCharacter : 0);
  };
#else
  const bool vectors = false;
#endif
  while (k < m) {
#ifdef TAINOR_UTF8_VECTORS
    unsigned char* vector = o;
    if (avx512) {
      k += EncodeThreeByteForms(text.data() + k, fitting(3, 64), vector);
    } else {
      if (avx2) k += EncodeShortFormsWide(text.data() + k, fitting(2, 32), vector), o = vector;
      if (ssse3) k += EncodeShortForms(text.data() + k, fitting(2, 16), vector);
    }
    o = vector;
#endif
    const std::size_t plainUntil = vectors ? std::min(m, k + 64) : m;
    // Four characters at a time while they are ASCII, or all from U+0080 to U+07FF
    // (Cyrillic text).
    while (k + 4 <= plainUntil) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + k, 8);
      if ((word & 0xFF80FF80FF80FF80ULL) == 0) {
        for (int j = 0; j < 4; ++j) o[j] = static_cast<unsigned char>(text[k + j]);
        o += 4, k += 4;
      } else if ((word & 0xF800F800F800F800ULL) == 0 && (text[k] | 0x7F) != 0x7F &&
                 (text[k + 1] | 0x7F) != 0x7F && (text[k + 2] | 0x7F) != 0x7F &&
                 (text[k + 3] | 0x7F) != 0x7F) {
        for (int j = 0; j < 4; ++j) {
          const unsigned u = text[k + j];
          o[2 * j] = static_cast<unsigned char>(0xC0u | u >> 6);
          o[2 * j + 1] = static_cast<unsigned char>(0x80u | (u & 0x3Fu));
        }
        o += 8, k += 4;
      } else {
        break;
      }
    }
    for (const std::size_t until = std::min(m, k + 4); k < until; ++k) {
      char32_t c = text[k];
      if (c < 0x80) {
        *o++ = static_cast<unsigned char>(c);
      } else if (c < 0x800) {
        *o++ = static_cast<unsigned char>(0xC0 | c >> 6);
        *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
      } else if (IsHighSurrogate(text[k]) && k + 1 < m && IsLowSurrogate(text[k + 1])) {
        c = 0x10000 + ((c - 0xD800) << 10) + (text[++k] - 0xDC00);
        *o++ = static_cast<unsigned char>(0xF0 | c >> 18);
        *o++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
        *o++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
      } else {
        if (IsSurrogate(text[k])) c = kReplacement;
        *o++ = static_cast<unsigned char>(0xE0 | c >> 12);
        *o++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
      }
    }
  }
  return o;
}

}  // namespace

void LimitUtf8Road(VectorRoad road) { g_limit = road; }

std::size_t Utf8Length(std::u16string_view text) {
  const std::size_t n = text.size();
  const char16_t* p = text.data();
  std::size_t size = 0;
  // Three bytes for each half of a surrogate pair too, then two less for each pair.
  for (std::size_t i = 0; i < n; ++i) {
    size += 1 + std::size_t{p[i] >= 0x80} + std::size_t{p[i] >= 0x800};
  }
  for (std::size_t i = 0; i + 1 < n; ++i) {
    size -= 2 * std::size_t{IsHighSurrogate(p[i]) && IsLowSurrogate(p[i + 1])};
  }
  return size;
}

char* EncodeUtf8(std::u16string_view text, char* out, const char* end) {
  return reinterpret_cast<char*>(Encode(text, reinterpret_cast<unsigned char*>(out),
                                        reinterpret_cast<const unsigned char*>(end)));
}

std::u16string DecodeUtf8Leniently(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char b = p[i];
    int length = b < 0x80                 ? 1
                 : b >= 0xC2 && b <= 0xDF ? 2
                 : b >= 0xE0 && b <= 0xEF ? 3
                 : b >= 0xF0 && b <= 0xF4 ? 4
                                          : 0;
    unsigned char low = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
    unsigned char high = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
    for (int k = 1; k < length; ++k) {
      const std::size_t at = i + static_cast<std::size_t>(k);
      if (at >= n || (k == 1 ? (p[at] < low || p[at] > high) : (p[at] & 0xC0) != 0x80)) {
        length = 0;
        break;
      }
    }
    if (length == 0) {
      text.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    char32_t c = length == 1 ? b : b & (0x7F >> length);
    for (int k = 1; k < length; ++k) c = c << 6 | (p[i + static_cast<std::size_t>(k)] & 0x3F);
    if (c >= 0x10000) {
      text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      text.push_back(static_cast<char16_t>(c));
    }
    i += static_cast<std::size_t>(length);
  }
  return text;
}

std::string EncodeUtf8Leniently(std::u16string_view text) {
  std::string out(Utf8Capacity(text.size()), '\0');
  out.resize(
      static_cast<std::size_t>(EncodeUtf8(text, out.data(), out.data() + out.size()) - out.data()));
  return out;
}

}  // namespace tainor
