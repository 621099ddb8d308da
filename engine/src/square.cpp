#include <bit>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>

#include "tables.h"
#include "tainor/engine.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TAINOR_HAVE_SQUARE_VECTOR 1
#endif

namespace tainor {

std::array<std::array<char16_t, kSquareSize + 1>, kSquareSize + 1> SQUARE{};
bool SquareReady = false;

namespace {

// The nine characters of no alphabet that fill the last cells.
constexpr std::u16string_view kExtraCells =
    u"\u00B6\u2014\u00B0\u00B1\u00B5\u00A9\u00AE\u2030\u0454";

template <std::size_t N>
void Append(std::u16string& sequence, const std::array<char16_t, N>& alphabet) {
  sequence.append(alphabet.begin() + 1, alphabet.end());
}

// The first equal cell of the row-by-row scan, by table: row * 16 + column for each code
// unit, 0 for a character without a cell. Filled by BuildSquare.
std::array<std::uint8_t, detail::kCodeUnits> cellOf{};

char16_t* SquareEncryptScalar(const char16_t* from, std::size_t length, char16_t* to) {
  char16_t* end = to;
  for (std::size_t i = 0; i < length; ++i) {
    const int cell = cellOf[from[i]];
    // A character without a cell (a line break, a tab, a surrogate half, another script) is
    // dropped: its triple, of row and column 0, is written but `end` stays, so the next one
    // writes over it. Adding a step of 0 or 3 rather than branching keeps mixed text fast,
    // and the step does not wait for the end before it.
    const std::size_t step = cell != 0 ? 3 : 0;
    transfer(end, cell >> 4, cell & 0xF);
    end += step;
  }
  return end;
}

#ifdef TAINOR_HAVE_SQUARE_VECTOR
#define TAINOR_SQUARE_AVX512 \
  __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt")))
// GCC 12's AVX-512 headers start some results from an undefined register and warn of it.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

bool HaveSquareVector() {
  static const bool available = __builtin_cpu_supports("avx512vbmi2");
  return available && detail::BestKernel() == detail::Kernel::Avx512;
}

// 64 characters a step: their low and high bytes apart; the cells of U+0000..U+007F and
// U+0400..U+047F looked up in the table by one two-register permutation each, those of any
// other character (a dash, the numero sign) read from it one by one; then each triple made
// in a 64-bit lane (the fourth unit scratch) and the first three units of the lanes of
// characters with a cell kept, in order (compress). The tail as the plain loop does it.
TAINOR_SQUARE_AVX512 char16_t* SquareEncryptVector(const char16_t* from, std::size_t length,
                                                   char16_t* to) {
  alignas(64) std::uint8_t lowIndex[64], highIndex[64], codes[64] = {};
  for (int j = 0; j < 64; ++j) {
    lowIndex[j] = static_cast<std::uint8_t>(2 * j);
    highIndex[j] = static_cast<std::uint8_t>(2 * j + 1);
  }
  for (int n = 1; n <= kSquareSize; ++n)
    codes[n] = static_cast<std::uint8_t>(detail::kCodeCharacters[n]);
  const __m512i toLow = _mm512_load_si512(lowIndex), toHigh = _mm512_load_si512(highIndex);
  const __m512i codeOf = _mm512_load_si512(codes);
  const __m512i asciiCells0 = _mm512_loadu_si512(cellOf.data()),
                asciiCells1 = _mm512_loadu_si512(cellOf.data() + 64);
  const __m512i cyrillicCells0 = _mm512_loadu_si512(cellOf.data() + 0x400),
                cyrillicCells1 = _mm512_loadu_si512(cellOf.data() + 0x440);
  const __m512i nibble = _mm512_set1_epi8(0x0F);
  const __m512i blank = _mm512_set1_epi64(std::int64_t{u' '} << 32);
  const __m512i threeUnits = _mm512_set1_epi64(0xFFFFFFFFFFFF);
  char16_t* end = to;
  std::size_t i = 0;
  for (; i + 72 <= length; i += 64) {  // room: the last lane group writes 32 units past `end`
    const __m512i x = _mm512_loadu_si512(from + i);
    const __m512i y = _mm512_loadu_si512(from + i + 32);
    const __m512i low = _mm512_permutex2var_epi8(x, toLow, y);
    const __m512i high = _mm512_permutex2var_epi8(x, toHigh, y);
    const __mmask64 below80 =
        _mm512_cmplt_epu8_mask(low, _mm512_set1_epi8(static_cast<char>(0x80)));
    const __mmask64 ascii = below80 & _mm512_cmpeq_epi8_mask(high, _mm512_setzero_si512());
    const __mmask64 cyrillic = below80 & _mm512_cmpeq_epi8_mask(high, _mm512_set1_epi8(4));
    __m512i cells = _mm512_or_si512(
        _mm512_maskz_permutex2var_epi8(ascii, asciiCells0, low, asciiCells1),
        _mm512_maskz_permutex2var_epi8(cyrillic, cyrillicCells0, low, cyrillicCells1));
    if (std::uint64_t others = ~(ascii | cyrillic); others != 0) {
      alignas(64) std::uint8_t found[64];
      _mm512_store_si512(found, cells);
      for (; others != 0; others &= others - 1) {
        const int j = std::countr_zero(others);
        found[j] = cellOf[from[i + static_cast<std::size_t>(j)]];
      }
      cells = _mm512_load_si512(found);
    }
    const __mmask64 kept = _mm512_test_epi8_mask(cells, cells);
    const __m512i rows =
        _mm512_permutexvar_epi8(_mm512_and_si512(_mm512_srli_epi16(cells, 4), nibble), codeOf);
    const __m512i columns = _mm512_permutexvar_epi8(_mm512_and_si512(cells, nibble), codeOf);
    alignas(64) std::uint8_t rowCodes[64], columnCodes[64];
    _mm512_store_si512(rowCodes, rows);
    _mm512_store_si512(columnCodes, columns);
    for (int group = 0; group < 8; ++group) {
      const auto codesAt = [](const std::uint8_t* from8) {
        std::uint64_t eight;
        std::memcpy(&eight, from8, 8);
        return _mm_cvtsi64_si128(static_cast<long long>(eight));
      };
      const __m512i triples = _mm512_or_si512(
          _mm512_or_si512(
              _mm512_cvtepu8_epi64(codesAt(rowCodes + 8 * group)),
              _mm512_slli_epi64(_mm512_cvtepu8_epi64(codesAt(columnCodes + 8 * group)), 16)),
          blank);
      const auto here = static_cast<__mmask8>(kept >> (8 * group));
      const __m512i used = _mm512_maskz_mov_epi64(here, threeUnits);
      const __mmask32 units = _mm512_test_epi16_mask(used, used);
      _mm512_storeu_si512(end, _mm512_maskz_compress_epi16(units, triples));
      end += std::popcount(units);
    }
  }
  return SquareEncryptScalar(from + i, length - i, end);
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

void Encrypt() {
  const std::u16string source = std::move(s);
  // Room for a triple for every character, and transfer's scratch unit after the last.
  s.assign(source.size() * 3 + 1, u'\0');
  s.resize(static_cast<std::size_t>(detail::SquareEncrypt(source.data(), source.size(), s.data()) -
                                    s.data()));
}

void Decrypt() {
  const std::u16string source = std::move(s);
  s.assign(source.size() / 3 + 1, u'\0');
  s.resize(static_cast<std::size_t>(detail::SquareDecrypt(source.data(), source.size(), s.data()) -
                                    s.data()));
}

}  // namespace

namespace detail {

// With AVX-512 (VBMI and VBMI2) where the processor has it and LimitKernel allows it.
char16_t* SquareEncrypt(const char16_t* from, std::size_t length, char16_t* to) {
#ifdef TAINOR_HAVE_SQUARE_VECTOR
  if (HaveSquareVector()) return SquareEncryptVector(from, length, to);
#endif
  return SquareEncryptScalar(from, length, to);
}

char16_t* SquareDecrypt(const char16_t* from, std::size_t length, char16_t* to) {
  char16_t* end = to;
  // Pairs sit at fixed places 1, 4, 7, ...; the third character of a triple is never read.
  // Each pair is read before its cell is written, and the cell lands at most a third of the
  // way along: `to` may be `from`.
  for (std::size_t p = 0; p + 1 < length; p += 3) end = DecodePair(end, from[p], from[p + 1]);
  return end;
}

}  // namespace detail

void BuildSquare() {
  // A square built from empty alphabets would stay wrong for the rest of the run.
  if (!AlphabetsReady) InitAlphabets();
  std::u16string sequence;
  Append(sequence, RU2);
  Append(sequence, EN2);
  Append(sequence, SIM1);
  Append(sequence, SIM2);
  Append(sequence, RU1);
  Append(sequence, EN1);
  sequence.append(kExtraCells);

  cellOf.fill(0);
  for (int row = 1; row <= kSquareSize; ++row) {
    for (int column = 1; column <= kSquareSize; ++column) {
      const char16_t c = sequence[static_cast<std::size_t>((row - 1) * kSquareSize + column - 1)];
      SQUARE[row][column] = c;
      cellOf[c] = static_cast<std::uint8_t>(row * 16 + column);
    }
  }
  SquareReady = true;
}

void SquareCipher(Operation operation) {
  if (!SquareReady) BuildSquare();
  if (operation == Operation::Encrypt) {
    Encrypt();
  } else {
    Decrypt();
  }
}

}  // namespace tainor
