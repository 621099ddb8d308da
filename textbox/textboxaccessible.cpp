/*
 * Lets screen readers read, select and edit a TextBox through Qt's accessibility interfaces. Once
 * the factory is installed, Qt gets an adapter for a box from it; the adapter keeps no text or
 * caret of its own and asks the box afresh at each call. Questions about text around an offset go
 * through segmentAt, which finds the piece of the wanted kind, and the before and after variants
 * step on from that piece's edges. In the other direction, the free functions at the end turn the
 * box's own changes into accessibility events, and do nothing while no assistive tool is active.
 */
#include "textboxaccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTextBoundaryFinder>
#include <algorithm>

#include "textbox/textbox.h"

namespace tainor {

namespace {

// How far around an offset words and sentences are looked for.
constexpr qsizetype kReach = 4096;

// Qt's accessibility interfaces count in int while the box counts in qsizetype, so an offset above
// 2147483647 is told as that value instead of wrapping to a negative one.
int Int(qsizetype value) { return static_cast<int>(std::min<qsizetype>(value, INT_MAX)); }

class TextBoxAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
 public:
  explicit TextBoxAccessible(TextBox* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

  // The casts go to the exact interface before the pointer becomes void*: each base class sits at
  // its own address within the object, and the caller turns the void* straight back into the
  // interface it asked for.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface) {
      return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.multiLine = !box()->isSingleLine();
    s.editable = !box()->isReadOnly();
    s.readOnly = box()->isReadOnly();
    s.selectableText = true;
    return s;
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return box()->text();
    return QAccessibleWidget::text(t);
  }

  // ---- text ----
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    // The box has one selection at most, so index 0 is the only one that can exist; for others
    // both ends stay 0.
    if (index != 0 || !box()->hasSelectedText()) return;
    *start = Int(std::min(box()->anchorPosition(), box()->cursorPosition()));
    *end = Int(std::max(box()->anchorPosition(), box()->cursorPosition()));
  }
  int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
  void addSelection(int start, int end) override { box()->setSelection(start, end); }
  // Setting the caret where it already is puts the anchor there too, which drops the selection
  // without moving the caret.
  void removeSelection(int) override { box()->setCursorPosition(box()->cursorPosition()); }
  void setSelection(int, int start, int end) override { box()->setSelection(start, end); }
  int cursorPosition() const override { return Int(box()->cursorPosition()); }
  void setCursorPosition(int position) override { box()->setCursorPosition(position); }
  QString text(int start, int end) const override {
    const QString& all = box()->text();
    const qsizetype from = std::clamp<qsizetype>(start, 0, all.size());
    // The end is clamped against the start, so a reversed range gives an empty string. In a text
    // of 5 characters, 3 to 99 gives 3 to 5, and 4 to 2 gives nothing.
    const qsizetype to = std::clamp<qsizetype>(end, from, all.size());
    return all.mid(from, to - from);
  }
  int characterCount() const override { return Int(box()->text().size()); }
  QRect characterRect(int offset) const override {
    const QRect at = box()->characterRectangle(offset);
    // A character out of view has an empty rectangle, which is handed on unmapped so that it does
    // not gain a place on the screen.
    if (at.isEmpty()) return at;
    return QRect(box()->viewport()->mapToGlobal(at.topLeft()), at.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    const QPoint at = box()->viewport()->mapFromGlobal(point);
    // Without this test a point above or below the viewport would still be matched to a line,
    // since positionAtPoint does not clamp to the view.
    if (!box()->viewport()->rect().contains(at)) return -1;
    return Int(box()->positionAtPoint(at));
  }
  void scrollToSubstring(int start, int) override { box()->setCursorPosition(start); }
  // One run over the whole text: the box has one font and one colour.
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    const QFont font = box()->font();
    // A font set in pixels has no point size (Qt returns -1), so it is converted at 96 pixels to
    // 72 points: 16 pixels become 12 points.
    return QStringLiteral("font-family:\"%1\";font-size:%2pt;font-weight:%3;")
        .arg(font.family())
        .arg(font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75)
        .arg(font.weight());
  }

