/*
 * Turns key, mouse and input-method events into caret moves, selections and edits of the box,
 * working on its anchor_ and caret_; the selection is the range between the two, in either order.
 * A key goes through keyPress to handleStandardKey, is inserted if isTypedText accepts it, and is
 * otherwise ignored. A left press chooses between a possible drag (mayDrag_) and selecting
 * (selecting_), and the moves and the release that follow act on that choice. A double-click
 * leaves the word's bounds for the moves after it and a running clock by which the next press
 * knows a third click.
 */
#include "textboxinput.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <algorithm>

#include "textbox/textbox.h"
#include "textboxclipboard.h"
#include "textboxrenderer.h"

namespace tainor {

namespace {

// After the right-to-left swap in handleStandardKey, left means towards the start of the text and
// right towards its end, whatever the arrow on the key.
enum Move {
  kLeft,
  kRight,
  kWordLeft,
  kWordRight,
  kUp,
  kDown,
  kPageUp,
  kPageDown,
  kHome,
  kEnd,
  kTop,
  kBottom
};

struct KeyMove {
  QKeySequence::StandardKey key;
  Move move;
  bool select;
};

// handleStandardKey acts on the first entry that matches, and isOwnShortcut claims the same keys
// from the window, so a key added here gets both.
constexpr KeyMove kMoves[] = {
    {QKeySequence::MoveToPreviousChar, kLeft, false},
    {QKeySequence::MoveToNextChar, kRight, false},
    {QKeySequence::MoveToPreviousWord, kWordLeft, false},
    {QKeySequence::MoveToNextWord, kWordRight, false},
    {QKeySequence::MoveToPreviousLine, kUp, false},
    {QKeySequence::MoveToNextLine, kDown, false},
    {QKeySequence::MoveToPreviousPage, kPageUp, false},
    {QKeySequence::MoveToNextPage, kPageDown, false},
    {QKeySequence::MoveToStartOfLine, kHome, false},
    {QKeySequence::MoveToEndOfLine, kEnd, false},
    {QKeySequence::MoveToStartOfDocument, kTop, false},
    {QKeySequence::MoveToEndOfDocument, kBottom, false},
    {QKeySequence::SelectPreviousChar, kLeft, true},
    {QKeySequence::SelectNextChar, kRight, true},
    {QKeySequence::SelectPreviousWord, kWordLeft, true},
    {QKeySequence::SelectNextWord, kWordRight, true},
    {QKeySequence::SelectPreviousLine, kUp, true},
    {QKeySequence::SelectNextLine, kDown, true},
    {QKeySequence::SelectPreviousPage, kPageUp, true},
    {QKeySequence::SelectNextPage, kPageDown, true},
    {QKeySequence::SelectStartOfLine, kHome, true},
    {QKeySequence::SelectEndOfLine, kEnd, true},
    {QKeySequence::SelectStartOfDocument, kTop, true},
    {QKeySequence::SelectEndOfDocument, kBottom, true},
};

// This table only claims keys for isOwnShortcut; what they do is in the chain of tests in
// handleStandardKey. A new key needs a place in both.
constexpr QKeySequence::StandardKey kEditKeys[] = {
    QKeySequence::Copy,
    QKeySequence::Cut,
    QKeySequence::Paste,
    QKeySequence::Undo,
    QKeySequence::Redo,
    QKeySequence::SelectAll,
    QKeySequence::Delete,
    QKeySequence::Backspace,
    QKeySequence::DeleteStartOfWord,
    QKeySequence::DeleteEndOfWord,
    QKeySequence::InsertParagraphSeparator,
    QKeySequence::InsertLineSeparator,
};

}  // namespace

// Returns false for a timer that isn't this one, so the caller can go on to look for its owner.
bool TextBoxInput::autoScrollTick(int timerId) {
  if (timerId != autoScrollTimer_.timerId()) return false;
  // Dragging past the top or the bottom: one line a tick, the selection follows.
  QScrollBar* bar = box_.verticalScrollBar();
  // The scroll bar keeps the value within its range, so at the first or last line the ticks go on
  // without scrolling.
  bar->setValue(bar->value() + autoScroll_);
  bool atEnd = false;
  // The pointer may be resting while the text moves beneath it, so its last position is looked up
  // again on each tick.
  const qsizetype at = box_.hit(lastMouse_, &atEnd, false);
  box_.moveCaret(at, true, atEnd);
  return true;
}

bool TextBoxInput::isTypedText(const QKeyEvent* event) const {
  const QString text = event->text();
  if (text.isEmpty()) return false;
  const Qt::KeyboardModifiers mods = event->modifiers();
  // Ctrl alone makes a command, but Ctrl with Alt may be AltGr, which types characters such as "@"
  // on many layouts.
  if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) return false;
  // Control characters (a real Ctrl+V carries "\x16", Delete "\x7f") type nothing.
  for (const QChar c : text) {
    // A character outside the basic plane comes as two surrogates, which have a category of their
    // own, so an emoji passes.
    if (c.category() == QChar::Other_Control) return false;
  }
  return true;
}

