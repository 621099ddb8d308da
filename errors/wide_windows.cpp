/*
 * Converts in two system calls each way: the first, given no buffer, measures, and the second
 * fills a string of that size.
 */
#include "tainor/wide.h"

#include <windows.h>

#include <cerrno>

namespace tainor {

std::string Utf8OfWide(std::wstring_view wide) {
  // The system call fails on a length of zero, so empty text is answered here.
  if (wide.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                        nullptr, nullptr);
  return text;
}

bool WideOfUtf8(std::string_view text, std::wstring& wide) {
  wide.clear();
  if (text.empty()) return true;
  const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                         static_cast<int>(text.size()), nullptr, 0);
  // Empty text has already returned, so zero can only mean failure, such as a lone 0xFF byte; wide
  // stays empty.
  if (size <= 0) {
    errno = EINVAL;
    return false;
  }
  wide.resize(static_cast<std::size_t>(size));
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        wide.data(), size);
  return true;
}

}  // namespace tainor
