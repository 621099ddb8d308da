#include "textbox/textbox.h"

#include "textbox/clipboard.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextCharFormat>
#include <algorithm>
#include <cmath>

#include "selectionmime.h"
#include "textboxaccessible.h"

namespace tainor {

namespace {

// Room between the frame and the text, as Qt's text boxes leave it (a line edit less).
constexpr int kMargin = 4;
constexpr int kLineEditMargin = 2;
// Characters laid out in one slice of idle time: a few milliseconds.
constexpr qsizetype kSlice = 1024 * 1024;

QString MenuText(const char* source, QKeySequence::StandardKey key) {
  QString text = QCoreApplication::translate("QWidgetTextControl", source);
  const QString shortcut = QKeySequence(key).toString(QKeySequence::NativeText);
  if (!shortcut.isEmpty()) text += u'\t' + shortcut;
  return text;
}

// What other programs get: LF line ends, as the desktop's programs write them.
QString ForOtherPrograms(const QString& text) { return TextDocument::WithLf(text); }

}  // namespace

TextBox::TextBox(QWidget* parent) : QAbstractScrollArea(parent) {
  InstallTextBoxAccessibility();
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  // Drops come through the viewport, as every event of a scroll area's contents.
  viewport()->setAcceptDrops(true);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  layout_.setFont(font());
  layout_.setWidth(wrapWidth());
  updateScrollBar();
}

TextBox::~TextBox() {
  // The selection handed out stays what it was after the box is gone.
  if (auto* primary = qobject_cast<SelectionMimeData*>(primary_.data())) primary->keep();
}

// ---- layout ----------------------------------------------------------------------------

double TextBox::wrapWidth() const {
  // One pixel for the caret at the end of a full line.
  return std::max(1, viewport()->width() - 2 * kMargin - 1);
}

int TextBox::visibleLines() const {
  if (isSingleLine()) return 1;
  return std::max(1, (viewport()->height() - 2 * kMargin) / lineHeight());
}

qsizetype TextBox::caretLine() const {
  qsizetype line = layout_.lineOf(caret_);
  if (caretAtLineEnd_ && line > 0 && caret_ == layout_.lineStart(line) && layout_.softStart(line)) {
    --line;
  }
  return line;
}

// A new width or font: the line at the top of the view stays there, the rest follows
// in slices.
void TextBox::relayoutKeepingTop(const std::function<void()>& change) {
  const qsizetype topPosition = layout_.lineStart(top_);
  change();
  const qsizetype top = layout_.lineOf(topPosition);
  updateScrollBar();  // (which takes the top from the scroll bar)
  QScrollBar* bar = verticalScrollBar();
  const QSignalBlocker quiet(bar);
  if (top > bar->maximum()) bar->setMaximum(static_cast<int>(std::min<qsizetype>(top, INT_MAX)));
  bar->setValue(static_cast<int>(std::min<qsizetype>(top, INT_MAX)));
  top_ = top;
  layoutInSlices();
  viewport()->update();
}

void TextBox::layoutInSlices() {
  if (!layout_.isComplete() && !sliceTimer_.isActive()) sliceTimer_.start(0, this);
}

QPointF TextBox::lineOrigin(qsizetype line) const {
  if (isSingleLine()) {
    return QPointF(kLineEditMargin - scrollX_, (viewport()->height() - lineHeight()) / 2);
  }
  return QPointF(kMargin, kMargin + static_cast<double>(line - top_) * lineHeight());
}

qsizetype TextBox::hit(QPoint point, bool* atEnd, bool clampToView) const {
  if (isSingleLine()) {
    const double x = point.x() - lineOrigin(0).x();
    *atEnd = false;
    return layout_.positionAt(layout_.lineAtX(x), x);
  }
  int row = (point.y() - kMargin) >= 0 ? (point.y() - kMargin) / lineHeight() : -1;
  // A click in the margin above the first line is on that line, not above the view.
  if (clampToView) row = std::clamp(row, 0, visibleLines());
  qsizetype line = std::max<qsizetype>(0, top_ + row);
  layout_.lineStart(line);
  line = std::min(line, layout_.knownLineCount() - 1);
  const qsizetype at = layout_.positionAt(line, point.x() - kMargin);
  *atEnd = at == layout_.lineEnd(line) && line + 1 < layout_.knownLineCount() &&
           layout_.softStart(line + 1);
  return at;
}

QRect TextBox::characterRectangle(qsizetype position) const {
  if (position < 0 || position >= text().size()) return QRect();
  const qsizetype line = layout_.lineOf(position);
  if (!isSingleLine() && (line < top_ || line >= top_ + visibleLines() + 1)) return QRect();
  const double a = layout_.xOf(line, position);
  const double b = layout_.xOf(line, nextCharacter(position));
  const double left = std::min(a, b);
  const double right = a == b ? a + layout_.blankWidth() : std::max(a, b);
  const QPointF origin = lineOrigin(line);
  const int y = static_cast<int>(origin.y());
  const int x = static_cast<int>(std::floor(origin.x() + left));
  if (isSingleLine() && (x + right - left < 0 || x > viewport()->width())) return QRect();
  return QRect(x, y, std::max(1, static_cast<int>(std::ceil(right - left))), lineHeight());
}

qsizetype TextBox::positionAtPoint(QPoint viewportPoint) const {
  bool atEnd = false;
  return hit(viewportPoint, &atEnd, false);
}

// ---- text, caret and selection ---------------------------------------------------------

void TextBox::setText(const QString& text) {
  if (text == document_.text()) return;
  keepSelectionForPrimary();
  const QString removed = QAccessible::isActive() ? document_.text() : QString();
  document_.setText(text);
  caret_ = anchor_ = 0;
  caretAtLineEnd_ = false;
  goalX_ = -1;
  top_ = 0;
  scrollX_ = 0;
  {
    const QSignalBlocker quiet(verticalScrollBar());
    verticalScrollBar()->setValue(0);
  }
  updateScrollBar();
  layoutInSlices();
  viewport()->update();
  AccessibleTextChanged(this, 0, removed, text);
  AccessibleCaretMoved(this, 0);
  emit textChanged();
}

void TextBox::setSingleLine(bool singleLine) {
  if (singleLine == isSingleLine()) return;
  layout_.setSingleLine(singleLine);
  setVerticalScrollBarPolicy(singleLine ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
  top_ = 0;
  scrollX_ = 0;
  updateScrollBar();
  updateGeometry();
  viewport()->update();
}

void TextBox::setReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
  viewport()->setCursor(Qt::IBeamCursor);
  restartBlink();
  viewport()->update();
}

QString TextBox::selectedText() const {
  const qsizetype from = std::min(anchor_, caret_);
  return text().mid(from, std::max(anchor_, caret_) - from);
}

void TextBox::setCursorPosition(qsizetype position) { setSelection(position, position); }

void TextBox::setSelection(qsizetype anchor, qsizetype position) {
  const qsizetype oldAnchor = anchor_;
  const qsizetype oldCaret = caret_;
  anchor_ = document_.snap(anchor);
  caret_ = document_.snap(position);
  caretAtLineEnd_ = false;
  goalX_ = -1;
  scrollToCaret();
  restartBlink();
  viewport()->update();
  selectionChanged(oldAnchor, oldCaret);
}

void TextBox::moveCaret(qsizetype position, bool select, bool atLineEnd) {
  const qsizetype oldAnchor = anchor_;
  const qsizetype oldCaret = caret_;
  caret_ = document_.snap(position);
  if (!select) anchor_ = caret_;
  caretAtLineEnd_ = atLineEnd;
  scrollToCaret();
  restartBlink();
  viewport()->update();
  selectionChanged(oldAnchor, oldCaret);
}

// Every change of the caret or the selection ends here: a screen reader hears it, and a
// selection becomes the PRIMARY selection, as in Qt's own boxes.
void TextBox::selectionChanged(qsizetype oldAnchor, qsizetype oldCaret) {
  if (caret_ != oldCaret) AccessibleCaretMoved(this, caret_);
  const bool had = oldAnchor != oldCaret;
  const qsizetype from = std::min(anchor_, caret_);
  const qsizetype to = std::max(anchor_, caret_);
  if (had || from != to) {
    if (std::min(oldAnchor, oldCaret) != from || std::max(oldAnchor, oldCaret) != to) {
      AccessibleSelectionChanged(this, from, to);
    }
  }
  if (from != to && !selecting_ && (oldAnchor != anchor_ || oldCaret != caret_)) offerPrimary();
}

void TextBox::offerPrimary() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!hasSelectedText() || !clipboard->supportsSelection()) return;
  keepSelectionForPrimary();
  auto* data =
      new SelectionMimeData(document_, std::min(anchor_, caret_), std::max(anchor_, caret_));
  primary_ = data;
  clipboard->setMimeData(data, QClipboard::Selection);
}

