// The error type of TAINOR: whatever fails in a handler, a cipher's key or a text file,
// raises this with the message the user is to read. Nothing below the window side
// catches it; the error box shows it.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace tainor {

// An error with a message for the user, as 16-bit text; what() gives the same message
// as UTF-8.
class Exception : public std::exception {
 public:
  explicit Exception(std::u16string message);
  // A message as 8-bit text, kept byte for byte in what() (a file name that is not UTF-8
  // stays the system's name); message() has each byte of malformed UTF-8 as U+FFFD.
  explicit Exception(std::string_view utf8Message);
  const std::u16string& message() const noexcept { return message_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  std::u16string message_;
  std::string utf8_;
};

}  // namespace tainor
