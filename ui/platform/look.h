// The designed look of a form, read from its .ui file: fonts by pixel size (Designer
// only knows point sizes), red labels, and labels that size themselves to their text.
#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace tainor {

// For every widget inside `form`: the dynamic property "fontPixelSize" (int) sets the
// pixel size of its font, "red" (bool) makes its text red (disabled it stays greyed);
// then every label takes the size of its text.
void ApplyDesignedLook(QWidget* form);

// Sets a label's text and sizes the label to it.
void SetCaption(QLabel* label, const QString& text);

}  // namespace tainor
