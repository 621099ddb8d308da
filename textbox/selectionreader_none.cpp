// Systems without X11: every paste goes through Qt's clipboard.
#include "selectionreader.h"

namespace tainor {

std::optional<SelectionSource> OtherProgramsSelection(bool) { return std::nullopt; }

std::optional<QByteArray> ReadSelectionUtf8(const SelectionSource&) { return std::nullopt; }

}  // namespace tainor
