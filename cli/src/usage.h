// The texts of --help and --version.
#pragma once

#include <string>

namespace tainor::cli {

// In the user's language (see messages.h).
std::string HelpText();
std::string VersionText();

}  // namespace tainor::cli
