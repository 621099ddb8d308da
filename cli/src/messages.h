// The program's messages in the user's language: gettext in the domain "tainor-cli", whose
// catalogues lie beside the program (../share/locale from its folder, as installed and in
// the build). The locale comes from LC_ALL, LC_MESSAGES and LANG, as other tools take it.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace tainor::cli {

// Takes the messages' locale (and the character set they are written in) from the
// environment and finds the catalogues. Numbers keep the C locale's form.
void InitMessages();

// The message in the user's language; the English text where there is no translation.
const char* Translate(const char* message);

// The pattern with each "%s" replaced by the next argument.
std::string Format(std::string_view pattern, std::initializer_list<std::string_view> arguments);

// A name or value as GNU tools print it (gnulib's shell-escape quoting), safe on a terminal
// and fit to paste back into a shell: control characters, bytes that are no character of the
// locale and characters it cannot print become $'\n' or $'\033' escapes, never raw bytes.
// QuoteName leaves a name that needs nothing as it is (a file name at a message's start);
// QuoteValue always quotes (a value inside a sentence).
std::string QuoteName(std::string_view name);
std::string QuoteValue(std::string_view value);

}  // namespace tainor::cli

// Marks a message for translation (xgettext -k_ -kN_).
#define _(message) ::tainor::cli::Translate(message)
#define N_(message) message
