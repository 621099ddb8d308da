// What a keyboard user and a screen reader meet in a form, beyond Qt's defaults:
// - Return presses the focused push button, as Space does (the platform the windows were
//   designed for works so); no button becomes a default button;
// - a label with the property "statusText" (bool) is a notification: a screen reader
//   says it when it appears;
// - a control with the property "describedBy" (object names of labels, separated by
//   blanks) is described by the texts of those labels, kept up to date by SetCaption; the
//   form itself too (a window told whole when it opens); those labels are told with what
//   they describe, never again as loose labels beside it;
// - a status text that shows is made known anew, so that a flat review finds it;
// - a list's chosen item carries the selected state, also while the list is closed, and
//   a choice made with the arrows on the closed list is said;
// - a window of its own that is a plain widget is a dialog to a screen reader;
// - a panel shown after start tells a screen reader that its controls show now;
// - a read-only multi-line Qt text box answers every text boundary at every offset, the
//   end included, and its attribute runs cover the whole text.
#pragma once

class QLabel;
class QWidget;

namespace tainor {

// For the form and every widget inside it; call after ApplyDesignedLook.
void SetUpAccessibility(QWidget* form);

// The descriptions this label takes part in are made again from their labels' texts.
void UpdateDescriptions(QLabel* label);

}  // namespace tainor
