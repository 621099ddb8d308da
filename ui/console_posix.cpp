/*
 * Encodes the text for the locale; flushing at once lets the result report failure.
 */
#include <cstdio>

#include "console.h"

namespace tainor {

bool PrintToStandardOutput(const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), stdout);
  return std::fflush(stdout) == 0;
}

}  // namespace tainor
