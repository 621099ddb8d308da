// What the program says of itself: name, version, icon.
#pragma once

class QApplication;

namespace tainor {

// The sizes of the application icon, as the desktop's icon theme (hicolor) keeps them.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Sets the application's name, version, desktop entry and the icon every window shows;
// called once at start-up, before the windows are created.
void ApplyApplicationInfo(QApplication& app);

}  // namespace tainor
