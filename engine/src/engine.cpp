/*
 * Passes each request through the one global s, which has no lock, so requests must run one at a
 * time.
 */
#include "tainor/engine.h"

#include <utility>

namespace tainor {

std::u16string s;

std::u16string ProcessText(std::u16string text, CipherKind kind, Operation operation,
                           const std::u16string& keyText) {
  s = std::move(text);
  switch (kind) {
    case CipherKind::Atbash:
      AtbashCipher();
      break;
    case CipherKind::Caesar:
      CaesarCipher(operation);
      break;
    case CipherKind::KeyedCaesar:
      KeyedCaesarCipher(keyText, operation);
      break;
    case CipherKind::Square:
      SquareCipher(operation);
      break;
  }
  std::u16string result = std::move(s);
  // A moved-from string has unspecified contents, so this is what makes s empty.
  s.clear();
  return result;
}

}  // namespace tainor
