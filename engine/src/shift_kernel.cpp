// Applies a shift cipher's deltas to a text. The plain loop needs two loads per character;
// on processors with AVX2 a vector loop does 32 characters at a time, and with AVX-512 VBMI
// one does 64, each range's table looked up by a single byte permutation. It relies on where the
// alphabets live: every alphabet character is in U+0020..U+007F, in U+0400..U+045F or is
// the numero sign U+2116, and no character leaves its range except to or from U+2116.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "tables.h"
#include "tainor/vector_road.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TAINOR_HAVE_AVX2_KERNEL 1
#endif

namespace tainor::detail {

void ApplyDeltaScalar(const char16_t* from, char16_t* to, std::size_t length,
                      const SlotDelta& delta) {
  const std::uint8_t* slot = alphabetSlot.data();
  const std::uint16_t* add = delta.data();
  for (std::size_t i = 0; i < length; ++i) {
    to[i] = static_cast<char16_t>(from[i] + add[slot[from[i]]]);
  }
}

namespace {

#ifdef TAINOR_HAVE_AVX2_KERNEL

constexpr char16_t kNumero = u'\u2116';
constexpr int kRangeSize = 0x60;  // 96 characters, six rows of 16
constexpr char16_t kAsciiBase = 0x0020;
constexpr char16_t kCyrillicBase = 0x0400;

char16_t Apply(char16_t c, const SlotDelta& delta) {
  return static_cast<char16_t>(c + delta[alphabetSlot[c]]);
}

// A 96-entry byte table laid out for a lookup by six 16-byte shuffles: row k holds entries
// 16k..16k+15 XOR row k-1's, so the rows a shifted index reaches add up (by XOR) to its entry.
struct ShuffleTable {
  std::uint8_t rows[kRangeSize / 16][16];
};

ShuffleTable MakeShuffleTable(const std::uint8_t (&entries)[kRangeSize]) {
  ShuffleTable table{};
  for (int k = 0; k < kRangeSize / 16; ++k) {
    for (int i = 0; i < 16; ++i) {
      const std::uint8_t previous = k == 0 ? 0 : entries[16 * (k - 1) + i];
      table.rows[k][i] = static_cast<std::uint8_t>(entries[16 * k + i] ^ previous);
    }
  }
  return table;
}

// The characters are split into their low and high bytes, 32 of each to a register. Only the
// low byte of an ASCII or Cyrillic character changes (found by shuffles over two 96-entry
// tables of what to XOR in); the numero sign is the one character that changes its high byte.
struct VectorTables {
  ShuffleTable ascii;     // for U+0020 + index
  ShuffleTable cyrillic;  // for U+0400 + index
  // The same entries as they are, 128 to a table (the last 32 unused), for AVX-512.
  std::uint8_t asciiEntries[128];
  std::uint8_t cyrillicEntries[128];
  char16_t numeroBecomes;
  const SlotDelta* delta;  // for the tail shorter than a block
};

VectorTables MakeVectorTables(const SlotDelta& delta) {
  VectorTables tables{};
  std::uint8_t ascii[kRangeSize] = {};
  std::uint8_t cyrillic[kRangeSize] = {};
  for (int i = 0; i < kRangeSize; ++i) {
    const auto fromAscii = static_cast<char16_t>(kAsciiBase + i);
    const char16_t toAscii = Apply(fromAscii, delta);
    ascii[i] = static_cast<std::uint8_t>((fromAscii ^ toAscii) & 0xFF);
    const auto fromCyrillic = static_cast<char16_t>(kCyrillicBase + i);
    cyrillic[i] = static_cast<std::uint8_t>((fromCyrillic ^ Apply(fromCyrillic, delta)) & 0xFF);
  }
  tables.ascii = MakeShuffleTable(ascii);
  tables.cyrillic = MakeShuffleTable(cyrillic);
  for (int i = 0; i < 128; ++i) {
    tables.asciiEntries[i] = i < kRangeSize ? ascii[i] : 0;
    tables.cyrillicEntries[i] = i < kRangeSize ? cyrillic[i] : 0;
  }
  tables.numeroBecomes = Apply(kNumero, delta);
  return tables;
}

#define TAINOR_AVX2 __attribute__((target("avx2")))

TAINOR_AVX2 inline __m256i Row(const ShuffleTable& table, int k) {
  return _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.rows[k])));
}