// True means the key is used up, even if nothing changed, as with Delete in a read-only box. False
// sends keyPress on to try the key as typed text.
bool TextBoxInput::handleStandardKey(QKeyEvent* event) {
  for (const KeyMove& key : kMoves) {
    if (!event->matches(key.key)) continue;
    // A single line leaves Up, Down and the page keys to the window, as a line edit does.
    if (box_.isSingleLine() &&
        (key.move == kUp || key.move == kDown || key.move == kPageUp || key.move == kPageDown)) {
      // Back in keyPress such a key types nothing either, so its event ends up ignored and reaches
      // the parent.
      return false;
    }
    const bool select = key.select;
    const qsizetype from = std::min(box_.anchor_, box_.caret_);
    const qsizetype to = std::max(box_.anchor_, box_.caret_);
    Move move = key.move;
    // In a right-to-left line the arrows go the other way through the text, as in Qt.
    if (box_.layout_.isRightToLeft(box_.caretLine())) {
      if (move == kLeft || move == kRight) move = move == kLeft ? kRight : kLeft;
      if (move == kWordLeft || move == kWordRight)
        move = move == kWordLeft ? kWordRight : kWordLeft;
    }
    switch (move) {
      // With 3 to 7 selected, this case without Shift puts the caret at 3 and the next one at 7,
      // whichever end the caret was on. With Shift both go on from the caret.
      case kLeft:
        // Without Shift an arrow first drops the selection at its end, as Qt's boxes do.
        box_.moveCaret(!select && from != to ? from : box_.previousCharacter(box_.caret_), select);
        break;
      case kRight:
        box_.moveCaret(!select && from != to ? to : box_.nextCharacter(box_.caret_), select);
        break;
      case kWordLeft:
        box_.moveCaret(box_.document_.previousWord(box_.caret_), select);
        break;
      case kWordRight:
        box_.moveCaret(box_.document_.nextWord(box_.caret_), select);
        break;
      case kUp:
        box_.moveVertically(-1, select);
        break;
      case kDown:
        box_.moveVertically(1, select);
        break;
      case kPageUp:
      case kPageDown: {
        // The view scrolls by as many lines as the caret moves, so that the caret can keep its row
        // on the screen: with 20 visible lines Page Up gives -20 to both.
        const int page = box_.visibleLines();
        const int sign = move == kPageUp ? -1 : 1;
        QScrollBar* bar = box_.verticalScrollBar();
        bar->setValue(bar->value() + sign * page);
        box_.moveVertically(sign * page, select);
        break;
      }
      case kHome:
        box_.home(select);
        break;
      case kEnd:
        box_.end(select);
        break;
      case kTop:
        box_.moveCaret(0, select);
        break;
      case kBottom:
        box_.moveCaret(box_.text().size(), select);
        break;
    }
    return true;
  }
  if (event->matches(QKeySequence::Copy)) {
    box_.copy();
  } else if (event->matches(QKeySequence::Cut)) {
    box_.cut();
  } else if (event->matches(QKeySequence::Paste)) {
    box_.paste();
  } else if (event->matches(QKeySequence::Undo)) {
    box_.undo();
  } else if (event->matches(QKeySequence::Redo) ||
             event->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y)) {
    // Ctrl+Y redoes even where the platform's own key for it is another, such as Ctrl+Shift+Z.
    box_.redo();
  } else if (event->matches(QKeySequence::SelectAll)) {
    box_.selectAll();
  } else if (event->matches(QKeySequence::Delete) || event->matches(QKeySequence::Backspace) ||
             event->matches(QKeySequence::DeleteStartOfWord) ||
             event->matches(QKeySequence::DeleteEndOfWord)) {
    // The key still counts as used, so it doesn't wander on to the parent of a read-only box.
    if (box_.readOnly_) return true;
    // A selection goes first, whichever of the four keys was pressed; only without one does the
    // key decide how far to delete.
    if (box_.hasSelectedText()) {
      box_.deleteSelection();
    } else if (event->matches(QKeySequence::Delete)) {
      // The length comes from nextCharacter rather than being 1, as one character can take several
      // UTF-16 units.
      box_.edit(box_.caret_, box_.nextCharacter(box_.caret_) - box_.caret_, QString(),
                TextDocument::Edit::Deleting);
    } else if (event->matches(QKeySequence::Backspace)) {
      const qsizetype from = box_.previousCharacter(box_.caret_);
      box_.edit(from, box_.caret_ - from, QString(), TextDocument::Edit::Deleting);
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
      const qsizetype from = box_.document_.previousWord(box_.caret_);
      box_.edit(from, box_.caret_ - from, QString(), TextDocument::Edit::Other);
    } else {
      box_.edit(box_.caret_, box_.document_.nextWord(box_.caret_) - box_.caret_, QString(),
                TextDocument::Edit::Other);
    }
  } else if (event->matches(QKeySequence::InsertParagraphSeparator) ||
             event->matches(QKeySequence::InsertLineSeparator)) {
    if (box_.isSingleLine()) return false;  // Return belongs to the window
    // A read-only box with several lines still uses up Return, without inserting anything.
    if (!box_.readOnly_) box_.insertTyped(QStringLiteral("\r\n"), TextDocument::Edit::Other);
  } else {
    return false;
  }
  return true;
}

