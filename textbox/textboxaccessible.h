// The accessible text of the text box (what a screen reader reads and edits through
// AT-SPI), and the events the box sends it. Everything is read on request, within the
// lines around the offset asked for, so a long text costs a reader nothing more.
#pragma once

#include <QString>

namespace tainor {

class TextBox;

// Once per program: screen readers get the box's own interface.
void InstallTextBoxAccessibility();

// What changed: text[position, …) that was `removed` is now `inserted`.
void AccessibleTextChanged(TextBox* box, qsizetype position, const QString& removed,
                           const QString& inserted);
void AccessibleCaretMoved(TextBox* box, qsizetype caret);
void AccessibleSelectionChanged(TextBox* box, qsizetype from, qsizetype to);

}  // namespace tainor
