// The designed look of a form, read from its .ui file: fonts by pixel size (Designer
// only knows point sizes), red labels, and labels that size themselves to their text.
#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace tainor {

// Makes the fonts the windows are designed in available, or the closest installed ones
// with Cyrillic in their place. Safe to call more than once.
void RegisterDesignFonts();

// For the form and every widget inside it: the dynamic property "fontPixelSize" (int)
// sets the pixel size of its font, "red" (bool) makes its text red (disabled it stays
// greyed); popup menus take the form's font; then every label without a picture takes
// the size of its text.
void ApplyDesignedLook(QWidget* form);

// Sets a label's text and sizes the label to it.
void SetCaption(QLabel* label, const QString& text);

}  // namespace tainor
