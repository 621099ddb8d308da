// How the windows' handlers are tied to Qt's signals, each through RunHandler, with
// the event rules the handlers rely on where Qt behaves otherwise:
// - a text box's change handler runs once per real change, whoever made it (the
//   program's TextBox and QLineEdit both report real changes only);
// - a list's change handler runs for the user's picks only, the already chosen item
//   picked again included, never for the program setting the index;
// - a radio button's click handler runs when the user makes it checked, not when the
//   already checked one is clicked, and unchecking from the program runs nothing;
// - a key box's key-press handler sees each typed character first and may discard it.
#pragma once

#include <QString>
#include <functional>

class QAbstractButton;
class QAction;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace tainor {

class TextBox;

void OnClick(QAbstractButton* button, std::function<void()> handler);
void OnClick(QAction* item, std::function<void()> handler);

// QLineEdit::textChanged fires for real changes only and at once, so it is the rule.
void OnTextChange(QLineEdit* edit, std::function<void()> handler);

// Sets the key box's text; a real change runs its change handler before this returns.
void SetEditText(QLineEdit* edit, const QString& text);

// The same for the program's text box (Memo1Change, Edit1Change): the change handler runs
// through RunHandler, and setting the text raises its error after the change.
void OnTextChange(TextBox* box, std::function<void()> handler);
void SetEditText(TextBox* box, const QString& text);

// QComboBox reports programmatic changes too; only user picks (activated) count here.
void OnUserPick(QComboBox* list, std::function<void()> handler);

// Runs when the user checks the button; clicking the checked one emits clicked() again
// but no toggle, so it runs nothing.
void OnUserCheck(QRadioButton* radio, std::function<void()> handler);

// setChecked(false) does nothing on the checked button of an auto-exclusive group:
// the group rule is lifted for the moment. Runs no handler.
void Uncheck(QRadioButton* radio);

// A key-press handler gets each typed character (a UTF-16 code unit: a printable one,
// or a control code from 1 to 27 such as Backspace, Enter, Escape and Ctrl+letter) and
// discards it by setting it to 0; a discarded key sounds the system's beep. Keys that type nothing
// (Delete, Shift+Delete, arrows, Home, End) never reach it, nor do Tab and Backtab, which move the
// focus; text arriving any other way (the context menu's paste, dropping, an input method) is not
// filtered.
void OnKeyPress(QWidget* edit, std::function<void(char16_t& key)> handler);

}  // namespace tainor
