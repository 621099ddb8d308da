// The texts of --help and --version.
#pragma once

#include <string>

namespace tainor::cli {

// True when the locale asks for Russian: the first of LC_ALL, LC_MESSAGES and LANG that
// is set and not empty starts with "ru".
bool RussianLocale();

std::string HelpText(bool russian);
std::string VersionText();

}  // namespace tainor::cli
