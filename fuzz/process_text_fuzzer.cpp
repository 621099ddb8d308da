// ProcessText over any text and key, every cipher and both directions. Each result is
// compared with the reference model of the ciphers (the rules as written), and round trips
// must give the source back:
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
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_input.h"
#include "tainor/engine.h"
#include "tainor/reference.h"

namespace tainor::fuzz {
namespace {

std::u16string WithCellsOnly(const std::u16string& text) {
  const reference::Square square = reference::FilledSquare();
  std::u16string out;
  for (char16_t c : text)
    if (reference::FindCell(square, c).row != 0) out += c;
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
  switch (kind) {
    case CipherKind::Atbash: {
      const std::u16string result = Request(text, kind, operation, key);
      FUZZ_CHECK(result.size() == text.size());
      FUZZ_CHECK(result == reference::Atbash(text));
      FUZZ_CHECK(Request(Lengthened(text), kind, operation, key) ==
                 reference::Atbash(Lengthened(text)));
      FUZZ_CHECK(Request(result, kind, Opposite(operation), key) == text);
      FUZZ_CHECK(Request(result, kind, operation, key) == text);
      break;
    }
    case CipherKind::Caesar: {
      const std::u16string result = Request(text, kind, operation, key);
      FUZZ_CHECK(result.size() == text.size());
      FUZZ_CHECK(result == reference::Caesar(text, operation));
      FUZZ_CHECK(Request(Lengthened(text), kind, operation, key) ==
                 reference::Caesar(Lengthened(text), operation));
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
      FUZZ_CHECK(result == reference::KeyedCaesar(text, *fk, operation));
      FUZZ_CHECK(Request(Lengthened(text), kind, operation, key) ==
                 reference::KeyedCaesar(Lengthened(text), *fk, operation));
      FUZZ_CHECK(Request(result, kind, Opposite(operation), key) == text);
      break;
    }
    case CipherKind::Square: {
      const std::u16string result = Request(text, kind, operation, key);
      if (operation == Operation::Encrypt) {
        const std::u16string kept = WithCellsOnly(text);
        FUZZ_CHECK(result.size() == 3 * kept.size());
        FUZZ_CHECK(result == reference::SquareEncrypt(text));
        FUZZ_CHECK(Request(Lengthened(text), kind, operation, key) ==
                   reference::SquareEncrypt(Lengthened(text)));
        FUZZ_CHECK(Request(result, kind, Operation::Decrypt, key) == kept);
      } else {
        FUZZ_CHECK(result == reference::SquareDecrypt(text));
        FUZZ_CHECK(Request(Lengthened(text), kind, operation, key) ==
                   reference::SquareDecrypt(Lengthened(text)));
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
