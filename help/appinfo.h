// What the program says of itself: name, version, icon.
#pragma once

class QApplication;

namespace tainor {

// Sets the application's name, version and icon; called once at start-up.
void ApplyApplicationInfo(QApplication& app);

}  // namespace tainor