// Before the text changes, the selection handed to PRIMARY takes its text.
void TextBox::keepSelectionForPrimary() {
  if (auto* primary = qobject_cast<SelectionMimeData*>(primary_.data())) primary->keep();
  primary_ = nullptr;
}

void TextBox::moveVertically(qsizetype lines, bool select) {
  const qsizetype from = caretLine();
  if (goalX_ < 0) goalX_ = layout_.xOf(from, caret_);
  const double goal = goalX_;
  layout_.lineStart(from + lines);
  const qsizetype last = layout_.knownLineCount() - 1;
  const qsizetype to = std::clamp<qsizetype>(from + lines, 0, last);
  // Past the first or the last line the caret stays, as in Qt's box.
  if (to == from) return;
  const qsizetype position = layout_.positionAt(to, goal);
  const bool atEnd = position == layout_.lineEnd(to) && to + 1 <= last && layout_.softStart(to + 1);
  moveCaret(position, select, atEnd);
  goalX_ = goal;
}

void TextBox::selectAll() {
  const qsizetype oldAnchor = anchor_;
  const qsizetype oldCaret = caret_;
  anchor_ = 0;
  caret_ = text().size();
  caretAtLineEnd_ = false;
  scrollToCaret();
  viewport()->update();
  selectionChanged(oldAnchor, oldCaret);
}

