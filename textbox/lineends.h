// The line ends a copy for other programs has: those of the system's own programs (LF on
// Linux, CR LF on Windows). One file per system: lineends_posix.cpp, lineends_windows.cpp.
#pragma once

#include <QString>

namespace tainor {

// The text with each line break (CR LF, a lone CR, a lone LF) written as the system's.
QString WithSystemLineEnds(const QString& text);

}  // namespace tainor