TAINOR_AVX2 inline __m256i Bytes(int value) { return _mm256_set1_epi8(static_cast<char>(value)); }

TAINOR_AVX2 void ApplyVector(const char16_t* from, char16_t* to, std::size_t length,
                             const VectorTables& tables) {
  const __m256i a0 = Row(tables.ascii, 0), a1 = Row(tables.ascii, 1), a2 = Row(tables.ascii, 2),
                a3 = Row(tables.ascii, 3), a4 = Row(tables.ascii, 4), a5 = Row(tables.ascii, 5);
  const __m256i c0 = Row(tables.cyrillic, 0), c1 = Row(tables.cyrillic, 1),
                c2 = Row(tables.cyrillic, 2), c3 = Row(tables.cyrillic, 3),
                c4 = Row(tables.cyrillic, 4), c5 = Row(tables.cyrillic, 5);
  const __m256i lowMask = _mm256_set1_epi16(0x00FF);
  const __m256i sixteen = Bytes(16);
  const __m256i numeroHigh = Bytes(kNumero >> 8);
  const __m256i numeroLow = Bytes(kNumero & 0xFF);
  const __m256i newLow = Bytes(tables.numeroBecomes & 0xFF);
  const __m256i newHigh = Bytes(tables.numeroBecomes >> 8);

  std::size_t i = 0;
  for (; i + 32 <= length; i += 32) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i + 16));
    // Lane order after packing is the same that unpacking restores below.
    __m256i low = _mm256_packus_epi16(_mm256_and_si256(x, lowMask), _mm256_and_si256(y, lowMask));
    __m256i high = _mm256_packus_epi16(_mm256_srli_epi16(x, 8), _mm256_srli_epi16(y, 8));

    const __m256i numero =
        _mm256_and_si256(_mm256_cmpeq_epi8(high, numeroHigh), _mm256_cmpeq_epi8(low, numeroLow));
    const __m256i asciiPage = _mm256_cmpeq_epi8(high, _mm256_setzero_si256());
    // U+0020..U+007F: high byte 0, low byte from 0x20 to 0x7F (signed compare).
    const __m256i ascii = _mm256_and_si256(asciiPage, _mm256_cmpgt_epi8(low, Bytes(0x1F)));
    // U+0400..U+045F: high byte 4, low byte up to 0x5F.
    const __m256i cyrillic =
        _mm256_and_si256(_mm256_cmpeq_epi8(high, Bytes(4)),
                         _mm256_cmpeq_epi8(_mm256_min_epu8(low, Bytes(0x5F)), low));

    // ASCII lanes index from 0x20, the others from 0; one chain serves both tables.
    __m256i index = _mm256_sub_epi8(low, _mm256_and_si256(asciiPage, Bytes(0x20)));
    __m256i fromAscii = _mm256_shuffle_epi8(a0, index);
    __m256i fromCyrillic = _mm256_shuffle_epi8(c0, index);
    index = _mm256_sub_epi8(index, sixteen);
    fromAscii = _mm256_xor_si256(fromAscii, _mm256_shuffle_epi8(a1, index));
    fromCyrillic = _mm256_xor_si256(fromCyrillic, _mm256_shuffle_epi8(c1, index));
    index = _mm256_sub_epi8(index, sixteen);
    fromAscii = _mm256_xor_si256(fromAscii, _mm256_shuffle_epi8(a2, index));
    fromCyrillic = _mm256_xor_si256(fromCyrillic, _mm256_shuffle_epi8(c2, index));
    index = _mm256_sub_epi8(index, sixteen);
    fromAscii = _mm256_xor_si256(fromAscii, _mm256_shuffle_epi8(a3, index));
    fromCyrillic = _mm256_xor_si256(fromCyrillic, _mm256_shuffle_epi8(c3, index));
    index = _mm256_sub_epi8(index, sixteen);
    fromAscii = _mm256_xor_si256(fromAscii, _mm256_shuffle_epi8(a4, index));
    fromCyrillic = _mm256_xor_si256(fromCyrillic, _mm256_shuffle_epi8(c4, index));
    index = _mm256_sub_epi8(index, sixteen);
    fromAscii = _mm256_xor_si256(fromAscii, _mm256_shuffle_epi8(a5, index));
    fromCyrillic = _mm256_xor_si256(fromCyrillic, _mm256_shuffle_epi8(c5, index));

    low = _mm256_xor_si256(low, _mm256_or_si256(_mm256_and_si256(fromAscii, ascii),
                                                _mm256_and_si256(fromCyrillic, cyrillic)));
    // An ASCII lane ends with low byte 0x16 only when it turns into the numero sign: every
    // other ASCII result is U+0020 or above. Its high byte becomes 0x21.
    const __m256i turned = _mm256_and_si256(ascii, _mm256_cmpeq_epi8(low, numeroLow));
    high = _mm256_or_si256(high, _mm256_and_si256(turned, numeroHigh));
    low = _mm256_blendv_epi8(low, newLow, numero);
    high = _mm256_blendv_epi8(high, newHigh, numero);

    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), _mm256_unpacklo_epi8(low, high));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i + 16), _mm256_unpackhi_epi8(low, high));
  }
  for (; i < length; ++i) to[i] = Apply(from[i], *tables.delta);
}

