// The designed look of a form, read from its .ui file: fonts by pixel size (Designer
// only knows point sizes), red labels, and labels that size themselves to their text.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace tainor {

// Makes the fonts the windows are designed in available, or the closest installed ones
// with Cyrillic in their place: Tahoma from Wine's font folder where the system has
// none, else a font measured to keep every fixed-size caption inside its box. Only the
// first call counts; later calls do nothing.
void RegisterDesignFonts(const QString& wineFontFolder = QStringLiteral("/usr/share/wine/fonts"));

// The font as the windows are designed in it: where Tahoma's stand-in takes its place,
// drawn a little narrower, to Tahoma's width; any other font as it is.
QFont DesignedFont(QFont font);

// The windows' font: "Tahoma", 11 px (DesignedFont).
QFont WindowFont();

// For the form and every widget inside it: the form's font is the window font, with every
// property set, so that no desktop font setting reaches a control; the dynamic property
// "fontPixelSize" (int) sets the pixel size of its font, "red" (bool) makes its text red (disabled
// it stays greyed; ReadableRed on a dark window); popup menus take the form's font; text boxes
// get a frame that stays whole at every scale and shows the focus; then every label without a
// picture takes the size of its text.
void ApplyDesignedLook(QWidget* form);

// The designed red (#FF0000) for text on a window of this colour: as it is on a light
// window; on a dark one lightened until it stands 4.5:1 against the window (WCAG's ratio for
// small text).
QColor ReadableRed(const QColor& window);

// WCAG's contrast ratio of two colours, from 1 to 21.
double ContrastRatio(const QColor& a, const QColor& b);

// Sets a label's text and sizes the label to it; the controls it describes follow.
void SetCaption(QLabel* label, const QString& text);

}  // namespace tainor
