#include "messages.h"

#include <cstring>
#include <string>

#include "system.h"

namespace tainor::cli {

namespace {

// The letter of the escapes a shell's $'...' and C share; 0 for the others.
char EscapeLetter(char c) {
  switch (c) {
    case '\a':
      return 'a';
    case '\b':
      return 'b';
    case '\f':
      return 'f';
    case '\n':
      return 'n';
    case '\r':
      return 'r';
    case '\t':
      return 't';
    case '\v':
      return 'v';
    default:
      return 0;
  }
}

// Characters a shell takes for something else; '#' and '~' only at a word's start, '{' and
// '}' only alone.
bool Special(std::string_view text, std::size_t i) {
  const char c = text[i];
  if (c == '\0') return false;
  if (c == '#' || c == '~') return i == 0;
  if (c == '{' || c == '}') return text.size() == 1;
  return std::strchr(" !\"$&'()*;<=>?[\\^`|", c) != nullptr;
}

// Whether the name reads the same between double quotes of C and of a shell: only printable
// characters, none that either takes for something else ('{' and '}' alone, '#' and '~' at
// the start only). A name with an apostrophe and nothing else to quote is quoted so, as
// "it's", rather than as 'it'\''s'.
bool SameBetweenDoubleQuotes(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Character character = LocaleCharacterAt(text, i);
    if (!character.printable) return false;
    if (character.size == 1) {
      const char c = text[i];
      if (std::strchr("!\"$&()*;<=>?[\\^`|", c) != nullptr) return false;
      if ((c == '{' || c == '}') && text.size() != 1) return false;
      if ((c == '#' || c == '~') && i != 0) return false;
    }
    i += character.size;
  }
  return true;
}

// Between single quotes; what cannot stand there raw as $'\n' or $'\ooo' for each byte.
std::string SingleQuoted(std::string_view text) {
  if (text.find('\'') != std::string_view::npos && SameBetweenDoubleQuotes(text)) {
    return "\"" + std::string(text) + "\"";
  }
  std::string quoted = "'";
  bool escaping = false;  // within $'...'
  for (std::size_t i = 0; i < text.size();) {
    const Character character = LocaleCharacterAt(text, i);
    const char letter = EscapeLetter(text[i]);
    if (!character.printable || letter != 0) {
      if (!escaping) quoted += "'$'", escaping = true;
      if (letter != 0) {
        quoted += {'\\', letter};
      } else {
        for (std::size_t k = 0; k < character.size; ++k) {
          const auto byte = static_cast<unsigned char>(text[i + k]);
          quoted +=
              {'\\', static_cast<char>('0' + (byte >> 6)),
               static_cast<char>('0' + ((byte >> 3) & 7)), static_cast<char>('0' + (byte & 7))};
        }
      }
    } else if (text[i] == '\'') {
      quoted += "'\\''";  // ends either quoting, then the apostrophe, then quotes again
      escaping = false;
    } else {
      if (escaping) quoted += "''", escaping = false;
      quoted.append(text, i, character.size);
    }
    i += character.size;
  }
  return quoted + "'";
}

}  // namespace

std::string QuoteName(std::string_view name) {
  bool plain = !name.empty();
  for (std::size_t i = 0; plain && i < name.size();) {
    const Character character = LocaleCharacterAt(name, i);
    plain = character.printable && !(character.size == 1 && Special(name, i));
    i += character.size;
  }
  return plain ? std::string(name) : SingleQuoted(name);
}

std::string QuoteValue(std::string_view value) { return SingleQuoted(value); }

std::string Format(std::string_view pattern, std::initializer_list<std::string_view> arguments) {
  std::string text;
  auto next = arguments.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' &&
        next != arguments.end()) {
      text += *next++;
      ++i;
    } else {
      text += pattern[i];
    }
  }
  return text;
}

}  // namespace tainor::cli
