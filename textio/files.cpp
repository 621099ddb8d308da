// What the text-file layer says the same way on every system: its errors' messages.
#include "textio/files.h"

#include <utility>

namespace tainor::textio {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Runs while the base class is being initialized, before the constructor moves the strings into
// its members, so it takes them by reference and leaves them whole. A step without a case here
// would give a message with no path or reason.
std::string MessageOf(FileError::Step step, const std::string& path, const std::string& reason,
                      const std::string& keptCopy) {
  std::string message;
  switch (step) {
    case FileError::Step::Open:
      message = "Cannot open file " + Quoted(path) + ". " + reason;
      break;
    case FileError::Step::Read:
      message = "Cannot read file " + Quoted(path) + ". " + reason;
      break;
    case FileError::Step::Create:
      message = "Cannot create file " + Quoted(path) + ". " + reason;
      break;
    case FileError::Step::Write:
      message = "Stream write error " + Quoted(path) + ". " + reason;
      break;
  }
  // The reason comes without a full stop, as the addition brings its own: "Disk full" becomes
  // "Disk full. The former text is kept in ...".
  if (!keptCopy.empty()) message += ". The former text is kept in " + Quoted(keptCopy);
  return message;
}

}  // namespace

// ---- errors

FileError::FileError(Step step, std::string path, std::string reason, std::string keptCopy)
    : Exception(MessageOf(step, path, reason, keptCopy)),
      step_(step),
      path_(std::move(path)),
      reason_(std::move(reason)),
      keptCopy_(std::move(keptCopy)) {}

}  // namespace tainor::textio