void TextBox::home(bool select) {
  moveCaret(isSingleLine() ? 0 : layout_.lineStart(caretLine()), select);
}

void TextBox::end(bool select) {
  if (isSingleLine()) {
    moveCaret(text().size(), select);
    return;
  }
  // Before the blank a soft break follows, as in Qt: what is typed there stays on the
  // line; after a long word cut at the width, at the line's end.
  const qsizetype line = caretLine();
  const qsizetype end = layout_.contentEnd(line);
  const bool soft =
      end == layout_.lineEnd(line) && line + 1 < layout_.lineCount() && layout_.softStart(line + 1);
  if (soft && end > layout_.lineStart(line) && TextDocument::IsBlank(text()[end - 1])) {
    moveCaret(end - 1, select);
  } else {
    moveCaret(end, select, soft);
  }
}

QMimeData* TextBox::selectionMimeData() const {
  auto* data = new QMimeData;
  data->setText(ForOtherPrograms(selectedText()));
  return data;
}

void TextBox::copy() const {
  if (!hasSelectedText()) return;
  // The text for other programs is made beside the copy's bytes, off the window's thread.
  CopyText(selectedText(), &ForOtherPrograms);
}

void TextBox::cut() {
  if (readOnly_ || !hasSelectedText()) return;
  copy();
  deleteSelection();
}

void TextBox::paste() {
  if (readOnly_) return;
  const QString pasted = QGuiApplication::clipboard()->text();
  if (pasted.isEmpty()) return;
  // Lines from other programs arrive with LF: they become lines as Return makes them.
  insertTyped(TextDocument::WithCrLf(pasted), Edit::Replacing);
}

void TextBox::deleteSelection() {
  if (readOnly_ || !hasSelectedText()) return;
  const qsizetype from = std::min(anchor_, caret_);
  edit(from, std::max(anchor_, caret_) - from, QString(), Edit::Other);
}

void TextBox::replaceText(qsizetype from, qsizetype to, const QString& text) {
  from = document_.snap(from);
  to = std::max(from, document_.snap(to));
  edit(from, to - from, text, Edit::Other);
}

void TextBox::insertTyped(const QString& text, Edit kind) {
  const qsizetype from = std::min(anchor_, caret_);
  const qsizetype length = std::max(anchor_, caret_) - from;
  if (kind == Edit::Typed && length > 0) kind = Edit::Replacing;
  edit(from, length, text, kind);
}

// Every edit goes through here: one undo step, one change signal when the text differs.
void TextBox::edit(qsizetype position, qsizetype length, const QString& text, Edit kind) {
  if (readOnly_) return;
  if (QStringView(document_.text()).sliced(position, length) == text) {
    moveCaret(position + text.size(), false);
    return;
  }
  keepSelectionForPrimary();
  const QString removed =
      QAccessible::isActive() ? document_.text().mid(position, length) : QString();
  document_.replace(position, length, text, kind);
  caret_ = anchor_ = document_.snap(position + text.size());
  editDone(position, removed, text);
}

void TextBox::undo() { stepHistory(&TextDocument::undo); }

void TextBox::redo() { stepHistory(&TextDocument::redo); }

void TextBox::stepHistory(bool (TextDocument::*step)(TextDocument::Change*, qsizetype*)) {
  if (readOnly_) return;
  keepSelectionForPrimary();
  TextDocument::Change change;
  qsizetype caret = 0;
  if (!(document_.*step)(&change, &caret)) return;
  caret_ = anchor_ = document_.snap(caret);
  editDone(change.position, change.removed, change.inserted);
}

// After an edit has set the caret: the view follows it, a screen reader hears what changed,
// and the change handler runs.
void TextBox::editDone(qsizetype position, const QString& removed, const QString& inserted) {
  caretAtLineEnd_ = false;
  goalX_ = -1;
  updateScrollBar();
  scrollToCaret();
  layoutInSlices();
  restartBlink();
  viewport()->update();
  AccessibleTextChanged(this, position, removed, inserted);
  AccessibleCaretMoved(this, caret_);
  emit textChanged();
}

// ---- scrolling and painting ---------------------------------------------------------------

void TextBox::updateScrollBar() {
  const qsizetype lines = layout_.estimatedLineCount();
  const int visible = visibleLines();
  QScrollBar* bar = verticalScrollBar();
  const qsizetype maximum = std::max<qsizetype>(0, lines - visible);
  const QSignalBlocker quiet(bar);
  bar->setRange(0, static_cast<int>(std::min<qsizetype>(maximum, INT_MAX)));
  bar->setPageStep(visible);
  bar->setSingleStep(1);
  top_ = bar->value();
}

