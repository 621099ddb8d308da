/*
 * Builds the two texts the program prints about itself, the help and the version with its licence
 * notice, and returns them as strings without writing anything. The help is one literal that
 * passes through _ for the user's language and then through Format, which puts in the name of the
 * legacy code page. The version is joined from macros and the notice, untranslated. Neither
 * function takes arguments or keeps state, so they may be called in whatever order.
 */
#include "usage.h"

#include "cliversion.h"
#include "messages.h"

namespace tainor::cli {

// The licence, as GNU programs state it under their version.
const char* const kLicenceNotice =
    "License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// _ gets the literal with its two %s still in it, and Format fills them in order afterwards: the
// first under --from, the second under --to. A text that adds or drops a %s must change the list
// at the end with it. The raw string ends at the first closing parenthesis followed by a double
// quote, so the help cannot hold that pair.
std::string HelpText() {
  return Format(_(R"(Usage:
  tainor-cli encrypt|decrypt --cipher CIPHER [--key KEY] [OPTIONS] [FILE...]
  tainor-cli crack [--top N] [--apply] [OPTIONS] [FILE...]
  tainor-cli freq [OPTIONS] [FILE...]
  tainor-cli convert [--from ENCODING] [--to ENCODING] [--crlf] [--bom] [--substitute] [FILE...]

Enciphers or deciphers texts with the ciphers of TAINOR. Reads the files (or standard
input: "-" or no files) as one text and writes the result to standard output.

Commands:
  encrypt            encipher
  decrypt            decipher
  crack              find the key of the keyed Caesar by letter frequencies; prints
                     the best keys: key, score, shift of each alphabet, the text
                     deciphered with the key
  freq               letter frequencies of each alphabet, beside those crack expects
  convert            re-encode the text without enciphering it

Options:
  --cipher CIPHER    atbash, caesar (shift 3), keyed (shift by the key),
                     square (the 13 x 13 substitution square)
  --key KEY          the key of the keyed cipher: a signed 32-bit integer
  --from ENCODING    auto (the default: by byte-order mark, else UTF-16 where its
                     zero bytes show it, else UTF-8), legacy (by mark, else %s,
                     as the window reads a file that is not UTF-8), utf-8,
                     utf-16le, utf-16be, cp1251
  --to ENCODING      utf-8 (the default), cp1251, utf-16le, utf-16be (with a mark),
                     legacy (%s, as the window exports a text whose every
                     character it has); a character the code page lacks stops
                     the output before it, with its place, as iconv does
                     Encoding names may be written in any case, with the aliases
                     iconv knows: UTF8, UTF16LE, WINDOWS-1251, MS-CYRL...
  --bom              a byte-order mark before UTF-8 output
  --substitute       write "?" for a character the code page of --to lacks
  --crlf             CR LF line breaks, as the window makes them (else kept as they are)
  -o, --output FILE  write to FILE ("-": standard output): a regular file through
                     the safe writer, as a new file renamed over it or, where it
                     must be (hard links, another owner), in place under a journal
                     that the next run finishes after a crash (tainor-cli(1));
                     anything else (a device, a pipe) straight through
  --top N            how many keys crack shows (default 5)
  --apply            crack: write the text deciphered with the best key instead
  -h, --help         this help
  --version          the program's version

An option given twice takes its last value, as in other GNU-style tools.

Exit status: 0 done, 1 a file or text error, 2 a command-line error.
)"),
                {TAINOR_CLI_LEGACY, TAINOR_CLI_LEGACY});
}

// The leading std::string makes each + join text, since two bare literals cannot be added. The
// notice brings its own line breaks, the last one included.
std::string VersionText() {
  return std::string("tainor-cli (") + TAINOR_CLI_PRODUCT_NAME + ") " + TAINOR_CLI_PRODUCT_VERSION +
         "\n" + kLicenceNotice;
}

}  // namespace tainor::cli
