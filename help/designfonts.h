// The fonts the windows were designed with. Sizes are character heights in pixels, which a
// .ui file cannot hold: a widget that needs one carries it in the property "fontPixelSize".
#pragma once

class QWidget;

namespace tainor::help {

// Makes "Tahoma" available (the Wine fonts are not in fontconfig's folders) and gives
// "Comic Sans MS" its free stand-in. Safe to call more than once.
void RegisterDesignFonts();

// Applies "fontPixelSize" of the form and of its children, then sizes every label to its
// text, as labels of the designed windows do by themselves.
void ApplyDesign(QWidget* form);

}  // namespace tainor::help