// Has to cover the keys keyPress acts on, or a window shortcut on the same key would win. It goes
// by the key alone, not by whether the box is read-only or a single line.
bool TextBoxInput::isOwnShortcut(const QKeyEvent* key) const {
  // Backspace and Ctrl+Y are named here because keyPress and handleStandardKey also test them
  // directly, apart from the platform's key tables.
  bool ours = isTypedText(key) || key->key() == Qt::Key_Backspace ||
              key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
  for (const KeyMove& move : kMoves) ours = ours || key->matches(move.key);
  for (const auto standard : kEditKeys) ours = ours || key->matches(standard);
  return ours;
}

// The standard keys come before typed text. Return in a single line passes both: handleStandardKey
// declines it, and its text is a control character, so it is ignored and left to the window.
void TextBoxInput::keyPress(QKeyEvent* event) {
  // Backspace (with Shift too, as in Qt's boxes); not every platform's key table has it.
  if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier)) {
    if (!box_.readOnly_) {
      if (box_.hasSelectedText()) {
        box_.deleteSelection();
      } else {
        const qsizetype from = box_.previousCharacter(box_.caret_);
        box_.edit(from, box_.caret_ - from, QString(), TextDocument::Edit::Deleting);
      }
    }
    // Accepted in a read-only box too, where Backspace does nothing.
    event->accept();
    return;
  }
  if (handleStandardKey(event)) {
    event->accept();
    return;
  }
  if (isTypedText(event) && !box_.readOnly_) {
    box_.insertTyped(event->text(), TextDocument::Edit::Typed);
    event->accept();
    return;
  }
  // Qt offers an ignored key to the parent widget; letters typed into a read-only box end here as
  // well.
  event->ignore();
}

// A click while an input method composes takes the composition as typed first.
void TextBoxInput::commitPreedit() {
  if (box_.preedit_.isEmpty()) return;
  QGuiApplication::inputMethod()->commit();
  // The input method may have answered commit() at once through inputMethod, which inserted the
  // text and emptied preedit_. Going on would insert it twice.
  if (box_.preedit_.isEmpty()) return;
  const QString composed = box_.preedit_;
  // The composition is taken out of the box before reset(), which may send events back, and before
  // the text goes in as an ordinary edit.
  box_.preedit_.clear();
  box_.preeditAttributes_.clear();
  QGuiApplication::inputMethod()->reset();
  box_.insertTyped(composed, TextDocument::Edit::Typed);
}

