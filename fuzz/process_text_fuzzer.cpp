// ProcessText over any text and key, every cipher and both directions. Each result is
// compared with a plain model of the cipher written here, and round trips must give the
// source back:
//  - Atbash, Caesar and keyed Caesar keep the length and are undone by the opposite
//    direction with the same key; Atbash gives the same in both directions;
//  - square encryption writes three characters for each character that has a cell, and
//    decrypting that gives back exactly those characters;
//  - a key the conversion rejects raises EConvertError naming the key, and s keeps the
//    source text; after every successful request s is empty;
//  - each text is also checked repeated to a few hundred characters, as long texts may
//    take another path through a cipher.
//
// Input: a flag byte (bits 0-1 the cipher, bit 2 decryption, bits 3-4 the text's form,
// bits 5-6 the key's form), a byte with the key's length in bytes, the key, the text.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "tainor/engine.h"

namespace tainor::fuzz {
namespace {

struct Place {
  const char16_t* alphabet = nullptr;  // positions 1..n
  int n = 0;
  int j = 0;
};

struct Model {
  std::array<Place, 0x10000> places{};
  std::array<int, 0x10000> cell{};  // 0..168 in fill order, -1 without a cell
  std::u16string fill;              // the square row after row
};

const Model& TheModel() {
  static const Model* model = [] {
    auto* m = new Model;
    auto add = [m](const auto& alphabet) {
      const int n = static_cast<int>(alphabet.size()) - 1;
      for (int j = 1; j <= n; ++j) {
        FUZZ_CHECK(m->places[alphabet[j]].alphabet == nullptr);  // the alphabets are disjoint
        m->places[alphabet[j]] = Place{alphabet.data(), n, j};
      }
    };
    add(RU1);
    add(RU2);
    add(EN1);
    add(EN2);
    add(SIM1);
    add(SIM2);
    auto append = [m](const auto& alphabet) {
      m->fill.append(alphabet.begin() + 1, alphabet.end());
    };
    append(RU2);
    append(EN2);
    append(SIM1);
    append(SIM2);
    append(RU1);
    append(EN1);
    m->fill += u"\u00B6\u2014\u00B0\u00B1\u00B5\u00A9\u00AE\u2030\u0454";
    FUZZ_CHECK(m->fill.size() == 169);
    m->cell.fill(-1);
    for (int k = 0; k < 169; ++k) {
      FUZZ_CHECK(m->cell[m->fill[k]] == -1);
      m->cell[m->fill[k]] = k;
    }
    return m;
  }();
  return *model;
}

std::u16string Mirror(const std::u16string& text) {
  std::u16string out = text;
  for (char16_t& c : out) {
    const Place& p = TheModel().places[c];
    if (p.alphabet) c = p.alphabet[p.n + 1 - p.j];
  }
  return out;
}

std::u16string Shift(const std::u16string& text, std::int64_t by) {
  std::u16string out = text;
  for (char16_t& c : out) {
    const Place& p = TheModel().places[c];
    if (!p.alphabet) continue;
    std::int64_t t = (p.j - 1 + by) % p.n;
    if (t < 0) t += p.n;
    c = p.alphabet[t + 1];
  }
  return out;
}

constexpr std::u16string_view kCodes = u"123456789ABCD";

std::u16string SquareEncrypt(const std::u16string& text) {
  std::u16string out;
  for (char16_t c : text) {
    const int k = TheModel().cell[c];
    if (k < 0) continue;
    out += kCodes[k / 13];
    out += kCodes[k % 13];
    out += u' ';
  }
  return out;
}

// A pair that is not two code characters gives nothing.
std::u16string SquareDecrypt(const std::u16string& text) {
  std::u16string out;
  for (std::size_t p = 0; p + 1 < text.size(); p += 3) {
    const std::size_t row = kCodes.find(text[p]);
    const std::size_t column = kCodes.find(text[p + 1]);
    if (row != std::u16string_view::npos && column != std::u16string_view::npos)
      out += TheModel().fill[row * 13 + column];
  }
  return out;
}

std::u16string WithCellsOnly(const std::u16string& text) {
  std::u16string out;
  for (char16_t c : text)
    if (TheModel().cell[c] >= 0) out += c;
  return out;
}

// The text repeated to at least 300 characters: a long text may take another path through
// a cipher than a short one (a vector loop with a tail), so both are checked.
std::u16string Lengthened(const std::u16string& text) {
  std::u16string out = text;
  while (!text.empty() && out.size() < 300) out += text;
  return out;
}

Operation Opposite(Operation operation) {
  return operation == Operation::Encrypt ? Operation::Decrypt : Operation::Encrypt;
}

std::u16string Request(const std::u16string& text, CipherKind kind, Operation operation,
                       const std::u16string& key) {
  std::u16string result;
  try {
    result = ProcessText(text, kind, operation, key);
  } catch (...) {
    Fail("a request with an accepted key raised an error", __FILE__, __LINE__);
  }
  FUZZ_CHECK(s.empty());
  return result;
}

void CheckRequest(const std::u16string& text, CipherKind kind, Operation operation,
                  const std::u16string& key) {
  const int sign = operation == Operation::Encrypt ? 1 : -1;
  switch (kind) {
    case CipherKind::Atbash: {
      const std::u16string result = Request(text, kind, operation, key);
      FUZZ_CHECK(result.size() == text.size());
      FUZZ_CHECK(result == Mirror(text));
      FUZZ_CHECK(Request(Lengthened(text), kind, operation, key) == Mirror(Lengthened(text)));
      FUZZ_CHECK(Request(result, kind, Opposite(operation), key) == text);
      FUZZ_CHECK(Request(result, kind, operation, key) == text);
      break;
    }
    case CipherKind::Caesar: {
      const std::u16string result = Request(text, kind, operation, key);
      FUZZ_CHECK(result.size() == text.size());
      FUZZ_CHECK(result == Shift(text, sign * 3));
      FUZZ_CHECK(Request(Lengthened(text), kind, operation, key) ==
                 Shift(Lengthened(text), sign * 3));
      FUZZ_CHECK(Request(result, kind, Opposite(operation), key) == text);
      break;
    }
    case CipherKind::KeyedCaesar: {
      const std::optional<std::int32_t> fk = TryStrToInt(key);
      if (!fk) {
        s = u"left from before";
        bool raised = false;
        try {
          ProcessText(text, kind, operation, key);
        } catch (const EConvertError& error) {
          raised = true;
          FUZZ_CHECK(error.message() == u"''" + key + u"'' is not a valid integer value");
        } catch (...) {
          Fail("a rejected key raised something other than EConvertError", __FILE__, __LINE__);
        }
        FUZZ_CHECK(raised);
        FUZZ_CHECK(s == text);
        s.clear();
        break;
      }
      const std::u16string result = Request(text, kind, operation, key);
      FUZZ_CHECK(result.size() == text.size());
      FUZZ_CHECK(result == Shift(text, sign * std::int64_t{*fk}));
      FUZZ_CHECK(Request(Lengthened(text), kind, operation, key) ==
                 Shift(Lengthened(text), sign * std::int64_t{*fk}));
      FUZZ_CHECK(Request(result, kind, Opposite(operation), key) == text);
      break;
    }
    case CipherKind::Square: {
      const std::u16string result = Request(text, kind, operation, key);
      if (operation == Operation::Encrypt) {
        const std::u16string kept = WithCellsOnly(text);
        FUZZ_CHECK(result.size() == 3 * kept.size());
        FUZZ_CHECK(result == SquareEncrypt(text));
        FUZZ_CHECK(Request(Lengthened(text), kind, operation, key) ==
                   SquareEncrypt(Lengthened(text)));
        FUZZ_CHECK(Request(result, kind, Operation::Decrypt, key) == kept);
      } else {
        FUZZ_CHECK(result == SquareDecrypt(text));
        FUZZ_CHECK(Request(Lengthened(text), kind, operation, key) ==
                   SquareDecrypt(Lengthened(text)));
      }
      break;
    }
  }
}

}  // namespace
}  // namespace tainor::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tainor;
  using namespace tainor::fuzz;
  if (!AlphabetsReady) InitAlphabets();
  if (size < 2) return 0;
  const std::uint8_t flags = data[0];
  const auto kind = static_cast<CipherKind>(flags & 3);
  const Operation operation = (flags & 4) ? Operation::Decrypt : Operation::Encrypt;
  const auto textForm = static_cast<TextForm>((flags >> 3) & 3);
  const auto keyForm = static_cast<TextForm>((flags >> 5) & 3);
  const std::size_t keyBytes = std::min<std::size_t>(data[1], size - 2);
  const std::u16string key = ReadText(keyForm, data + 2, keyBytes);
  const std::u16string text = ReadText(textForm, data + 2 + keyBytes, size - 2 - keyBytes);
  CheckRequest(text, kind, operation, key);
  return 0;
}