#define TAINOR_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// The same steps as ApplyVector on 64 characters: their low and high bytes gathered by one
// permutation each, each range's 96 entries looked up by one two-register permutation, and
// the bytes put back together by two more.
TAINOR_AVX512 void ApplyVector512(const char16_t* from, char16_t* to, std::size_t length,
                                  const VectorTables& tables) {
  alignas(64) std::uint8_t lowIndex[64], highIndex[64], firstHalf[64], secondHalf[64];
  for (int j = 0; j < 64; ++j) {
    lowIndex[j] = static_cast<std::uint8_t>(2 * j);
    highIndex[j] = static_cast<std::uint8_t>(2 * j + 1);
    // Byte j of a half: low byte j / 2 (from the first register) or high byte (the second).
    firstHalf[j] = static_cast<std::uint8_t>(j / 2 + (j % 2 == 0 ? 0 : 64));
    secondHalf[j] = static_cast<std::uint8_t>(32 + j / 2 + (j % 2 == 0 ? 0 : 64));
  }
  const __m512i toLow = _mm512_load_si512(lowIndex), toHigh = _mm512_load_si512(highIndex);
  const __m512i toFirst = _mm512_load_si512(firstHalf), toSecond = _mm512_load_si512(secondHalf);
  const __m512i asciiLow = _mm512_loadu_si512(tables.asciiEntries),
                asciiHigh = _mm512_loadu_si512(tables.asciiEntries + 64);
  const __m512i cyrillicLow = _mm512_loadu_si512(tables.cyrillicEntries),
                cyrillicHigh = _mm512_loadu_si512(tables.cyrillicEntries + 64);
  const __m512i zero = _mm512_setzero_si512();
  const __m512i base = _mm512_set1_epi8(0x20), last = _mm512_set1_epi8(0x7F);
  const __m512i cyrillicPage = _mm512_set1_epi8(4), cyrillicLast = _mm512_set1_epi8(0x5F);
  const __m512i numeroHigh = _mm512_set1_epi8(static_cast<char>(kNumero >> 8));
  const __m512i numeroLow = _mm512_set1_epi8(static_cast<char>(kNumero & 0xFF));
  const __m512i newLow = _mm512_set1_epi8(static_cast<char>(tables.numeroBecomes & 0xFF));
  const __m512i newHigh = _mm512_set1_epi8(static_cast<char>(tables.numeroBecomes >> 8));

  std::size_t i = 0;
  for (; i + 64 <= length; i += 64) {
    const __m512i x = _mm512_loadu_si512(from + i);
    const __m512i y = _mm512_loadu_si512(from + i + 32);
    __m512i low = _mm512_permutex2var_epi8(x, toLow, y);
    __m512i high = _mm512_permutex2var_epi8(x, toHigh, y);
    const __mmask64 asciiPage = _mm512_cmpeq_epi8_mask(high, zero);
    const __mmask64 ascii =
        asciiPage & _mm512_cmpge_epu8_mask(low, base) & _mm512_cmple_epu8_mask(low, last);
    const __mmask64 cyrillic =
        _mm512_cmpeq_epi8_mask(high, cyrillicPage) & _mm512_cmple_epu8_mask(low, cyrillicLast);
    const __mmask64 numero =
        _mm512_cmpeq_epi8_mask(high, numeroHigh) & _mm512_cmpeq_epi8_mask(low, numeroLow);
    const __m512i fromAscii =
        _mm512_maskz_permutex2var_epi8(ascii, asciiLow, _mm512_sub_epi8(low, base), asciiHigh);
    const __m512i fromCyrillic =
        _mm512_maskz_permutex2var_epi8(cyrillic, cyrillicLow, low, cyrillicHigh);
    low = _mm512_xor_si512(low, _mm512_or_si512(fromAscii, fromCyrillic));
    // As in ApplyVector: an ASCII lane ends with low byte 0x16 only when it turns into the
    // numero sign.
    high = _mm512_mask_mov_epi8(high, ascii & _mm512_cmpeq_epi8_mask(low, numeroLow), numeroHigh);
    low = _mm512_mask_mov_epi8(low, numero, newLow);
    high = _mm512_mask_mov_epi8(high, numero, newHigh);
    _mm512_storeu_si512(to + i, _mm512_permutex2var_epi8(low, toFirst, high));
    _mm512_storeu_si512(to + i + 32, _mm512_permutex2var_epi8(low, toSecond, high));
  }
  for (; i < length; ++i) to[i] = Apply(from[i], *tables.delta);
}

