#include "messages.h"

#include <libintl.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <string>

namespace tainor::cli {

namespace {

constexpr const char* kDomain = "tainor-cli";

// The catalogues' folder: beside the program as the build and the installation lay it out.
std::string CatalogueFolder() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return TAINOR_CLI_LOCALEDIR;
  std::string program(path, static_cast<std::size_t>(length));
  return program.substr(0, program.rfind('/') + 1) + TAINOR_CLI_LOCALEDIR_FROM_PROGRAM;
}

}  // namespace

void InitMessages() {
  // Only the messages and the character set: a Russian LC_NUMERIC would write "0,5".
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  ::bindtextdomain(kDomain, CatalogueFolder().c_str());
  ::bind_textdomain_codeset(kDomain, nullptr);
}

const char* Translate(const char* message) { return ::dgettext(kDomain, message); }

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