  // Every boundary at every offset, the end included, within the text around it.
  QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                       int* end) const override {
    const auto [from, to] = segmentAt(std::clamp<qsizetype>(offset, 0, size()), type);
    return result(from, to, start, end);
  }
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                           int* end) const override {
    const qsizetype at = segmentAt(std::clamp<qsizetype>(offset, 0, size()), type).first;
    if (at <= 0 || type == QAccessible::NoBoundary) return result(0, 0, start, end);
    if (type == QAccessible::WordBoundary) return wordBefore(at, start, end);
    // The character just before this piece belongs to the previous one. For characters in "abc" at
    // offset 2, the piece is 2 to 3, so offset 1 is looked up and "b" is returned.
    const auto [from, to] = segmentAt(at - 1, type);
    return result(from, std::min(to, at), start, end);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                          int* end) const override {
    const qsizetype at = segmentAt(std::clamp<qsizetype>(offset, 0, size()), type).second;
    // After the last piece there is nothing to tell: an empty range at the end of the text.
    if (at >= size() || type == QAccessible::NoBoundary) {
      return result(size(), size(), start, end);
    }
    if (type == QAccessible::WordBoundary) return wordAfter(at, start, end);
    const auto [from, to] = segmentAt(at, type);
    return result(std::max(from, at), to, start, end);
  }

  // ---- editable text ----
  void deleteText(int startOffset, int endOffset) override {
    if (!box()->isReadOnly()) box()->replaceText(startOffset, endOffset, QString());
  }
  void insertText(int offset, const QString& text) override {
    if (!box()->isReadOnly()) box()->replaceText(offset, offset, text);
  }
  void replaceText(int startOffset, int endOffset, const QString& text) override {
    if (!box()->isReadOnly()) box()->replaceText(startOffset, endOffset, text);
  }

 private:
  // The cast holds because the constructor takes nothing but a TextBox.
  TextBox* box() const { return static_cast<TextBox*>(widget()); }
  qsizetype size() const { return box()->text().size(); }

  QString result(qsizetype from, qsizetype to, int* start, int* end) const {
    *start = Int(from);
    *end = Int(to);
    return box()->text().mid(from, to - from);
  }

  // The piece of the given kind that holds the offset; at the end of the text, the last
  // piece (an empty one for characters).
  std::pair<qsizetype, qsizetype> segmentAt(qsizetype offset,
                                            QAccessible::TextBoundaryType type) const {
    const TextDocument& document = box()->document();
    const qsizetype n = size();
    switch (type) {
      case QAccessible::CharBoundary:
        if (offset >= n) return {n, n};
        return {offset, document.nextCharacter(offset)};
      case QAccessible::LineBoundary: {
        const TextLayout& layout = box()->layout();
        const qsizetype line = layout.lineOf(offset);
        return {layout.lineStart(line), layout.lineEnd(line)};
      }
      case QAccessible::ParagraphBoundary: {
        qsizetype at = offset;
        // At the end of the text the last paragraph is meant, so the offset steps back into it: 5
        // becomes 4 in "ab\ncd". After a closing line break it stays, since an empty paragraph
        // starts there.
        if (at == n && at > 0 && !TextDocument::IsBreak(document.text()[at - 1])) --at;
        return {document.paragraphStart(at), std::max(at, document.nextParagraph(at))};
      }
      case QAccessible::NoBoundary:
        return {0, n};
      case QAccessible::WordBoundary: {
        // The word under the cursor, as Qt's own boxes tell it: blanks belong to the word
        // before them.
        const qsizetype at = document.snapBack(offset);
        const auto word = document.wordAt(at, kReach);
        return word.first < word.second ? word : std::pair{at, at};
      }
      case QAccessible::SentenceBoundary:
        return found(offset, QTextBoundaryFinder::Sentence);
    }
    return {offset, offset};
  }

  // The words next to `at`, past blanks, line breaks and empty lines (where Qt's boxes
  // tell the word at `at` again, or nothing).
  QString wordBefore(qsizetype at, int* start, int* end) const {
    const TextDocument& document = box()->document();
    // The loop relies on previousWord moving back at each step. It gives up at the start of the
    // text or once more than kReach characters have been passed, so a long run of blanks cannot
    // hold the screen reader.
    for (qsizetype p = at; p > 0 && at - p <= kReach;) {
      p = document.previousWord(p);
      const auto [from, to] = document.wordAt(p, kReach);
      if (from < at && from < to) return result(from, std::min(to, at), start, end);
    }
    return result(0, 0, start, end);
  }
  QString wordAfter(qsizetype at, int* start, int* end) const {
    const TextDocument& document = box()->document();
    const qsizetype n = size();
    for (qsizetype p = at; p < n && p - at <= kReach; p = document.nextWord(p)) {
      const auto [from, to] = document.wordAt(p, kReach);
      // The search starts at the end of the current word, so an empty word or one ending there is
      // skipped, and one that began earlier is cut to start at `at`.
      if (to > at && from < to) return result(std::max(from, at), to, start, end);
    }
    return result(n, n, start, end);
  }

  // Sentences as Unicode finds them (QTextBoundaryFinder), in the paragraph
  // around the offset but no further than kReach either way.
  std::pair<qsizetype, qsizetype> found(qsizetype offset,
                                        QTextBoundaryFinder::BoundaryType kind) const {
    const QString& text = box()->text();
    const qsizetype n = text.size();
    if (n == 0) return {0, 0};
    // The end of the text holds no character, so the last one stands for it and the last sentence
    // is found.
    qsizetype at = std::min(offset, n - 1);
    if (offset == n) at = n - 1;
    qsizetype from = at;
    while (from > 0 && at - from < kReach && !TextDocument::IsBreak(text[from - 1])) --from;
    qsizetype to = at;
    while (to < n && to - at < kReach && !TextDocument::IsBreak(text[to])) ++to;
    if (to < n && TextDocument::IsBreak(text[to])) {
      // The line break belongs to the sentence before it, and "\r\n" counts as one break: in
      // "Hi.\r\nYo" at offset 1 the stretch searched is 0 to 5.
      to += text[to] == u'\r' && to + 1 < n && text[to + 1] == u'\n' ? 2 : 1;
    }
    if (at == to) return {at, at};
    // The finder reads the characters in place, without a copy, and counts from the start of this
    // stretch, so `from` is taken off on the way in and added again to its answers.
    QTextBoundaryFinder finder(kind, text.constData() + from, Int(to - from));
    finder.setPosition(Int(at - from));
    qsizetype start = at;
    if (!finder.isAtBoundary()) {
      const qsizetype previous = finder.toPreviousBoundary();
      start = previous >= 0 ? from + previous : from;
    }
    // Looking for the previous boundary may have moved the finder, so it is put back before the
    // search forward.
    finder.setPosition(Int(at - from));
    const qsizetype next = finder.toNextBoundary();
    const qsizetype end = next >= 0 ? from + next : to;
    // The piece covers at least the character at `at`, even if the finder gives no later boundary.
    return {start, std::max(end, std::min(at + 1, n))};
  }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
  // A null answer tells Qt that this factory does not serve the object, so that others can be
  // tried.
  if (auto* box = qobject_cast<TextBox*>(object)) return new TextBoxAccessible(box);
  return nullptr;
}

}  // namespace