#endif

Kernel g_kernelLimit = Kernel::Avx512;  // no limit

}  // namespace

void LimitKernel(Kernel kernel) { g_kernelLimit = kernel; }

Kernel BestKernel() {
#ifdef TAINOR_HAVE_AVX2_KERNEL
  static const Kernel best = [] {
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vbmi")) {
      return Kernel::Avx512;
    }
    return __builtin_cpu_supports("avx2") ? Kernel::Avx2 : Kernel::Plain;
  }();
  // The engine has no SSSE3 road: below AVX2 it takes the plain loop.
  static const Kernel allowed = AllowedVectorRoad() == VectorRoad::Avx512 ? Kernel::Avx512
                                : AllowedVectorRoad() == VectorRoad::Avx2 ? Kernel::Avx2
                                                                          : Kernel::Plain;
  return std::max({best, allowed, g_kernelLimit});
#else
  return Kernel::Plain;
#endif
}

void ApplyDeltaVector(const char16_t* from, char16_t* to, std::size_t length,
                      const SlotDelta& delta) {
#ifdef TAINOR_HAVE_AVX2_KERNEL
  const Kernel kernel = BestKernel();
  if (kernel != Kernel::Plain) {
    VectorTables tables = MakeVectorTables(delta);
    tables.delta = &delta;
    if (kernel == Kernel::Avx512) {
      ApplyVector512(from, to, length, tables);
    } else {
      ApplyVector(from, to, length, tables);
    }
    return;
  }
#endif
  ApplyDeltaScalar(from, to, length, delta);
}

void ApplyDelta(const char16_t* from, char16_t* to, std::size_t length, const SlotDelta& delta) {
  // Short texts are not worth building the vector tables for.
  if (length >= 256) {
    ApplyDeltaVector(from, to, length, delta);
  } else {
    ApplyDeltaScalar(from, to, length, delta);
  }
}

}  // namespace tainor::detail
