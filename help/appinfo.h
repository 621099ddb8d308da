// What the program says of itself: name, version, icon.
#pragma once

class QApplication;

namespace tainor {

// Sets the application's name, version, desktop entry and the icon every window shows;
// called once at start-up, before the windows are created.
void ApplyApplicationInfo(QApplication& app);

}  // namespace tainor