void TextBox::scrollToCaret() {
  if (isSingleLine()) {
    // Sideways, as a line edit does, so that the caret stays in view.
    const double x = layout_.xOf(caretLine(), caret_);
    const double room = std::max(1, viewport()->width() - 2 * kLineEditMargin - 1);
    if (x < scrollX_) scrollX_ = x;
    if (x > scrollX_ + room) scrollX_ = x - room;
    return;
  }
  if (!isVisible()) return;
  const qsizetype line = caretLine();
  const int visible = visibleLines();
  qsizetype top = top_;
  if (line < top) top = line;
  if (line >= top + visible) top = line - visible + 1;
  if (top != top_) {
    updateScrollBar();
    QScrollBar* bar = verticalScrollBar();
    if (top > bar->maximum()) {
      const QSignalBlocker quiet(bar);
      bar->setMaximum(static_cast<int>(std::min<qsizetype>(top, INT_MAX)));
    }
    bar->setValue(static_cast<int>(top));
    top_ = top;
  }
}

void TextBox::scrollContentsBy(int, int) {
  top_ = verticalScrollBar()->value();
  viewport()->update();
}

std::unique_ptr<QTextLayout> TextBox::preeditLayout(qsizetype line) const {
  const QTextLayout& plain = layout_.shaped(line);
  auto shaped = std::make_unique<QTextLayout>(plain.text(), plain.font());
  shaped->setTextOption(plain.textOption());
  shaped->setPreeditArea(static_cast<int>(caret_ - layout_.lineStart(line)), preedit_);
  QList<QTextLayout::FormatRange> formats;
  const int at = static_cast<int>(caret_ - layout_.lineStart(line));
  for (const QInputMethodEvent::Attribute& a : preeditAttributes_) {
    if (a.type != QInputMethodEvent::TextFormat) continue;
    const QTextCharFormat format = qvariant_cast<QTextFormat>(a.value).toCharFormat();
    if (format.isValid()) formats.append({at + a.start, a.length, format});
  }
  if (formats.isEmpty()) {
    QTextCharFormat underline;
    underline.setFontUnderline(true);
    formats.append({at, static_cast<int>(preedit_.size()), underline});
  }
  shaped->setFormats(formats);
  shaped->beginLayout();
  QTextLine l = shaped->createLine();
  l.setLineWidth(1e6);
  l.setPosition(QPointF(0, layout_.ascent() - l.ascent()));
  shaped->endLayout();
  return shaped;
}

QRect TextBox::caretRect() const {
  const qsizetype line = caretLine();
  const QPointF origin = lineOrigin(line);
  const int y = static_cast<int>(origin.y());
  double x = layout_.xOf(line, caret_);
  if (!preedit_.isEmpty()) {
    const auto shaped = preeditLayout(line);
    x = layout_.lineLeft(line) +
        shaped->lineAt(0).cursorToX(static_cast<int>(caret_ - layout_.lineStart(line)) +
                                    preeditCursor_);
  }
  const int left = static_cast<int>(std::lround(origin.x() + x));
  return QRect(std::min(left, viewport()->width() - 2), y, 1, lineHeight());
}

void TextBox::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QPalette& pal = palette();
  const QPalette::ColorGroup group = !isEnabled() ? QPalette::Disabled
                                     : hasFocus() ? QPalette::Active
                                                  : QPalette::Inactive;
  const QColor textColor = pal.color(group, QPalette::Text);
  QTextCharFormat selected;
  selected.setBackground(pal.color(group, QPalette::Highlight));
  selected.setForeground(pal.color(group, QPalette::HighlightedText));
  painter.setPen(textColor);
  const qsizetype selFrom = std::min(anchor_, caret_);
  const qsizetype selTo = std::max(anchor_, caret_);
  const int height = lineHeight();
  const QRect dirty = event->rect();
  qsizetype first = top_;
  qsizetype last = 0;
  if (isSingleLine()) {
    first = layout_.lineAtX(scrollX_);
    last = layout_.lineAtX(scrollX_ + viewport()->width()) + 1;
  } else {
    const int rows = (viewport()->height() - kMargin) / height + 1;
    layout_.lineStart(top_ + rows);
    last = std::min<qsizetype>(layout_.knownLineCount(), top_ + rows);
  }
  const qsizetype caretAt = preedit_.isEmpty() ? -1 : caretLine();
  for (qsizetype line = first; line < last; ++line) {
    const QPointF origin = lineOrigin(line);
    const int y = static_cast<int>(origin.y());
    if (y >= dirty.bottom() + 1 || y + height <= dirty.top()) continue;
    const qsizetype start = layout_.lineStart(line);
    const qsizetype end = layout_.contentEnd(line);
    const double left = origin.x() + layout_.lineLeft(line);
    QList<QTextLayout::FormatRange> selections;
    if (selFrom < end && selTo > start) {
      const qsizetype from = std::max(selFrom, start);
      selections.append({static_cast<int>(from - start),
                         static_cast<int>(std::min(selTo, end) - from), selected});
    }
    if (line == caretAt) {
      preeditLayout(line)->draw(&painter, QPointF(left, y));
    } else {
      layout_.shaped(line).draw(&painter, QPointF(left, y), selections);
    }
    // A selected line break shows as a blank's width of selection after the line.
    const qsizetype next = layout_.lineEnd(line);
    if (end < next && selFrom <= end && selTo >= next && selFrom < selTo) {
      const double width = layout_.blankWidth();
      const double x = layout_.isRightToLeft(line)
                           ? left - width
                           : left + layout_.shaped(line).lineAt(0).naturalTextWidth();
      painter.fillRect(QRectF(x, y, width, height), selected.background());
    }
  }
  if (dropCaret_ >= 0) {
    const qsizetype line = layout_.lineOf(dropCaret_);
    const QPointF origin = lineOrigin(line);
    const int y = static_cast<int>(origin.y());
    const int x = static_cast<int>(std::lround(origin.x() + layout_.xOf(line, dropCaret_)));
    painter.fillRect(QRect(x, y, 1, height), textColor);
  }
  if (hasFocus() && caretOn_ && !readOnly_) {
    const QRect at = caretRect();
    if (at.bottom() >= 0 && at.top() < viewport()->height()) painter.fillRect(at, textColor);
  }
}