void InstallTextBoxAccessibility() {
  // Each TextBox constructor calls this; the static's initializer runs only for the first, so the
  // factory is installed once.
  static const bool installed = [] {
    QAccessible::installFactory(Factory);
    return true;
  }();
  (void)installed;
}

void AccessibleTextChanged(TextBox* box, qsizetype position, const QString& removed,
                           const QString& inserted) {
  // This test must come before `removed` is looked at: while accessibility is off, the box passes
  // an empty string for it in setText and edit to spare the copy, and a replacement would look
  // like an insertion.
  if (!QAccessible::isActive()) return;
  const int at = Int(position);
  if (removed.isEmpty()) {
    QAccessibleTextInsertEvent event(box, at, inserted);
    QAccessible::updateAccessibility(&event);
  } else if (inserted.isEmpty()) {
    QAccessibleTextRemoveEvent event(box, at, removed);
    QAccessible::updateAccessibility(&event);
  } else {
    QAccessibleTextUpdateEvent event(box, at, removed, inserted);
    QAccessible::updateAccessibility(&event);
  }
}

void AccessibleCaretMoved(TextBox* box, qsizetype caret) {
  if (!QAccessible::isActive()) return;
  QAccessibleTextCursorEvent event(box, Int(caret));
  QAccessible::updateAccessibility(&event);
}

void AccessibleSelectionChanged(TextBox* box, qsizetype from, qsizetype to) {
  if (!QAccessible::isActive()) return;
  QAccessibleTextSelectionEvent event(box, Int(from), Int(to));
  // The event takes the end of the range as the caret by default, which is wrong for a selection
  // made backwards: with the anchor at 8 and the caret at 3, the range is 3 to 8 and the caret
  // must be told as 3.
  event.setCursorPosition(Int(box->cursorPosition()));
  QAccessible::updateAccessibility(&event);
}

}  // namespace tainor
