#include "textbox/textbox.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <algorithm>
#include <cmath>

#include "textboxaccessible.h"
#include "textboxclipboard.h"
#include "textboxinput.h"
#include "textboxrenderer.h"

namespace tainor {

namespace {

// Characters laid out in one slice of idle time: a few milliseconds.
constexpr qsizetype kSlice = 1024 * 1024;

// Asks for the kinds of data only (as Qt's own boxes do), not for another program's text,
// which would hold the window while it comes.
bool ClipboardHasText() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data && data->hasText();
}

QString MenuText(const char* source, QKeySequence::StandardKey key) {
  QString text = QCoreApplication::translate("QWidgetTextControl", source);
  const QString shortcut = QKeySequence(key).toString(QKeySequence::NativeText);
  if (!shortcut.isEmpty()) text += u'\t' + shortcut;
  return text;
}

}  // namespace

TextBox::TextBox(QWidget* parent)
    : QAbstractScrollArea(parent),
      renderer_(std::make_unique<TextBoxRenderer>(*this)),
      input_(std::make_unique<TextBoxInput>(*this)),
      clipboard_(std::make_unique<TextBoxClipboard>(*this)) {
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

TextBox::~TextBox() = default;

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
  clipboard_->keepSelectionForPrimary();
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
  if (from != to && !input_->isSelecting() && (oldAnchor != anchor_ || oldCaret != caret_))
    clipboard_->offerPrimary();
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

void TextBox::copy() const { clipboard_->copy(); }

void TextBox::cut() { clipboard_->cut(); }

void TextBox::paste() { clipboard_->paste(); }

void TextBox::setPasteWait(PasteWait wait) { clipboard_->setWait(std::move(wait)); }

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
  clipboard_->keepSelectionForPrimary();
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
  clipboard_->keepSelectionForPrimary();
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
  // After a long paste the lines down to the caret are laid out in slices of idle time and
  // the view follows the caret once they are known, so that the window is not held for
  // them all at once; until then it shows where the pasted text starts. What moves the
  // caret before then lays out the rest.
  if (isVisible() && !isSingleLine() && !caretLaidOut(kSlice * 4)) {
    followCaret_ = true;
    QScrollBar* bar = verticalScrollBar();
    const QSignalBlocker quiet(bar);
    bar->setValue(static_cast<int>(std::min<qsizetype>(layout_.lineOf(position), INT_MAX)));
    top_ = bar->value();
  } else {
    scrollToCaret();
  }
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

bool TextBox::caretLaidOut(qsizetype slack) const {
  return layout_.isComplete() || caret_ < layout_.lineStart(layout_.knownLineCount() - 1) + slack;
}

void TextBox::scrollToCaret() {
  followCaret_ = false;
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

void TextBox::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  renderer_->paint(painter, event->rect());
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
    if (!followCaret_) viewport()->update(renderer_->caretRect().adjusted(-1, 0, 1, 0));
    return;
  }
  if (event->timerId() == sliceTimer_.timerId()) {
    // Idle time: more of the layout, the scroll bar settling as it goes.
    if (!layout_.layoutSome(kSlice)) sliceTimer_.stop();
    updateScrollBar();
    if (followCaret_ && caretLaidOut(0)) {
      scrollToCaret();
      viewport()->update();
    }
    return;
  }
  if (input_->autoScrollTick(event->timerId())) return;
  QAbstractScrollArea::timerEvent(event);
}

// ---- focus, the menu, and the events the parts take ---------------------------------------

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

bool TextBox::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride &&
      input_->isOwnShortcut(static_cast<QKeyEvent*>(event))) {
    event->accept();
    return true;
  }
  return QAbstractScrollArea::event(event);
}

void TextBox::keyPressEvent(QKeyEvent* event) { input_->keyPress(event); }

void TextBox::mousePressEvent(QMouseEvent* event) { input_->mousePress(event); }

void TextBox::mouseMoveEvent(QMouseEvent* event) { input_->mouseMove(event); }

void TextBox::mouseReleaseEvent(QMouseEvent* event) { input_->mouseRelease(event); }

void TextBox::mouseDoubleClickEvent(QMouseEvent* event) { input_->mouseDoubleClick(event); }

void TextBox::dragEnterEvent(QDragEnterEvent* event) { clipboard_->dragEnter(event); }

void TextBox::dragMoveEvent(QDragMoveEvent* event) { clipboard_->dragMove(event); }

void TextBox::dragLeaveEvent(QDragLeaveEvent* event) { clipboard_->dragLeave(event); }

void TextBox::dropEvent(QDropEvent* event) { clipboard_->drop(event); }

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
    add("&Paste", QKeySequence::Paste, "edit-paste", ClipboardHasText(), [this] { paste(); });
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

void TextBox::inputMethodEvent(QInputMethodEvent* event) { input_->inputMethod(event); }

QVariant TextBox::inputMethodQuery(Qt::InputMethodQuery query) const {
  return input_->inputMethodQuery(query);
}

}  // namespace tainor