void TextBox::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (!isSingleLine() && layout_.width() != wrapWidth()) {
    relayoutKeepingTop([this] { layout_.setWidth(wrapWidth()); });
  } else {
    updateScrollBar();
  }
  viewport()->update();
}

void TextBox::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    relayoutKeepingTop([this] { layout_.setFont(font()); });
  }
}

QSize TextBox::sizeHint() const {
  if (isSingleLine()) return QSize(150, lineHeight() + 2 * kLineEditMargin + 2 * frameWidth());
  return QSize(256, 192);
}

void TextBox::restartBlink() {
  caretOn_ = true;
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  if (hasFocus() && !readOnly_ && flash > 0) {
    blinkTimer_.start(flash / 2, this);
  } else {
    blinkTimer_.stop();
  }
}

void TextBox::timerEvent(QTimerEvent* event) {
  if (event->timerId() == blinkTimer_.timerId()) {
    caretOn_ = !caretOn_;
    viewport()->update(caretRect().adjusted(-1, 0, 1, 0));
    return;
  }
  if (event->timerId() == sliceTimer_.timerId()) {
    // Idle time: more of the layout, the scroll bar settling as it goes.
    if (!layout_.layoutSome(kSlice)) sliceTimer_.stop();
    updateScrollBar();
    return;
  }
  if (event->timerId() == autoScrollTimer_.timerId()) {
    // Dragging past the top or the bottom: one line a tick, the selection follows.
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + autoScroll_);
    bool atEnd = false;
    const qsizetype at = hit(lastMouse_, &atEnd, false);
    moveCaret(at, true, atEnd);
    return;
  }
  QAbstractScrollArea::timerEvent(event);
}

// ---- focus, keys, mouse, drag-and-drop, menu, input methods ------------------------------

void TextBox::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // The single line is selected whole when the keyboard brings the focus, as in a line edit.
  const Qt::FocusReason reason = event->reason();
  if (isSingleLine() && !hasSelectedText() &&
      (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
       reason == Qt::ShortcutFocusReason)) {
    selectAll();
  }
  restartBlink();
  viewport()->update();
}

void TextBox::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  // The single line lets its selection go when the focus moves on, as a line edit does (a
  // screen reader would still call it selected); a popup or another window keeps it.
  const Qt::FocusReason reason = event->reason();
  if (isSingleLine() && hasSelectedText() && reason != Qt::ActiveWindowFocusReason &&
      reason != Qt::PopupFocusReason) {
    moveCaret(caret_, false);
  }
  blinkTimer_.stop();
  viewport()->update();
}

bool TextBox::isTypedText(const QKeyEvent* event) const {
  const QString text = event->text();
  if (text.isEmpty()) return false;
  const Qt::KeyboardModifiers mods = event->modifiers();
  if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) return false;
  // Control characters (a real Ctrl+V carries "\x16", Delete "\x7f") type nothing.
  for (const QChar c : text) {
    if (c.category() == QChar::Other_Control) return false;
  }
  return true;
}

