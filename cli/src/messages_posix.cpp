// The messages in the user's language through gettext.
#include <libintl.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <string>

#include "messages.h"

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

}  // namespace tainor::cli
