// Texts shared by the engine's tests.
#pragma once

#include <string>

#include "tainor/engine.h"

namespace tainor::testing {

// The six alphabets one after another, 160 characters.
inline std::u16string AllAlphabetCharacters() {
  std::u16string text;
  auto add = [&text](const auto& alphabet) { text.append(alphabet.begin() + 1, alphabet.end()); };
  add(RU1);
  add(RU2);
  add(EN1);
  add(EN2);
  add(SIM1);
  add(SIM2);
  return text;
}

// Characters of no alphabet: quotation mark, low line, tab, line breaks, Є, Greek, accented
// Latin, CJK, a surrogate pair and U+0000.
inline const std::u16string kOutsiders =
    u"\"_\t\r\n\u0404\u03B1\u03A9\u00E9\u00C0\u4E2D\U0001F600" + std::u16string(1, u'\0');

}  // namespace tainor::testing