namespace {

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

bool TextBox::handleStandardKey(QKeyEvent* event) {
  for (const KeyMove& key : kMoves) {
    if (!event->matches(key.key)) continue;
    // A single line leaves Up, Down and the page keys to the window, as a line edit does.
    if (isSingleLine() &&
        (key.move == kUp || key.move == kDown || key.move == kPageUp || key.move == kPageDown)) {
      return false;
    }
    const bool select = key.select;
    const qsizetype from = std::min(anchor_, caret_);
    const qsizetype to = std::max(anchor_, caret_);
    Move move = key.move;
    // In a right-to-left line the arrows go the other way through the text, as in Qt.
    if (layout_.isRightToLeft(caretLine())) {
      if (move == kLeft || move == kRight) move = move == kLeft ? kRight : kLeft;
      if (move == kWordLeft || move == kWordRight)
        move = move == kWordLeft ? kWordRight : kWordLeft;
    }
    switch (move) {
      case kLeft:
        // Without Shift an arrow first drops the selection at its end, as Qt's boxes do.
        moveCaret(!select && from != to ? from : previousCharacter(caret_), select);
        break;
      case kRight:
        moveCaret(!select && from != to ? to : nextCharacter(caret_), select);
        break;
      case kWordLeft:
        moveCaret(document_.previousWord(caret_), select);
        break;
      case kWordRight:
        moveCaret(document_.nextWord(caret_), select);
        break;
      case kUp:
        moveVertically(-1, select);
        break;
      case kDown:
        moveVertically(1, select);
        break;
      case kPageUp:
      case kPageDown: {
        const int page = visibleLines();
        const int sign = move == kPageUp ? -1 : 1;
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(bar->value() + sign * page);
        moveVertically(sign * page, select);
        break;
      }
      case kHome:
        home(select);
        break;
      case kEnd:
        end(select);
        break;
      case kTop:
        moveCaret(0, select);
        break;
      case kBottom:
        moveCaret(text().size(), select);
        break;
    }
    return true;
  }
  if (event->matches(QKeySequence::Copy)) {
    copy();
  } else if (event->matches(QKeySequence::Cut)) {
    cut();
  } else if (event->matches(QKeySequence::Paste)) {
    paste();
  } else if (event->matches(QKeySequence::Undo)) {
    undo();
  } else if (event->matches(QKeySequence::Redo) ||
             event->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y)) {
    redo();
  } else if (event->matches(QKeySequence::SelectAll)) {
    selectAll();
  } else if (event->matches(QKeySequence::Delete) || event->matches(QKeySequence::Backspace) ||
             event->matches(QKeySequence::DeleteStartOfWord) ||
             event->matches(QKeySequence::DeleteEndOfWord)) {
    if (readOnly_) return true;
    if (hasSelectedText()) {
      deleteSelection();
    } else if (event->matches(QKeySequence::Delete)) {
      edit(caret_, nextCharacter(caret_) - caret_, QString(), Edit::Deleting);
    } else if (event->matches(QKeySequence::Backspace)) {
      const qsizetype from = previousCharacter(caret_);
      edit(from, caret_ - from, QString(), Edit::Deleting);
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
      const qsizetype from = document_.previousWord(caret_);
      edit(from, caret_ - from, QString(), Edit::Other);
    } else {
      edit(caret_, document_.nextWord(caret_) - caret_, QString(), Edit::Other);
    }
  } else if (event->matches(QKeySequence::InsertParagraphSeparator) ||
             event->matches(QKeySequence::InsertLineSeparator)) {
    if (isSingleLine()) return false;  // Return belongs to the window
    if (!readOnly_) insertTyped(QStringLiteral("\r\n"), Edit::Other);
  } else {
    return false;
  }
  return true;
}

bool TextBox::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    bool ours = isTypedText(key) || key->key() == Qt::Key_Backspace ||
                key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
    for (const KeyMove& move : kMoves) ours = ours || key->matches(move.key);
    for (const auto standard : kEditKeys) ours = ours || key->matches(standard);
    if (ours) {
      event->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

void TextBox::keyPressEvent(QKeyEvent* event) {
  // Backspace (with Shift too, as in Qt's boxes); not every platform's key table has it.
  if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier)) {
    if (!readOnly_) {
      if (hasSelectedText()) {
        deleteSelection();
      } else {
        const qsizetype from = previousCharacter(caret_);
        edit(from, caret_ - from, QString(), Edit::Deleting);
      }
    }
    event->accept();
    return;
  }
  if (handleStandardKey(event)) {
    event->accept();
    return;
  }
  if (isTypedText(event) && !readOnly_) {
    insertTyped(event->text(), Edit::Typed);
    event->accept();
    return;
  }
  event->ignore();
}

// A click while an input method composes takes the composition as typed first.
void TextBox::commitPreedit() {
  if (preedit_.isEmpty()) return;
  QGuiApplication::inputMethod()->commit();
  if (preedit_.isEmpty()) return;
  const QString composed = preedit_;
  preedit_.clear();
  preeditAttributes_.clear();
  QGuiApplication::inputMethod()->reset();
  insertTyped(composed, Edit::Typed);
}

