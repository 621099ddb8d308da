#pragma once

class QWidget;

// Asks the window manager to close the window, as its close button or Alt+F4 asks it:
// the window gets the request from the window manager, whichever window has the keyboard.
// False where the platform has no such request to send.
bool AskWindowManagerToClose(const QWidget& window);
