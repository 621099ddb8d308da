// Window borders of the four forms: a single border that cannot be resized, at the
// designed position (0, 0), with the chosen title-bar buttons.
#pragma once

class QWidget;

namespace tainor {

enum class TitleButtons {
  CloseAndMinimize,  // system menu, close box and minimise; no maximise
  None,              // no system menu, no close box
};

// Fixes the form's size to its designed client area (plus the menu bar of a main
// window), sets the title-bar buttons and moves the form to 0, 0. A form with a
// parent becomes a window of its own that belongs to that parent: it stays in front
// of it and has no task-bar entry.
void SetFormBorder(QWidget* form, TitleButtons buttons);

}  // namespace tainor