void TextBox::mousePressEvent(QMouseEvent* event) {
  commitPreedit();
  const QPoint point = event->position().toPoint();
  if (event->button() == Qt::MiddleButton && !readOnly_ &&
      QGuiApplication::clipboard()->supportsSelection()) {
    bool atEnd = false;
    moveCaret(hit(point, &atEnd, true), false, atEnd);
    const QString pasted = QGuiApplication::clipboard()->text(QClipboard::Selection);
    if (!pasted.isEmpty()) insertTyped(TextDocument::WithCrLf(pasted), Edit::Replacing);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  bool atEnd = false;
  const qsizetype at = hit(point, &atEnd, true);
  goalX_ = -1;
  lastMouse_ = point;
  pressPoint_ = point;
  // A third click soon after a double-click selects the paragraph with its line break.
  if (sinceDoubleClick_.isValid() &&
      sinceDoubleClick_.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
      (point - doubleClickPoint_).manhattanLength() < QApplication::startDragDistance()) {
    sinceDoubleClick_.invalidate();
    const qsizetype start = isSingleLine() ? 0 : document_.paragraphStart(at);
    const qsizetype end = isSingleLine() ? text().size() : document_.nextParagraph(at);
    anchor_ = start;
    moveCaret(end, true);
    offerPrimary();
    selecting_ = false;
    return;
  }
  const qsizetype from = std::min(anchor_, caret_);
  const qsizetype to = std::max(anchor_, caret_);
  if (from != to && at >= from && at <= to && !(event->modifiers() & Qt::ShiftModifier)) {
    mayDrag_ = true;  // a drag of the selection, or a click once released
    return;
  }
  selecting_ = true;
  wordSelecting_ = false;
  moveCaret(at, event->modifiers() & Qt::ShiftModifier, atEnd);
}

void TextBox::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (mayDrag_ && (event->buttons() & Qt::LeftButton)) {
    if ((point - pressPoint_).manhattanLength() < QApplication::startDragDistance()) return;
    mayDrag_ = false;
    movedByDrop_ = false;
    const qsizetype from = std::min(anchor_, caret_);
    const qsizetype to = std::max(anchor_, caret_);
    const quint64 revision = document_.revision();
    auto* drag = new QDrag(this);
    drag->setMimeData(selectionMimeData());
    const Qt::DropAction done =
        drag->exec(readOnly_ ? Qt::CopyAction : Qt::CopyAction | Qt::MoveAction,
                   readOnly_ ? Qt::CopyAction : Qt::MoveAction);
    // Moved into another program: the text leaves this box.
    if (done == Qt::MoveAction && !movedByDrop_ && !readOnly_ && document_.revision() == revision) {
      edit(from, to - from, QString(), Edit::Other);
    }
    return;
  }
  if (!selecting_ || !(event->buttons() & Qt::LeftButton)) return;
  lastMouse_ = point;
  const int y = lastMouse_.y();
  autoScroll_ = isSingleLine() ? 0 : y < 0 ? -1 : (y >= viewport()->height() ? 1 : 0);
  if (autoScroll_ != 0) {
    if (!autoScrollTimer_.isActive()) autoScrollTimer_.start(50, this);
  } else {
    autoScrollTimer_.stop();
  }
  bool atEnd = false;
  qsizetype at = hit(lastMouse_, &atEnd, false);
  if (wordSelecting_) {
    // After a double-click the word stays selected whichever way the pointer goes.
    anchor_ = at < wordAnchorStart_ ? wordAnchorEnd_ : wordAnchorStart_;
    if (at >= wordAnchorStart_) at = std::max(at, wordAnchorEnd_);
  }
  moveCaret(at, true, atEnd);
}

void TextBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (mayDrag_) {
    mayDrag_ = false;
    bool atEnd = false;
    moveCaret(hit(event->position().toPoint(), &atEnd, true), false, atEnd);
  }
  const bool wasSelecting = selecting_;
  selecting_ = false;
  autoScrollTimer_.stop();
  if (wasSelecting) offerPrimary();
}

void TextBox::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  mayDrag_ = false;
  bool atEnd = false;
  const QPoint point = event->position().toPoint();
  const qsizetype at = hit(point, &atEnd, true);
  const auto [from, to] = document_.wordAt(at);
  const qsizetype oldAnchor = anchor_;
  const qsizetype oldCaret = caret_;
  anchor_ = from;
  caret_ = to;
  caretAtLineEnd_ = false;
  viewport()->update();
  selectionChanged(oldAnchor, oldCaret);
  wordSelecting_ = true;
  selecting_ = true;
  wordAnchorStart_ = from;
  wordAnchorEnd_ = to;
  sinceDoubleClick_.start();
  doubleClickPoint_ = point;
}

