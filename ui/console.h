// What `tainor --help` and `--version` print goes to standard output, or on Windows, where
// a window program has none of its own when started from a console, to that console.
#pragma once

#include <QString>

namespace tainor {

// Writes the text; false when it could not be written.
bool PrintToStandardOutput(const QString& text);

}  // namespace tainor
