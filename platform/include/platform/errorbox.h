// The error box and the one entry through which every handler of every window runs.
//
// Qt does not let an exception travel through its own code (a throw out of a slot
// connected to clicked() cuts the button's mouse-release handling short), so each
// handler is entered through RunHandler, which catches the error right there.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace tainor {

// The message as the box shows it: a "." is appended when the last character's code
// is above that of "." (so "!" and ")" get none, a letter or a digit gets one).
QString ErrorBoxText(const QString& message);

// What the box lays out of its text: a text of up to kErrorBoxWholeText characters as it is;
// a longer one (a pasted key of a megabyte in its conversion error, say) with each unbroken
// run of more than kErrorBoxRun characters cut in its middle, and then its own middle cut,
// to kErrorBoxWholeText characters at most, an ellipsis "…" standing for each cut. The
// message itself stays whole: it is the box's text, and Ctrl+C in the box copies all of it
// (also after a click into the text; a part selected there is copied as selected).
inline constexpr qsizetype kErrorBoxWholeText = 1024;
inline constexpr qsizetype kErrorBoxRun = 80;
QString ErrorBoxShownText(const QString& text);

// Shows the modal error box: caption "TAINOR", critical icon, one OK button, the text of
// ErrorBoxText(message) as ErrorBoxShownText lays it out.
void ShowErrorBox(const QString& message);

// Shows a modal box that tells what the program did on its own (caption "TAINOR",
// information icon, one OK button), laid out and copied as the error box is; over `parent`,
// else over the active window.
void ShowNoticeBox(const QString& message, QWidget* parent = nullptr);

// Runs one handler. A tainor::Exception or std::exception raised in it ends it where
// it is raised; what it changed stays, and the error box shows the message.
// A handler that runs nested inside another one (a change handler started by the
// text a handler set) hands its error on instead: RethrowNestedError() raises it in
// the outer handler right after the Qt call returns, and whatever is still pending
// when the outermost handler ends is shown then.
void RunHandler(const std::function<void()>& handler);

// Raises the error a nested handler left behind, if any. The layer functions that can
// start a nested handler (TextBox::setText, SetEditText) call it after the Qt call.
void RethrowNestedError();

}  // namespace tainor