void TextBox::dragEnterEvent(QDragEnterEvent* event) {
  if (readOnly_ || !event->mimeData()->hasText()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
}

void TextBox::dragMoveEvent(QDragMoveEvent* event) {
  if (readOnly_ || !event->mimeData()->hasText()) {
    event->ignore();
    return;
  }
  bool atEnd = false;
  dropCaret_ = hit(event->position().toPoint(), &atEnd, true);
  const qsizetype from = std::min(anchor_, caret_);
  const qsizetype to = std::max(anchor_, caret_);
  // Not into the selection being dragged.
  if (event->source() == this && dropCaret_ > from && dropCaret_ < to) {
    event->ignore();
  } else {
    event->acceptProposedAction();
  }
  viewport()->update();
}

void TextBox::dragLeaveEvent(QDragLeaveEvent*) {
  dropCaret_ = -1;
  viewport()->update();
}

void TextBox::dropEvent(QDropEvent* event) {
  const qsizetype at = dropCaret_ >= 0 ? dropCaret_ : caret_;
  dropCaret_ = -1;
  viewport()->update();
  if (readOnly_ || !event->mimeData()->hasText()) return;
  const QString dropped = TextDocument::WithCrLf(event->mimeData()->text());
  const qsizetype from = std::min(anchor_, caret_);
  const qsizetype to = std::max(anchor_, caret_);
  if (event->source() == this && event->dropAction() == Qt::MoveAction && from != to) {
    // Moved inside the box: one step that takes the text out and puts it in at the drop.
    if (at >= from && at <= to) return;
    const QString moved = text().mid(from, to - from);
    movedByDrop_ = true;
    event->acceptProposedAction();
    if (at < from) {
      edit(at, to - at, moved + text().mid(at, from - at), Edit::Other);
      anchor_ = at;
      caret_ = at + moved.size();
    } else {
      edit(from, at - from, text().mid(to, at - to) + moved, Edit::Other);
      anchor_ = at - moved.size();
      caret_ = at;
    }
    viewport()->update();
    return;
  }
  event->acceptProposedAction();
  anchor_ = caret_ = at;
  edit(at, 0, dropped, Edit::Other);
  anchor_ = at;
  viewport()->update();
}

QMenu* TextBox::createStandardContextMenu() {
  auto* menu = new QMenu(this);
  const auto add = [&](const char* text, QKeySequence::StandardKey key, const char* name,
                       bool enabled, auto slot) {
    QAction* action = menu->addAction(MenuText(text, key));
    action->setObjectName(QString::fromLatin1(name));
    action->setEnabled(enabled);
    connect(action, &QAction::triggered, this, slot);
    return action;
  };
  const bool editable = !readOnly_;
  const bool selection = hasSelectedText();
  if (editable) {
    add("&Undo", QKeySequence::Undo, "edit-undo", isUndoAvailable(), [this] { undo(); });
    add("&Redo", QKeySequence::Redo, "edit-redo", isRedoAvailable(), [this] { redo(); });
    menu->addSeparator();
    add("Cu&t", QKeySequence::Cut, "edit-cut", selection, [this] { cut(); });
  }
  add("&Copy", QKeySequence::Copy, "edit-copy", selection, [this] { copy(); });
  if (editable) {
    add("&Paste", QKeySequence::Paste, "edit-paste",
        !QGuiApplication::clipboard()->text().isEmpty(), [this] { paste(); });
    QAction* remove = menu->addAction(QCoreApplication::translate("QWidgetTextControl", "Delete"));
    remove->setObjectName(QStringLiteral("edit-delete"));
    remove->setEnabled(selection);
    connect(remove, &QAction::triggered, this, [this] { deleteSelection(); });
  }
  menu->addSeparator();
  add("Select All", QKeySequence::SelectAll, "select-all", !text().isEmpty(),
      [this] { selectAll(); });
  return menu;
}

void TextBox::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void TextBox::inputMethodEvent(QInputMethodEvent* event) {
  if (readOnly_) {
    event->ignore();
    return;
  }
  if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
    qsizetype from = std::min(anchor_, caret_);
    qsizetype to = std::max(anchor_, caret_);
    Edit kind = from == to ? Edit::Typed : Edit::Replacing;
    if (event->replacementLength() > 0 || event->replacementStart() != 0) {
      from = std::clamp<qsizetype>(caret_ + event->replacementStart(), 0, text().size());
      to = std::clamp<qsizetype>(from + event->replacementLength(), from, text().size());
      kind = Edit::Replacing;
    }
    edit(from, to - from, event->commitString(), kind);
  }
  preedit_ = event->preeditString();
  preeditCursor_ = static_cast<int>(preedit_.size());
  preeditAttributes_ = event->attributes();
  for (const QInputMethodEvent::Attribute& a : event->attributes()) {
    if (a.type == QInputMethodEvent::Cursor) preeditCursor_ = a.start;
  }
  viewport()->update();
  event->accept();
}

QVariant TextBox::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled:
      return !readOnly_;
    case Qt::ImCursorRectangle:
      return QRect(caretRect().translated(viewport()->pos()));
    case Qt::ImFont:
      return font();
    case Qt::ImHints:
      return static_cast<int>(isSingleLine() ? Qt::ImhNone : Qt::ImhMultiLine);
    case Qt::ImSurroundingText:
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition: {
      // The visual line around the caret, not the whole text.
      const qsizetype line = caretLine();
      const qsizetype start = layout_.lineStart(line);
      const qsizetype end = layout_.contentEnd(line);
      if (query == Qt::ImSurroundingText) return text().mid(start, end - start);
      const qsizetype at = query == Qt::ImCursorPosition ? caret_ : anchor_;
      return static_cast<int>(std::clamp<qsizetype>(at - start, 0, end - start));
    }
    case Qt::ImCurrentSelection:
      return selectedText();
    case Qt::ImMaximumTextLength:
      return QVariant();
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

}  // namespace tainor