void TextBoxInput::mousePress(QMouseEvent* event) {
  // Must come before any hit: the committed text shifts offsets, so one looked up earlier could be
  // stale.
  commitPreedit();
  const QPoint point = event->position().toPoint();
  // pasteSelection doesn't test readOnly_ itself, so the test belongs here. The caret moves to the
  // click first because the paste goes in at the caret.
  if (event->button() == Qt::MiddleButton && !box_.readOnly_ &&
      QGuiApplication::clipboard()->supportsSelection()) {
    bool atEnd = false;
    box_.moveCaret(box_.hit(point, &atEnd, true), false, atEnd);
    box_.clipboard_->pasteSelection();
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  bool atEnd = false;
  const qsizetype at = box_.hit(point, &atEnd, true);
  box_.goalX_ = -1;
  // lastMouse_ serves the scrolling ticks, pressPoint_ the drag distance measured in mouseMove.
  lastMouse_ = point;
  pressPoint_ = point;
  // A third click soon after a double-click selects the paragraph with its line break.
  if (sinceDoubleClick_.isValid() &&
      sinceDoubleClick_.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
      (point - doubleClickPoint_).manhattanLength() < QApplication::startDragDistance()) {
    // The clock is used up, so a fourth click counts as a first one again.
    sinceDoubleClick_.invalidate();
    const qsizetype start = box_.isSingleLine() ? 0 : box_.document_.paragraphStart(at);
    const qsizetype end =
        box_.isSingleLine() ? box_.text().size() : box_.document_.nextParagraph(at);
    // The anchor is set before moveCaret, which then extends the selection from it to the end.
    box_.anchor_ = start;
    box_.moveCaret(end, true);
    // Offered here because selecting_ is cleared next, and the release then offers nothing.
    box_.clipboard_->offerPrimary();
    selecting_ = false;
    return;
  }
  const qsizetype from = std::min(box_.anchor_, box_.caret_);
  const qsizetype to = std::max(box_.anchor_, box_.caret_);
  // Both ends count as inside: with 3 to 7 selected, a press that hits 3 or 7 leaves the selection
  // alone for now. Shift skips this and extends the selection instead.
  if (from != to && at >= from && at <= to && !(event->modifiers() & Qt::ShiftModifier)) {
    mayDrag_ = true;  // a drag of the selection, or a click once released
    return;
  }
  selecting_ = true;
  wordSelecting_ = false;
  box_.moveCaret(at, event->modifiers() & Qt::ShiftModifier, atEnd);
}

void TextBoxInput::mouseMove(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (mayDrag_ && (event->buttons() & Qt::LeftButton)) {
    // A small tremble of the hand still counts as a click. The distance adds both directions: 3
    // across and 4 down make 7.
    if ((point - pressPoint_).manhattanLength() < QApplication::startDragDistance()) return;
    // Cleared before startDrag, which returns only when the drag is over, so that no later move or
    // release acts on the same press again.
    mayDrag_ = false;
    box_.clipboard_->startDrag();
    return;
  }
  if (!selecting_ || !(event->buttons() & Qt::LeftButton)) return;
  lastMouse_ = point;
  const int y = lastMouse_.y();
  // In a view 200 pixels high, y = -1 scrolls up, 0 to 199 not at all, and 200 down.
  autoScroll_ = box_.isSingleLine() ? 0 : y < 0 ? -1 : (y >= box_.viewport()->height() ? 1 : 0);
  if (autoScroll_ != 0) {
    // A running timer isn't restarted, since a pointer that kept moving would put off the next
    // tick again and again.
    if (!autoScrollTimer_.isActive()) autoScrollTimer_.start(50, &box_);
  } else {
    autoScrollTimer_.stop();
  }
  bool atEnd = false;
  qsizetype at = box_.hit(lastMouse_, &atEnd, false);
  // With the word at 10 to 15, a pointer at 7 selects 15 back to 7, one at 12 still selects 10 to
  // 15, and one at 20 selects 10 to 20.
  if (wordSelecting_) {
    // After a double-click the word stays selected whichever way the pointer goes.
    box_.anchor_ = at < wordAnchorStart_ ? wordAnchorEnd_ : wordAnchorStart_;
    if (at >= wordAnchorStart_) at = std::max(at, wordAnchorEnd_);
  }
  box_.moveCaret(at, true, atEnd);
}

void TextBoxInput::mouseRelease(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The press on the selection never became a drag, so it was a click: the caret goes there and
  // the selection is dropped.
  if (mayDrag_) {
    mayDrag_ = false;
    bool atEnd = false;
    box_.moveCaret(box_.hit(event->position().toPoint(), &atEnd, true), false, atEnd);
  }
  const bool wasSelecting = selecting_;
  selecting_ = false;
  // Without this the ticks would go on extending the selection after a release outside the view.
  autoScrollTimer_.stop();
  if (wasSelecting) box_.clipboard_->offerPrimary();
}

void TextBoxInput::mouseDoubleClick(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The press before may have landed on a selection; a flag left set would make the next release
  // collapse the word.
  mayDrag_ = false;
  bool atEnd = false;
  const QPoint point = event->position().toPoint();
  const qsizetype at = box_.hit(point, &atEnd, true);
  const auto [from, to] = box_.document_.wordAt(at);
  // The ends are set directly rather than through moveCaret, so the repaint and the report of the
  // old ends have to be done here.
  const qsizetype oldAnchor = box_.anchor_;
  const qsizetype oldCaret = box_.caret_;
  box_.anchor_ = from;
  box_.caret_ = to;
  box_.caretAtLineEnd_ = false;
  box_.viewport()->update();
  box_.selectionChanged(oldAnchor, oldCaret);
  wordSelecting_ = true;
  selecting_ = true;
  wordAnchorStart_ = from;
  wordAnchorEnd_ = to;
  // Qt reports a third click as an ordinary press, so mousePress tells it by this clock and the
  // point.
  sinceDoubleClick_.start();
  doubleClickPoint_ = point;
}

void TextBoxInput::inputMethod(QInputMethodEvent* event) {
  if (box_.readOnly_) {
    event->ignore();
    return;
  }
  // One event can both commit text and start a new composition, so the commit is applied first. A
  // composition alone leaves the document untouched and lives in preedit_.
  if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
    qsizetype from = std::min(box_.anchor_, box_.caret_);
    qsizetype to = std::max(box_.anchor_, box_.caret_);
    TextDocument::Edit kind =
        from == to ? TextDocument::Edit::Typed : TextDocument::Edit::Replacing;
    // The replacement counts from the caret and takes the place of the selection: with the caret
    // at 10, a start of -3 and a length of 3 replace 7 to 10. Both ends are kept within the text.
    if (event->replacementLength() > 0 || event->replacementStart() != 0) {
      from = std::clamp<qsizetype>(box_.caret_ + event->replacementStart(), 0, box_.text().size());
      to = std::clamp<qsizetype>(from + event->replacementLength(), from, box_.text().size());
      kind = TextDocument::Edit::Replacing;
    }
    box_.edit(from, to - from, event->commitString(), kind);
  }
  box_.preedit_ = event->preeditString();
  // The cursor stands at the composition's end unless a Cursor attribute below puts it elsewhere.
  box_.preeditCursor_ = static_cast<int>(box_.preedit_.size());
  box_.preeditAttributes_ = event->attributes();
  for (const QInputMethodEvent::Attribute& a : event->attributes()) {
    if (a.type == QInputMethodEvent::Cursor) box_.preeditCursor_ = a.start;
  }
  box_.viewport()->update();
  event->accept();
}

