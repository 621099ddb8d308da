// Start-up: the application's settings, then the four windows in their order. Only the
// main window is shown; the other three belong to it and wait hidden for its menu.
#pragma once

#include <optional>

class QApplication;

namespace tainor {

// Answers --help and --version on standard output, before any window or display is needed,
// and gives the exit status; gives nothing for every other command line (Qt's own options
// such as -platform are QApplication's).
std::optional<int> AnswerCommandLine(int& argc, char** argv);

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
