// Start-up: the application's settings, then the four windows in their order. Only the
// main window is shown; the other three belong to it and wait hidden for its menu.
#pragma once

class QApplication;

namespace tainor {

// Name, version and icon, the fonts the windows are designed in (or the closest
// installed ones with Cyrillic), and the button-face window background.
void SetUpApplication(QApplication& app);

// Creates Form1, then Form2, Form3 and Form4 as windows of Form1, all hidden, and
// sets the four globals.
void CreateForms();

// Destroys the four windows and empties the globals.
void DestroyForms();

// Shows Form1 and runs the message loop until Form1 is closed; returns its exit code.
int RunApplication(QApplication& app);

}  // namespace tainor
