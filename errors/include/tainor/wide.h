// Windows only: UTF-8 to and from the UTF-16 of the system's wide calls, which every
// program's Windows files use at their boundary with the system.
#pragma once

#include <string>
#include <string_view>

namespace tainor {

// The UTF-8 of what a wide call gave.
std::string Utf8OfWide(std::wstring_view wide);
// The UTF-16 of UTF-8 text; false, with EINVAL in errno, for bytes that are not UTF-8.
bool WideOfUtf8(std::string_view text, std::wstring& wide);

}  // namespace tainor
