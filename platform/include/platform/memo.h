// The whole text of a multi-line box as one string with CR LF between lines, and the
// change rule of text boxes: a change handler runs once per real change of the text,
// whoever made it, inside the statement that changed it; the same text set again
// runs nothing.
//
// QPlainTextEdit keeps paragraphs, not line breaks: CR LF, a lone CR, a lone LF and
// U+2029 all become paragraph breaks, and toPlainText() also turns U+00A0 into a
// blank. So the box's text is read from the document's raw text, and the exact text
// last given to SetMemoText is kept beside the box: while the box still shows it,
// MemoText returns it unchanged, lone CRs and LFs included (they show as line breaks).
// Once the user edits such a text, every paragraph break reads as CR LF.
#pragma once

#include <QString>
#include <functional>

class QPlainTextEdit;

namespace tainor {

// The box's whole text, lines joined by CR LF, no line break after the last line.
QString MemoText(const QPlainTextEdit* memo);

// Replaces the box's whole text in one step. When the text differs from the box's
// text the change handler runs exactly once, before this returns; an identical text
// changes nothing and runs nothing.
void SetMemoText(QPlainTextEdit* memo, const QString& crlfText);

// The box's change handler (Memo1Change); it runs through RunHandler.
void OnTextChange(QPlainTextEdit* memo, std::function<void()> handler);

}  // namespace tainor