QVariant TextBoxInput::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled:
      return !box_.readOnly_;
    case Qt::ImCursorRectangle:
      // caretRect is in the viewport's coordinates, while the query is answered in the box's own,
      // hence the shift.
      return QRect(box_.renderer_->caretRect().translated(box_.viewport()->pos()));
    case Qt::ImFont:
      return box_.font();
    case Qt::ImHints:
      return static_cast<int>(box_.isSingleLine() ? Qt::ImhNone : Qt::ImhMultiLine);
    case Qt::ImSurroundingText:
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition: {
      // The visual line around the caret, not the whole text.
      const qsizetype line = box_.caretLine();
      const qsizetype start = box_.layout_.lineStart(line);
      const qsizetype end = box_.layout_.contentEnd(line);
      if (query == Qt::ImSurroundingText) return box_.text().mid(start, end - start);
      const qsizetype at = query == Qt::ImCursorPosition ? box_.caret_ : box_.anchor_;
      // Positions count from the start of the surrounding text above: in a line from 100 to 140 a
      // caret at 112 gives 12, and an anchor at 50, on an earlier line, gives 0.
      return static_cast<int>(std::clamp<qsizetype>(at - start, 0, end - start));
    }
    case Qt::ImCurrentSelection:
      return box_.selectedText();
    case Qt::ImMaximumTextLength:
      // An invalid value reports no limit.
      return QVariant();
    default:
      return box_.QAbstractScrollArea::inputMethodQuery(query);
  }
}

}  // namespace tainor
