// The system's converter of a named 8-bit code page, one file per system behind it.
#pragma once

#include <array>
#include <string>

namespace tainor::textio {

// What each byte decodes to alone: one character, or U+FFFD where the code page has none.
// Throws Exception for a name the system does not know or a code page that is not 8-bit.
std::array<char16_t, 256> SystemCodePage(const std::string& name);

}  // namespace tainor::textio
