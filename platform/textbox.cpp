/*
 * Implements a plain-text edit box on a scroll area that wraps, measures and paints its own text.
 * User edits pass through replace, undo or redo to splice, which changes text_ and rewraps only
 * the touched lines; editDone then brings the scroll bar, the view, accessibility clients and
 * textChanged up to date. Line starts are kept in lines_ and computed on demand, so code that
 * indexes lines_ has to run after ensureLayout. Widths come from a Metrics table shared by boxes
 * of the same font, and wrapping, hit testing, painting and caret placement have to add them up in
 * the same way to agree.
 */
#include "platform/textbox.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/errorbox.h"

namespace tainor {

namespace {

// Room between the frame and the text, as Qt's text boxes leave it.
constexpr int kMargin = 4;

// Character classes that drive wrapping, caret steps and word moves. kHigh and kLow describe one
// surrogate half by itself; whether it forms a pair has to be checked against its neighbour.
enum Kind : quint8 { kPlain, kBlank, kTab, kBreak, kMark, kHigh, kLow };

// Classifies each 16-bit unit once, on the first call, so that the wrapping loop pays one array
// read per character. Returned by reference, because a copy would be 65,536 bytes.
const std::array<quint8, 0x10000>& Kinds() {
  static const std::array<quint8, 0x10000> kinds = [] {
    std::array<quint8, 0x10000> table{};
    for (int c = 0; c < 0x10000; ++c) {
      const QChar ch(static_cast<char16_t>(c));
      quint8 kind = kPlain;
      if (c == u' ') {
        kind = kBlank;
      } else if (c == u'\t') {
        kind = kTab;
      } else if (c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029) {
        // The table sees single units, so joining CR and LF into one break is left to the callers,
        // such as wrapLine and nextCharacter.
        kind = kBreak;
      } else if (ch.isHighSurrogate()) {
        kind = kHigh;
      } else if (ch.isLowSurrogate()) {
        kind = kLow;
      } else if (ch.isMark()) {
        // Only marks within the 16-bit range are found here; one beyond it arrives as two
        // surrogates and counts as a character of its own.
        kind = kMark;
      }
      table[c] = kind;
    }
    return table;
  }();
  return kinds;
}

quint8 KindOf(QChar c) { return Kinds()[c.unicode()]; }

bool IsBlankOrBreak(QChar c) {
  const quint8 kind = KindOf(c);
  return kind == kBlank || kind == kTab || kind == kBreak;
}

// Makes one CR LF of each CR, LF or CR LF: "a\rb\nc\r\nd" becomes "a\r\nb\r\nc\r\nd". LF followed
// by CR counts as two breaks, and U+2028 and U+2029 pass through unchanged.
QString WithCrLf(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      out += QStringLiteral("\r\n");
      // Skips the LF just handled; otherwise the next pass would write a second CR LF for it.
      ++i;
    } else if (c == u'\r' || c == u'\n') {
      out += QStringLiteral("\r\n");
    } else {
      out += c;
    }
  }
  return out;
}

// Looks the label up in the translation context of Qt's own text control, so Qt's translations
// apply. The shortcut follows after a tab, which a QMenu shows as its shortcut column.
QString MenuText(const char* source, QKeySequence::StandardKey key) {
  QString text = QCoreApplication::translate("QWidgetTextControl", source);
  const QString shortcut = QKeySequence(key).toString(QKeySequence::NativeText);
  if (!shortcut.isEmpty()) text += u'\t' + shortcut;
  return text;
}

}  // namespace

// Advances of the characters of one font, looked up once per character. Characters are
// painted one by one at these places, so what is painted and where the caret goes agree.
struct TextBox::Metrics {
  // An advance of -1 means not measured yet; 0 cannot mark that, since breaks and most marks
  // really have no width. Line height and tab stop are at least 1 because both are used as
  // divisors.
  explicit Metrics(const QFont& font) : fm(font) {
    advance.fill(-1.0f);
    lineHeight = std::max(1, qCeil(fm.height()));
    ascent = fm.ascent();
    tabStop = std::max(1.0, 8 * fm.averageCharWidth());
  }
  float Of(char16_t c) {
    const float a = advance[c];
    return a >= 0 ? a : Measure(c);
  }
  // The first time a character is met.
  [[gnu::noinline]] float Measure(char16_t c) {
    const quint8 kind = Kinds()[c];
    const QChar ch(c);
    // A combining mark is drawn over its base and takes no room, except the spacing kind, which
    // has an advance of its own.
    const bool zeroWidth =
        kind == kBreak || (kind == kMark && ch.category() != QChar::Mark_SpacingCombining);
    advance[c] = zeroWidth ? 0.0f : static_cast<float>(fm.horizontalAdvance(ch));
    return advance[c];
  }
  // The caller must have checked that the two units form a pair. Pairs are kept by code point in a
  // hash, since the flat table has room for single units only.
  float OfPair(char16_t high, char16_t low) {
    const char32_t code = QChar::surrogateToUcs4(high, low);
    auto it = pairs.constFind(code);
    if (it != pairs.constEnd()) return *it;
    const QChar units[2] = {QChar(high), QChar(low)};
    const float a = static_cast<float>(fm.horizontalAdvance(QString(units, 2)));
    pairs.insert(code, a);
    return a;
  }
  // The next stop strictly to the right: with a tabStop of 40, x = 39 gives 40 and x = 40 gives
  // 80. x counts from the left edge of the text, without kMargin.
  double NextTab(double x) const { return (std::floor(x / tabStop) + 1) * tabStop; }

  QFontMetricsF fm;
  std::array<float, 0x10000> advance;
  QHash<char32_t, float> pairs;
  int lineHeight;
  double ascent;
  double tabStop;
};

// The accessible text of a box: characters, caret, selection and places are read on
// request; a change sends only the part that changed.
class TextBoxAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit TextBoxAccessible(TextBox* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

  // The cast to the second base class matters: its part of the object lies at another address than
  // this, and the caller gets only a void pointer.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.multiLine = true;
    s.editable = !box()->isReadOnly();
    s.readOnly = box()->isReadOnly();
    s.selectableText = true;
    return s;
  }
  // As its value the box reports the whole text; name, description and the rest come from the base
  // class.
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return box()->text();
    return QAccessibleWidget::text(t);
  }

  // Gives the ends in rising order whichever way the selection was made. There is at most one
  // selection, so any index but 0 yields an empty range.
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    if (index != 0 || !box()->hasSelectedText()) return;
    *start = static_cast<int>(std::min(box()->anchorPosition(), box()->cursorPosition()));
    *end = static_cast<int>(std::max(box()->anchorPosition(), box()->cursorPosition()));
  }
  int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
  void addSelection(int start, int end) override { box()->setSelection(start, end); }
  // Placing the caret where it already stands drops the selection, because setCursorPosition puts
  // the anchor on the same place.
  void removeSelection(int) override { box()->setCursorPosition(box()->cursorPosition()); }
  void setSelection(int, int start, int end) override { box()->setSelection(start, end); }
  int cursorPosition() const override { return static_cast<int>(box()->cursorPosition()); }
  void setCursorPosition(int position) override { box()->setCursorPosition(position); }
  // Clamps instead of failing, since a client may ask with offsets from before an edit. In a text
  // of five characters, (3, 9) gives the last two and (4, 2) gives an empty string.
  QString text(int start, int end) const override {
    const QString& all = box()->text();
    start = std::clamp<int>(start, 0, static_cast<int>(all.size()));
    end = std::clamp<int>(end, start, static_cast<int>(all.size()));
    return all.mid(start, end - start);
  }
  int characterCount() const override { return static_cast<int>(box()->text().size()); }
  // characterRectangle answers in viewport coordinates, while accessibility clients expect screen
  // coordinates. An empty rectangle, for a character out of view, is returned unmapped so that it
  // stays empty.
  QRect characterRect(int offset) const override {
    const QRect at = box()->characterRectangle(offset);
    if (at.isEmpty()) return at;
    return QRect(box()->viewport()->mapToGlobal(at.topLeft()), at.size());
  }
  // Gives -1 outside the viewport; hit alone would clamp such a point to the nearest line and
  // report a character there.
  int offsetAtPoint(const QPoint& point) const override {
    const QPoint at = box()->viewport()->mapFromGlobal(point);
    if (!box()->viewport()->rect().contains(at)) return -1;
    return static_cast<int>(box()->positionAtPoint(at));
  }
  // Scrolling is a side effect of moving the caret, so this also drops the selection.
  void scrollToSubstring(int start, int) override { box()->setCursorPosition(start); }
  // There is no formatting to report: the range is empty and so is the string.
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = offset;
    return QString();
  }

 private:
  TextBox* box() const { return static_cast<TextBox*>(widget()); }
};

namespace {

// Null for an object of another class tells Qt that this factory has nothing to offer for it.
QAccessibleInterface* TextBoxAccessibleFactory(const QString&, QObject* object) {
  if (auto* box = qobject_cast<TextBox*>(object)) return new TextBoxAccessible(box);
  return nullptr;
}

}  // namespace

TextBox::TextBox(QWidget* parent) : QAbstractScrollArea(parent) {
  // The static initializer runs for the first box only, so the factory is not installed again with
  // each further one.
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(TextBoxAccessibleFactory);
    return true;
  }();
  (void)factoryInstalled;
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  // A vertical bar that came and went would change the wrap width, and with it the line count that
  // decides whether the bar is needed. Lines are wrapped to the width, so a horizontal bar has
  // nothing to scroll.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  updateScrollBar();
}

TextBox::~TextBox() = default;

// ---- metrics and layout -------------------------------------------------------------

TextBox::Metrics& TextBox::metrics() const {
  // metrics_ stays set until changeEvent drops it on a font change.
  if (!metrics_) {
    // One table per font, shared by every box in it.
    static QHash<QString, std::weak_ptr<Metrics>> shared;
    const QString key = font().key();
    // lock() gives null both for a font not met before and for one whose last box is gone, because
    // the hash holds weak pointers only. Either way a new table is made and the entry replaced.
    metrics_ = shared.value(key).lock();
    if (!metrics_) {
      metrics_ = std::make_shared<Metrics>(font());
      shared.insert(key, metrics_);
    }
  }
  return *metrics_;
}

int TextBox::lineHeight() const { return metrics().lineHeight; }

// Room for text in one line, at least 1 even in a tiny viewport. A viewport 200 pixels wide leaves
// 200 - 8 - 1 = 191.
double TextBox::wrapWidth() const {
  // One pixel for the caret at the end of a full line.
  return std::max(1, viewport()->width() - 2 * kMargin - 1);
}

// Whole lines that fit, at least one, so that a page is never zero lines. With a height of 100 and
// lines of 17, (100 - 8) / 17 gives 5.
int TextBox::visibleLines() const {
  return std::max(1, (viewport()->height() - 2 * kMargin) / lineHeight());
}

// One visual line from its start: it ends at a line break, or where the next character
// would cross the width. Blanks never cross it (they hang past the end, as in the
// system's boxes); the line breaks after the last blank before the crossing character,
// or, in a word longer than the line, right before that character. Unlike Qt's own
// line breaking (Unicode's rules), there is no break after hyphens or between
// ideographs, and no U+00A0 is a place to break.
TextBox::Wrapped TextBox::wrapLine(qsizetype start) const {
  Metrics& m = metrics();
  const double width = wrapWidth();
  const QChar* s = text_.constData();
  const qsizetype n = text_.size();
  const auto& kinds = Kinds();
  double x = 0;
  // Place just after the last blank or tab of this line; -1 while there has been none.
  qsizetype lastBreak = -1;
  for (qsizetype p = start; p < n; ++p) {
    const char16_t c = s[p].unicode();
    double w;
    qsizetype units = 1;
    switch (kinds[c]) {
      case kBreak:
        // The result holds the start of the next line and whether a real line break ended this
        // one. CR LF is taken whole, so no line can start between the two.
        if (c == u'\r' && p + 1 < n && s[p + 1] == u'\n') return {p + 2, true};
        return {p + 1, true};
      case kBlank:
        x += m.Of(c);
        lastBreak = p + 1;
        // continue skips the width check below, which is what lets blanks hang past the edge.
        continue;
      case kTab:
        x = m.NextTab(x);
        lastBreak = p + 1;
        continue;
      case kMark:
        // Belongs to the character before it: never a place to break.
        x += m.Of(c);
        // A mark right after a blank goes with that blank, so the place to break moves behind the
        // mark.
        if (lastBreak == p) lastBreak = p + 1;
        continue;
      case kHigh:
        if (p + 1 < n && s[p + 1].isLowSurrogate()) {
          w = m.OfPair(c, s[p + 1].unicode());
          units = 2;
        } else {
          w = m.Of(c);
        }
        break;
      default:
        w = m.Of(c);
        break;
    }
    // The test p > start puts at least one character on each line; without it a viewport narrower
    // than a character would keep layoutAll on the same start for good. Example with room for five
    // equal characters: in "ab cdef" the "e" at 5 does not fit, lastBreak is 3, and the next line
    // starts at "c".
    if (x + w > width && p > start) return {lastBreak > start ? lastBreak : p, false};
    x += w;
    // Steps over the low surrogate of a pair; the loop itself adds the other unit.
    p += units - 1;
  }
  return {n, false};
}

// lines_ gets at least one entry, 0, even for an empty text, so lookups in it have a line to find.
// "ab\r\n" gives 0 and 4, and the caret can stand on the empty last line.
void TextBox::layoutAll() const {
  lines_.clear();
  const qsizetype n = text_.size();
  qsizetype start = 0;
  for (;;) {
    lines_.push_back(start);
    const Wrapped line = wrapLine(start);
    if (line.next >= n) {
      if (line.hardBreak) lines_.push_back(n);  // the empty line after a final line break
      break;
    }
    start = line.next;
  }
  layoutDirty_ = false;
  // Kept so that ensureLayout notices a changed width without having been told of it.
  laidOutWidth_ = wrapWidth();
}

// Has to run before lines_ is read: setText only marks the layout as stale, and relayout does the
// same when it has nothing valid to build on.
void TextBox::ensureLayout() const {
  if (layoutDirty_ || laidOutWidth_ != wrapWidth()) layoutAll();
}

std::vector<qsizetype> TextBox::lineStarts() const {
  ensureLayout();
  return lines_;
}

// Wraps the present text from scratch, then puts lines_ and the dirty mark back, so the result can
// be compared with the lines that relayout kept up to date.
std::vector<qsizetype> TextBox::freshLineStarts() const {
  const std::vector<qsizetype> kept = lines_;
  const bool dirty = layoutDirty_;
  layoutAll();
  std::vector<qsizetype> fresh;
  fresh.swap(lines_);
  lines_ = kept;
  layoutDirty_ = dirty;
  return fresh;
}

// After text_[position, position + removed) became `inserted` units: a line's breaks
// depend only on its start and the text after it, up to the character that did not fit,
// which is at the latest the first character of the line after next (with its low
// surrogate). So wrapping starts again two lines before the edited one if the edit is at
// most one unit into its line, else one line before,
// and stops as soon as a line starts where an old one did, in the text after the edit;
// the old lines from there on only shift.
void TextBox::relayout(qsizetype position, qsizetype removed, qsizetype inserted) {
  // Stale line starts are no base to patch, so the work is left to the next full layout.
  if (layoutDirty_ || laidOutWidth_ != wrapWidth()) {
    layoutDirty_ = true;
    return;
  }
  const qsizetype delta = inserted - removed;
  const qsizetype n = text_.size();
  // lines_ still describes the old text while text_ is already the new one. Nothing before
  // position has moved, so line starts up to there hold in both.
  qsizetype k = std::upper_bound(lines_.begin(), lines_.end(), position) - lines_.begin() - 1;
  k = std::max<qsizetype>(0, k - (position - lines_[k] <= 1 ? 2 : 1));
  const qsizetype oldEnd = position + removed;
  const qsizetype newEnd = position + inserted;
  // Finds the first old line start at or past the removed text. Only from there on can an old
  // start be compared with a new one, after adding delta.
  size_t j = std::lower_bound(lines_.begin(), lines_.end(), oldEnd) - lines_.begin();
  j = std::max(j, static_cast<size_t>(k + 1));
  std::vector<qsizetype> fresh;
  qsizetype start = lines_[k];
  size_t tail = lines_.size();
  for (;;) {
    const Wrapped line = wrapLine(start);
    if (line.next >= n) {
      if (line.hardBreak) fresh.push_back(n);
      break;
    }
    const qsizetype t = line.next;
    // Before newEnd the new text has no counterpart in the old one. Past it, equal starts mean
    // equal text to wrap: with three units inserted, the old start 40 matches the new start 43,
    // and no later line needs wrapping.
    if (t >= newEnd) {
      while (j < lines_.size() && lines_[j] + delta < t) ++j;
      if (j < lines_.size() && lines_[j] + delta == t) {
        tail = j;
        break;
      }
    }
    fresh.push_back(t);
    start = t;
  }
  // No old line start was met again, so everything after line k is taken from the fresh lines.
  if (tail == lines_.size()) {
    lines_.resize(k + 1);
    lines_.insert(lines_.end(), fresh.begin(), fresh.end());
    return;
  }
  if (delta != 0) {
    // The shift comes before the fresh lines are put in, because tail is an index into the old
    // vector and the erase or insert below moves the entries behind it.
    for (size_t i = tail; i < lines_.size(); ++i) lines_[i] += delta;
  }
  // The old lines between k and tail are overwritten in place, and just the difference in number
  // is erased or inserted, so a keystroke that keeps the line count moves no entries of the
  // vector.
  const auto first = lines_.begin() + k + 1;
  const auto last = lines_.begin() + static_cast<qsizetype>(tail);
  const qsizetype replaced = last - first;
  const qsizetype count = static_cast<qsizetype>(fresh.size());
  if (count <= replaced) {
    std::copy(fresh.begin(), fresh.end(), first);
    lines_.erase(first + count, last);
  } else {
    std::copy(fresh.begin(), fresh.begin() + replaced, first);
    lines_.insert(last, fresh.begin() + replaced, fresh.end());
  }
}

qsizetype TextBox::lineCount() const {
  ensureLayout();
  return static_cast<qsizetype>(lines_.size());
}

// The line must lie between 0 and lineCount() - 1; it is not checked.
qsizetype TextBox::lineStart(qsizetype line) const {
  ensureLayout();
  return lines_[line];
}

qsizetype TextBox::lineOf(qsizetype position) const {
  ensureLayout();
  return std::upper_bound(lines_.begin(), lines_.end(), position) - lines_.begin() - 1;
}

// True if the line starts only because the one before was full. It reads lines_ directly, so the
// caller must have a current layout.
bool TextBox::softStart(qsizetype line) const {
  if (line <= 0) return false;
  const QChar before = text_[lines_[line] - 1];
  return KindOf(before) != kBreak;
}

// At a wrap one text position has two places on screen, the end of the upper line and the start of
// the lower one. caretAtLineEnd_ picks the upper; it has no effect where the line starts after a
// real break.
qsizetype TextBox::caretLine() const {
  qsizetype line = lineOf(caret_);
  if (caretAtLineEnd_ && line > 0 && caret_ == lines_[line] && softStart(line)) --line;
  return line;
}

qsizetype TextBox::lineOfCursor() const { return caretLine(); }

// Where the line's characters end: before its line break, or at the next line's start.
qsizetype TextBox::contentEnd(qsizetype line) const {
  const qsizetype end =
      line + 1 < static_cast<qsizetype>(lines_.size()) ? lines_[line + 1] : text_.size();
  if (end > lines_[line] && KindOf(text_[end - 1]) == kBreak) {
    // CR LF takes two units off the end: a line "ab\r\n" starting at 0 has its content end at 2.
    if (end - 2 >= lines_[line] && text_[end - 1] == u'\n' && text_[end - 2] == u'\r') {
      return end - 2;
    }
    return end - 1;
  }
  return end;
}

// Distance from the left edge of the text, without kMargin, added up from the start of the line. A
// position inside or after the line break gets the x of the line's end. lines_ must be current.
double TextBox::xOf(qsizetype line, qsizetype position) const {
  Metrics& m = metrics();
  double x = 0;
  const qsizetype end = std::min(position, contentEnd(line));
  for (qsizetype p = lines_[line]; p < end; ++p) {
    const QChar c = text_[p];
    if (c == u'\t') {
      x = m.NextTab(x);
    } else if (c.isHighSurrogate() && p + 1 < text_.size() && text_[p + 1].isLowSurrogate()) {
      x += m.OfPair(c.unicode(), text_[p + 1].unicode());
      ++p;
    } else {
      x += m.Of(c.unicode());
    }
  }
  return x;
}

// The reverse of xOf: walks the line in whole characters until x is reached. atEnd becomes true
// only when x is past the last character of a line that was wrapped; the position returned is then
// also the start of the next line, and the caller needs the flag to keep the caret on this one.
qsizetype TextBox::positionAt(qsizetype line, double x, bool* atEnd) const {
  Metrics& m = metrics();
  const qsizetype end = contentEnd(line);
  double left = 0;
  qsizetype p = lines_[line];
  *atEnd = false;
  while (p < end) {
    const qsizetype q = std::min(nextCharacter(p), end);
    double right = left;
    for (qsizetype i = p; i < q; ++i) {
      const QChar c = text_[i];
      if (c == u'\t') {
        right = m.NextTab(right);
      } else if (c.isHighSurrogate() && i + 1 < q && text_[i + 1].isLowSurrogate()) {
        right += m.OfPair(c.unicode(), text_[i + 1].unicode());
        ++i;
      } else {
        right += m.Of(c.unicode());
      }
    }
    // The nearer edge wins: for a character from 0 to 10, x = 4 puts the caret before it and x = 5
    // after it.
    if (x < (left + right) / 2) return p;
    left = right;
    p = q;
  }
  *atEnd = line + 1 < static_cast<qsizetype>(lines_.size()) && end == lines_[line + 1] &&
           softStart(line + 1);
  return end;
}

qsizetype TextBox::hit(QPoint point, bool* atEnd) const {
  ensureLayout();
  // Points above the text get row -1 explicitly, since integer division would turn -5 / 17 into 0.
  // The line above the view can then be hit while dragging upward.
  const int row = (point.y() - kMargin) >= 0 ? (point.y() - kMargin) / lineHeight() : -1;
  const qsizetype line =
      std::clamp<qsizetype>(top_ + row, 0, static_cast<qsizetype>(lines_.size()) - 1);
  return positionAt(line, point.x() - kMargin, atEnd);
}

// Empty for a position outside the text or a line out of view; one line more than fits is allowed,
// as the last may show in part. A line break has no width of its own and gets a rectangle one
// pixel wide.
QRect TextBox::characterRectangle(qsizetype position) const {
  if (position < 0 || position >= text_.size()) return QRect();
  const qsizetype line = lineOf(position);
  if (line < top_ || line >= top_ + visibleLines() + 1) return QRect();
  const double left = xOf(line, position);
  const double right = xOf(line, nextCharacter(position));
  const int y = kMargin + static_cast<int>(line - top_) * lineHeight();
  const int x = kMargin + static_cast<int>(std::floor(left));
  return QRect(x, y, std::max(1, static_cast<int>(std::ceil(right - left))), lineHeight());
}

qsizetype TextBox::positionAtPoint(QPoint viewportPoint) const {
  bool atEnd = false;
  return hit(viewportPoint, &atEnd);
}

// ---- characters and words ------------------------------------------------------------

qsizetype TextBox::nextCharacter(qsizetype position) const {
  const qsizetype n = text_.size();
  // At the end it returns the end again, so a loop stepping with it has to test the position
  // itself.
  if (position >= n) return n;
  const QChar c = text_[position];
  // CR LF is one step. Marks after a break are not drawn into it, since they have no base
  // character there.
  if (KindOf(c) == kBreak) {
    return c == u'\r' && position + 1 < n && text_[position + 1] == u'\n' ? position + 2
                                                                          : position + 1;
  }
  // One step takes the character, its low surrogate and the marks behind it: "e" followed by
  // U+0301 is a single step of two units.
  qsizetype p = position + 1;
  if (c.isHighSurrogate() && p < n && text_[p].isLowSurrogate()) ++p;
  while (p < n && KindOf(text_[p]) == kMark) ++p;
  return p;
}

// Mirrors nextCharacter: back over marks to their base, then over both halves of a pair. Marks
// that follow a line break directly have no base, so the walk stops at the break instead of
// crossing it.
qsizetype TextBox::previousCharacter(qsizetype position) const {
  if (position <= 0) return 0;
  qsizetype p = position - 1;
  const QChar c = text_[p];
  if (KindOf(c) == kBreak) return c == u'\n' && p > 0 && text_[p - 1] == u'\r' ? p - 1 : p;
  while (p > 0 && KindOf(text_[p]) == kMark && KindOf(text_[p - 1]) != kBreak) --p;
  if (p > 0 && text_[p].isLowSurrogate() && text_[p - 1].isHighSurrogate()) --p;
  return p;
}

// The character boundary at or after the position.
qsizetype TextBox::snap(qsizetype position) const {
  position = std::clamp<qsizetype>(position, 0, text_.size());
  if (position == 0 || position == text_.size()) return position;
  // Steps back one character and forward again: in "a\r\nb", position 2 lies between CR and LF,
  // goes back to 1 and forward to 3, so the caret cannot split a line break.
  const qsizetype after = nextCharacter(previousCharacter(position));
  return after >= position ? after : position;
}

// Ctrl+Left: back over blanks, then to the start of the word (a line break is a word).
qsizetype TextBox::wordStart(qsizetype position) const {
  // In "ab  cd" position 4 goes back over both blanks to 2 and then to 0.
  qsizetype p = position;
  while (p > 0) {
    const qsizetype q = previousCharacter(p);
    const quint8 kind = KindOf(text_[q]);
    if (kind != kBlank && kind != kTab) break;
    p = q;
  }
  // One break is crossed per call, so the caret stops at the end of the line above, not at the
  // start of its last word.
  if (p > 0 && KindOf(text_[previousCharacter(p)]) == kBreak) return previousCharacter(p);
  while (p > 0) {
    const qsizetype q = previousCharacter(p);
    if (IsBlankOrBreak(text_[q])) break;
    p = q;
  }
  return p;
}

// Ctrl+Right: to the end of the word, then over blanks to the next word.
qsizetype TextBox::wordEnd(qsizetype position) const {
  const qsizetype n = text_.size();
  qsizetype p = position;
  // Standing on a break, it crosses that break and the blanks that begin the next line. From
  // inside a word it stops in front of a break.
  if (p < n && KindOf(text_[p]) == kBreak) {
    p = nextCharacter(p);
  } else {
    while (p < n && !IsBlankOrBreak(text_[p])) p = nextCharacter(p);
  }
  while (p < n && (KindOf(text_[p]) == kBlank || KindOf(text_[p]) == kTab)) p = nextCharacter(p);
  return p;
}

// ---- text, caret and selection ---------------------------------------------------------

void TextBox::setText(const QString& text) {
  // Setting the same text again keeps the caret, the selection and the undo history, and no change
  // is signalled. readOnly_ is not consulted, so the program can fill a box the user cannot edit.
  if (text == text_) return;
  // Taken before text_ is overwritten, because the event sent below carries the old text too. It
  // is left empty when no accessibility client listens.
  const QString removed = QAccessible::isActive() ? text_ : QString();
  text_ = text;
  layoutDirty_ = true;
  caret_ = anchor_ = 0;
  caretAtLineEnd_ = false;
  goalX_ = -1;
  top_ = 0;
  // Recorded edits hold positions in the old text and would hit the wrong characters of the new
  // one.
  undo_.clear();
  redo_.clear();
  typingRun_ = false;
  updateScrollBar();
  // updateScrollBar has just read top_ back from the bar, so the bar itself has to be moved to the
  // top.
  verticalScrollBar()->setValue(0);
  viewport()->update();
  notifyAccessibility(0, removed, text_);
  emit textChanged();
  // Comes last, after the emit, so that an error from a change handler can end the caller's
  // statement while the box already holds the new text.
  RethrowNestedError();
}

// Only editing is switched off: the caret, the selection and copying keep working. Input methods
// are disabled too, since composed text would have nowhere to go.
void TextBox::setReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
  viewport()->setCursor(Qt::IBeamCursor);
}

QString TextBox::selectedText() const {
  const qsizetype from = std::min(anchor_, caret_);
  return text_.mid(from, std::max(anchor_, caret_) - from);
}

void TextBox::setCursorPosition(qsizetype position) { setSelection(position, position); }

// The anchor may lie after the position, and the caret goes to the position. Both ends are moved
// to character boundaries, and out-of-range values are clamped to the text by snap.
void TextBox::setSelection(qsizetype anchor, qsizetype position) {
  anchor_ = snap(anchor);
  caret_ = snap(position);
  caretAtLineEnd_ = false;
  goalX_ = -1;
  typingRun_ = false;
  scrollToCaret();
  restartBlink();
  viewport()->update();
}

// Without select the anchor follows the caret, which drops the selection. atLineEnd matters only
// where a line was wrapped. Resetting typingRun_ makes the next typed character start a new undo
// step.
void TextBox::moveCaret(qsizetype position, bool select, bool atLineEnd) {
  caret_ = snap(position);
  if (!select) anchor_ = caret_;
  caretAtLineEnd_ = atLineEnd;
  typingRun_ = false;
  scrollToCaret();
  restartBlink();
  viewport()->update();
  if (QAccessible::isActive()) {
    QAccessibleTextCursorEvent moved(this, static_cast<int>(caret_));
    QAccessible::updateAccessibility(&moved);
  }
}

void TextBox::moveVertically(qsizetype lines, bool select) {
  ensureLayout();
  const qsizetype from = caretLine();
  // goalX_ keeps the x from which a vertical run started, so passing through a short line does not
  // pull the caret left for the longer lines after it.
  if (goalX_ < 0) goalX_ = xOf(from, caret_);
  const double goal = goalX_;
  const qsizetype last = static_cast<qsizetype>(lines_.size()) - 1;
  // A page move near the end lands on the last line; only a move that begins there leaves to equal
  // to from.
  const qsizetype to = std::clamp<qsizetype>(from + lines, 0, last);
  qsizetype position;
  bool atEnd = false;
  if (to == from) {
    // Past the first or the last line: to the start or the end of the text, as Qt does.
    position = lines < 0 ? 0 : text_.size();
  } else {
    position = positionAt(to, goal, &atEnd);
  }
  moveCaret(position, select, atEnd);
  goalX_ = goal;
}

void TextBox::selectAll() {
  anchor_ = 0;
  caret_ = text_.size();
  caretAtLineEnd_ = false;
  typingRun_ = false;
  scrollToCaret();
  viewport()->update();
}

void TextBox::copy() const {
  // Without a selection the clipboard keeps what it holds.
  if (!hasSelectedText()) return;
  QGuiApplication::clipboard()->setText(selectedText());
}

void TextBox::cut() {
  if (readOnly_ || !hasSelectedText()) return;
  // Copied first, because deleteSelection leaves nothing selected.
  copy();
  deleteSelection();
}

// The pasted text replaces the selection in a single undo step. An empty clipboard text returns
// early, as it would otherwise delete the selection.
void TextBox::paste() {
  if (readOnly_) return;
  const QString pasted = QGuiApplication::clipboard()->text();
  if (pasted.isEmpty()) return;
  // Lines from other programs arrive with LF: they become lines as Return makes them.
  insertTyped(WithCrLf(pasted), Step::Other);
}

void TextBox::deleteSelection() {
  if (readOnly_ || !hasSelectedText()) return;
  const qsizetype from = std::min(anchor_, caret_);
  replace(from, std::max(anchor_, caret_) - from, QString(), Step::Other);
}

// With nothing selected the length is 0 and the text goes in at the caret.
void TextBox::insertTyped(const QString& text, Step step) {
  const qsizetype from = std::min(anchor_, caret_);
  replace(from, std::max(anchor_, caret_) - from, text, step);
}

// Every edit goes through here: one undo step, one change signal when the text differs.
void TextBox::replace(qsizetype position, qsizetype length, const QString& text, Step step) {
  if (readOnly_) return;
  // position and length must lie within the text, as sliced requires. Putting equal text in place
  // is no edit: typing "z" over a selected "z" only moves the caret, and Backspace at the start,
  // empty text over an empty range, ends here as well.
  const bool same = QStringView(text_).sliced(position, length) == text;
  if (same) {
    moveCaret(position + text.size(), false);
    return;
  }
  const QString removed = text_.mid(position, length);
  // Built before the splice, while the anchor and the caret still show the state that undo has to
  // bring back.
  Edit edit{position, removed, text, anchor_, caret_, step == Step::Typing};
  splice(position, length, text);
  // A typed character joins the last step if it continues where that one ended: "a" at 5, then "b"
  // at 6, since 5 + 1 = 6, become one step inserting "ab". A step that replaced a selection is not
  // extended, so the character after it begins a new step.
  const bool merge = step == Step::Typing && typingRun_ && length == 0 && !undo_.empty() &&
                     undo_.back().typing && undo_.back().removed.isEmpty() &&
                     undo_.back().position + undo_.back().inserted.size() == position;
  // Undone edits hold positions in a text that this edit has just changed.
  redo_.clear();
  if (merge) {
    undo_.back().inserted += text;
  } else {
    undo_.push_back(std::move(edit));
  }
  // snap is needed when text lands in front of a combining mark: the mark joins the new character,
  // and the caret has to go behind both.
  caret_ = anchor_ = snap(position + text.size());
  typingRun_ = step == Step::Typing;
  restartBlink();
  // Last, because it emits textChanged: a handler then finds the text, the caret and the undo list
  // finished.
  editDone(position, removed, text);
}

void TextBox::undo() {
  if (readOnly_ || undo_.empty()) return;
  Edit edit = std::move(undo_.back());
  undo_.pop_back();
  // The inverse of the edit: its inserted text, at the same position, gives way to what it had
  // removed.
  splice(edit.position, edit.inserted.size(), edit.removed);
  // Brings the old selection back too, so undoing text typed over a selection selects the old
  // words again.
  anchor_ = snap(edit.anchorBefore);
  caret_ = snap(edit.caretBefore);
  typingRun_ = false;
  redo_.push_back(std::move(edit));
  // edit has been moved from by now, so its strings are read from the entry in the list.
  const Edit& undone = redo_.back();
  editDone(undone.position, undone.inserted, undone.removed);
}

void TextBox::redo() {
  if (readOnly_ || redo_.empty()) return;
  Edit edit = std::move(redo_.back());
  redo_.pop_back();
  splice(edit.position, edit.removed.size(), edit.inserted);
  // Unlike undo, the caret goes behind the restored text and nothing is selected.
  caret_ = anchor_ = snap(edit.position + edit.inserted.size());
  typingRun_ = false;
  undo_.push_back(std::move(edit));
  const Edit& redone = undo_.back();
  editDone(redone.position, redone.removed, redone.inserted);
}

// The text itself changes only here (and in setText): the touched lines are wrapped again.
void TextBox::splice(qsizetype position, qsizetype length, const QString& text) {
  text_.replace(position, length, text);
  // relayout works from the new text_ and the old lines_ together, so nothing may lay out the text
  // between these two lines.
  relayout(position, length, text.size());
}

// After an edit has set the caret: the view follows it, a screen reader hears what changed,
// and the change handler runs.
void TextBox::editDone(qsizetype position, const QString& removed, const QString& inserted) {
  caretAtLineEnd_ = false;
  goalX_ = -1;
  // Goes before scrollToCaret, which compares against top_: after a deletion the shorter range may
  // have pulled the bar, and top_ with it, upward.
  updateScrollBar();
  scrollToCaret();
  viewport()->update();
  notifyAccessibility(position, removed, inserted);
  emit textChanged();
}

void TextBox::notifyAccessibility(qsizetype position, const QString& removed,
                                  const QString& inserted) {
  if (!QAccessible::isActive()) return;
  const int at = static_cast<int>(position);
  // One event for each kind of change: text added, text taken away, or one text put in place of
  // another.
  if (removed.isEmpty()) {
    QAccessibleTextInsertEvent event(this, at, inserted);
    QAccessible::updateAccessibility(&event);
  } else if (inserted.isEmpty()) {
    QAccessibleTextRemoveEvent event(this, at, removed);
    QAccessible::updateAccessibility(&event);
  } else {
    QAccessibleTextUpdateEvent event(this, at, removed, inserted);
    QAccessible::updateAccessibility(&event);
  }
}

// ---- scrolling and painting ---------------------------------------------------------------

void TextBox::updateScrollBar() {
  // A hidden box with a stale layout counts as one line, which puts off wrapping a long text until
  // the box is shown.
  const qsizetype lines = layoutDirty_ && !isVisible() ? 1 : lineCount();
  const int visible = visibleLines();
  QScrollBar* bar = verticalScrollBar();
  // With 100 lines of which 5 fit, the maximum is 95, so the last page ends with the last line.
  const qsizetype maximum = std::max<qsizetype>(0, lines - visible);
  bar->setRange(0, static_cast<int>(std::min<qsizetype>(maximum, INT_MAX)));
  bar->setPageStep(visible);
  bar->setSingleStep(1);
  // A smaller range may have clamped the bar's value, so top_ is taken from the bar.
  top_ = bar->value();
}

void TextBox::scrollToCaret() {
  // A hidden box is left alone, since asking for the caret's line would force the layout that
  // updateScrollBar puts off.
  if (!isVisible()) return;
  const qsizetype line = caretLine();
  const int visible = visibleLines();
  qsizetype top = top_;
  if (line < top) top = line;
  if (line >= top + visible) top = line - visible + 1;
  if (top != top_) {
    updateScrollBar();
    verticalScrollBar()->setValue(static_cast<int>(top));
  }
}

// Called by the scroll area when a bar's value changes, so top_ follows the bar whether the user
// or the program moved it.
void TextBox::scrollContentsBy(int, int) {
  top_ = verticalScrollBar()->value();
  viewport()->update();
}

QRect TextBox::caretRect() const {
  const qsizetype line = caretLine();
  const int y = kMargin + static_cast<int>(line - top_) * lineHeight();
  const int x = kMargin + static_cast<int>(std::lround(xOf(line, caret_)));
  // Hanging blanks can put the caret past the right edge, so x is held inside the viewport. y may
  // lie outside it when the caret's line is scrolled away.
  return QRect(std::min(x, viewport()->width() - 2), y, 1, lineHeight());
}

void TextBox::paintEvent(QPaintEvent*) {
  // A box laid out while hidden, or resized, gets its scroll bar range here.
  updateScrollBar();
  QPainter painter(viewport());
  painter.setFont(font());
  Metrics& m = metrics();
  const QPalette& pal = palette();
  const QColor textColor =
      pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text);
  const QColor highlight =
      pal.color(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
  const QColor highlighted =
      pal.color(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::HighlightedText);
  const qsizetype selFrom = std::min(anchor_, caret_);
  const qsizetype selTo = std::max(anchor_, caret_);
  const int height = lineHeight();
  const int rows = (viewport()->height() - kMargin) / height + 1;
  const double right = viewport()->width();
  // For a visible box updateScrollBar above has made lines_ current. rows counts one line more
  // than fits, for the one cut off at the bottom.
  const qsizetype last = std::min<qsizetype>(lines_.size(), top_ + rows);
  for (qsizetype line = top_; line < last; ++line) {
    const double y = kMargin + static_cast<double>(line - top_) * height;
    const qsizetype end = contentEnd(line);
    double x = kMargin;
    for (qsizetype p = lines_[line]; p < end && x < right;) {
      const qsizetype q = std::min(nextCharacter(p), end);
      double w = 0;
      for (qsizetype i = p; i < q; ++i) {
        const QChar c = text_[i];
        if (c == u'\t') {
          // Tab stops count from the edge of the text, so kMargin is taken off first. With a
          // tabStop of 40 and x = 14, the text position is 10 and the tab is 30 wide.
          w = m.NextTab(x - kMargin + w) - (x - kMargin);
        } else if (c.isHighSurrogate() && i + 1 < q && text_[i + 1].isLowSurrogate()) {
          w += m.OfPair(c.unicode(), text_[i + 1].unicode());
          ++i;
        } else {
          w += m.Of(c.unicode());
        }
      }
      const bool selected = p >= selFrom && p < selTo;
      if (selected) painter.fillRect(QRectF(x, y, w, height), highlight);
      const QChar first = text_[p];
      // Blanks and tabs have nothing to draw; the highlight above already shows them when
      // selected.
      if (first != u' ' && first != u'\t') {
        painter.setPen(selected ? highlighted : textColor);
        // A base character and its marks are drawn in one call, so that the font can combine them.
        painter.drawText(QPointF(x, y + m.ascent), text_.mid(p, q - p));
      }
      x += w;
      p = q;
    }
  }
  // Text still being composed is not part of text_. It is painted over what follows the caret, on
  // the base colour, with a line under it.
  if (!preedit_.isEmpty()) {
    const QRect at = caretRect();
    const double w = m.fm.horizontalAdvance(preedit_);
    painter.fillRect(QRectF(at.left(), at.top(), w, height), pal.color(QPalette::Base));
    painter.setPen(textColor);
    painter.drawText(QPointF(at.left(), at.top() + m.ascent), preedit_);
    painter.drawLine(QPointF(at.left(), at.top() + m.ascent + 1),
                     QPointF(at.left() + w, at.top() + m.ascent + 1));
  }
  if (hasFocus() && caretOn_) {
    QRect at = caretRect();
    if (!preedit_.isEmpty()) {
      at.translate(qRound(m.fm.horizontalAdvance(preedit_.left(preeditCursor_))), 0);
    }
    // The caret's line may be scrolled out of view, above or below.
    if (at.bottom() >= 0 && at.top() < viewport()->height()) painter.fillRect(at, textColor);
  }
}

void TextBox::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // A change of height alone keeps the layout.
  if (laidOutWidth_ != wrapWidth()) layoutDirty_ = true;
  updateScrollBar();
  viewport()->update();
}

void TextBox::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    // Dropped before updateScrollBar, which measures lines and would otherwise use the old font.
    metrics_.reset();
    layoutDirty_ = true;
    updateScrollBar();
    viewport()->update();
  }
}

QSize TextBox::sizeHint() const { return QSize(256, 192); }

// Shows the caret at once and begins a new phase, so it stays visible while the user types. The
// flash time covers on and off, so 1000 ms toggles it each 500 ms; with zero the caret stays on.
void TextBox::restartBlink() {
  caretOn_ = true;
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  if (hasFocus() && flash > 0) {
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
  if (event->timerId() == autoScrollTimer_.timerId()) {
    // Dragging past the top or the bottom: one line a tick, the selection follows.
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + autoScroll_);
    bool atEnd = false;
    // The pointer has not moved, but the view has scrolled under it, so the same point now hits
    // the next line.
    const qsizetype at = hit(lastMouse_, &atEnd);
    moveCaret(at, true, atEnd);
    return;
  }
  QAbstractScrollArea::timerEvent(event);
}

// ---- focus, keys, mouse, menu, input methods ------------------------------------------

void TextBox::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  restartBlink();
  viewport()->update();
}

void TextBox::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  // caretOn_ may stay true, as painting also asks for the focus.
  blinkTimer_.stop();
  viewport()->update();
}

bool TextBox::isTypedText(const QKeyEvent* event) const {
  const QString text = event->text();
  if (text.isEmpty()) return false;
  const Qt::KeyboardModifiers mods = event->modifiers();
  // Ctrl alone makes a command, but Ctrl with Alt is how AltGr arrives on Windows, and that types
  // characters.
  if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) return false;
  // Control characters (a real Ctrl+V carries "\x16", Delete "\x7f") type nothing.
  for (const QChar c : text) {
    if (c.category() == QChar::Other_Control) return false;
  }
  return true;
}

namespace {

struct KeyMove {
  QKeySequence::StandardKey key;
  int move;
  bool select;
};

// kHome and kEnd mean the wrapped line as seen on screen, kTop and kBottom the whole text.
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

// Used twice: event claims these keys from window shortcuts, and handleStandardKey carries them
// out. The first match wins.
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

// Only claims the keys in event; a key added here also needs its branch in handleStandardKey.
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

// True means the key is used up, even if nothing changed, as with Paste in a read-only box. False
// lets keyPressEvent try the key as typed text.
bool TextBox::handleStandardKey(QKeyEvent* event) {
  for (const KeyMove& move : kMoves) {
    if (!event->matches(move.key)) continue;
    const bool select = move.select;
    // Without Shift an arrow first drops the selection at its end, as Qt's boxes do.
    const qsizetype from = std::min(anchor_, caret_);
    const qsizetype to = std::max(anchor_, caret_);
    // Home and End below index lines_ directly.
    ensureLayout();
    switch (move.move) {
      case kLeft:
        moveCaret(!select && from != to ? from : previousCharacter(caret_), select);
        break;
      case kRight:
        moveCaret(!select && from != to ? to : nextCharacter(caret_), select);
        break;
      case kWordLeft:
        moveCaret(wordStart(caret_), select);
        break;
      case kWordRight:
        moveCaret(wordEnd(caret_), select);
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
        const int sign = move.move == kPageUp ? -1 : 1;
        QScrollBar* bar = verticalScrollBar();
        // The view moves by the same number of lines as the caret, so the caret keeps its row on
        // screen. At either end of the text the bar stops at its limit while the caret still
        // moves.
        bar->setValue(bar->value() + sign * page);
        moveVertically(sign * page, select);
        break;
      }
      case kHome:
        moveCaret(lines_[caretLine()], select);
        break;
      case kEnd: {
        const qsizetype line = caretLine();
        const qsizetype end = contentEnd(line);
        // At a wrap the end of this line is also the start of the next; the flag keeps the caret
        // here.
        const bool soft = line + 1 < static_cast<qsizetype>(lines_.size()) &&
                          end == lines_[line + 1] && softStart(line + 1);
        moveCaret(end, select, soft);
        break;
      }
      case kTop:
        moveCaret(0, select);
        break;
      case kBottom:
        moveCaret(text_.size(), select);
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
    // The key counts as handled in a read-only box as well, so it does not go on to the parent
    // widget.
    if (readOnly_) return true;
    if (hasSelectedText()) {
      deleteSelection();
    } else if (event->matches(QKeySequence::Delete)) {
      // At the end of the text the range is empty, which replace takes as no change.
      replace(caret_, nextCharacter(caret_) - caret_, QString(), Step::Other);
    } else if (event->matches(QKeySequence::Backspace)) {
      const qsizetype from = previousCharacter(caret_);
      replace(from, caret_ - from, QString(), Step::Other);
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
      const qsizetype from = wordStart(caret_);
      replace(from, caret_ - from, QString(), Step::Other);
    } else {
      replace(caret_, wordEnd(caret_) - caret_, QString(), Step::Other);
    }
  } else if (event->matches(QKeySequence::InsertParagraphSeparator) ||
             event->matches(QKeySequence::InsertLineSeparator)) {
    // Return gives CR LF, the same break that WithCrLf makes of pasted lines.
    if (!readOnly_) insertTyped(QStringLiteral("\r\n"), Step::Other);
  } else {
    return false;
  }
  return true;
}

bool TextBox::event(QEvent* event) {
  // Qt sends this before a window shortcut may take the key. Accepting it makes the key arrive as
  // an ordinary key press, so Ctrl+Z reaches the box even if a menu uses it as well.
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
  // Typed characters in a row are one undo step; any other key ends it.
  if (!isTypedText(event)) typingRun_ = false;
  // Backspace with Shift still deletes, as in Qt's boxes.
  if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier)) {
    if (!readOnly_) {
      if (hasSelectedText()) {
        deleteSelection();
      } else {
        const qsizetype from = previousCharacter(caret_);
        replace(from, caret_ - from, QString(), Step::Other);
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
    insertTyped(event->text(), Step::Typing);
    event->accept();
    return;
  }
  // An ignored key goes on to the parent widget, which lets Escape close a dialog, for example.
  event->ignore();
}

void TextBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton && !readOnly_ &&
      QGuiApplication::clipboard()->supportsSelection()) {
    bool atEnd = false;
    // The caret goes to the pointer first and the selection is dropped, so the pasted text
    // replaces nothing. This applies where the system has a separate mouse selection, as X11 does.
    moveCaret(hit(event->position().toPoint(), &atEnd), false, atEnd);
    const QString pasted = QGuiApplication::clipboard()->text(QClipboard::Selection);
    if (!pasted.isEmpty()) insertTyped(WithCrLf(pasted), Step::Other);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  bool atEnd = false;
  const qsizetype at = hit(event->position().toPoint(), &atEnd);
  // With Shift the anchor stays, so the click extends the selection.
  moveCaret(at, event->modifiers() & Qt::ShiftModifier, atEnd);
  goalX_ = -1;
  selecting_ = true;
  wordSelecting_ = false;
  lastMouse_ = event->position().toPoint();
}

void TextBox::mouseMoveEvent(QMouseEvent* event) {
  if (!selecting_ || !(event->buttons() & Qt::LeftButton)) return;
  lastMouse_ = event->position().toPoint();
  const int y = lastMouse_.y();
  autoScroll_ = y < 0 ? -1 : (y >= viewport()->height() ? 1 : 0);
  if (autoScroll_ != 0) {
    // The timer goes on scrolling while the pointer rests outside. It is started only when idle,
    // because a restart on each move would keep putting off the tick.
    if (!autoScrollTimer_.isActive()) autoScrollTimer_.start(50, this);
  } else {
    autoScrollTimer_.stop();
  }
  bool atEnd = false;
  qsizetype at = hit(lastMouse_, &atEnd);
  // For a word from 4 to 8: the pointer at 2 selects from 8 back to 2, at 6 it selects 4 to 8, and
  // at 12 it selects 4 to 12.
  if (wordSelecting_) {
    // After a double-click the word stays selected whichever way the pointer goes.
    anchor_ = at < wordAnchorStart_ ? wordAnchorEnd_ : wordAnchorStart_;
    if (at >= wordAnchorStart_) at = std::max(at, wordAnchorEnd_);
  }
  moveCaret(at, true, atEnd);
}

void TextBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  selecting_ = false;
  autoScrollTimer_.stop();
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Offers the finished selection for pasting with the middle button, where the system supports
  // it.
  if (hasSelectedText() && clipboard->supportsSelection()) {
    clipboard->setText(selectedText(), QClipboard::Selection);
  }
}

void TextBox::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  bool atEnd = false;
  const qsizetype at = hit(event->position().toPoint(), &atEnd);
  // The word under the pointer (or the blanks there).
  qsizetype from = at;
  qsizetype to = at;
  // Tells whether the character belongs to the same run, of blanks or of other characters. A line
  // break belongs to neither, so a run stays within its line.
  const auto sameRun = [this](qsizetype p, bool blank) {
    const quint8 kind = KindOf(text_[p]);
    if (kind == kBreak) return false;
    return blank == (kind == kBlank || kind == kTab);
  };
  // At the end of a line or of the text the character before is taken, so a double-click to the
  // right of the last word selects that word. On an empty line the probe is a break too, and
  // nothing is selected.
  const qsizetype probe = at < text_.size() && KindOf(text_[at]) != kBreak ? at
                          : at > 0                                         ? previousCharacter(at)
                                                                           : at;
  if (probe < text_.size() && KindOf(text_[probe]) != kBreak) {
    const bool blank = KindOf(text_[probe]) == kBlank || KindOf(text_[probe]) == kTab;
    from = probe;
    while (from > 0 && sameRun(previousCharacter(from), blank)) from = previousCharacter(from);
    to = probe;
    while (to < text_.size() && sameRun(to, blank)) to = nextCharacter(to);
  }
  anchor_ = snap(from);
  moveCaret(to, true);
  wordSelecting_ = true;
  selecting_ = true;
  // Saved for mouseMoveEvent, which keeps this word selected while the drag goes on.
  wordAnchorStart_ = anchor_;
  wordAnchorEnd_ = caret_;
}

// What is enabled is decided once, when the menu is built. The box is the menu's parent and
// deletes it at the latest; contextMenuEvent has it deleted on closing.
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
  add("Select All", QKeySequence::SelectAll, "select-all", !text_.isEmpty(),
      [this] { selectAll(); });
  return menu;
}

void TextBox::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  // popup returns at once, so the menu cannot be deleted here and has to do it itself when it
  // closes.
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
    // The input method counts from the caret: with the caret at 10, a start of -3 and a length of
    // 3 replace the text from 7 to 10. The clamps keep a range that reaches too far inside the
    // text.
    if (event->replacementLength() > 0 || event->replacementStart() != 0) {
      from = std::clamp<qsizetype>(caret_ + event->replacementStart(), 0, text_.size());
      to = std::clamp<qsizetype>(from + event->replacementLength(), from, text_.size());
    }
    // Committed text counts as typing, so pieces committed in a row can join one undo step.
    replace(from, to - from, event->commitString(), Step::Typing);
  }
  preedit_ = event->preeditString();
  // Without a cursor attribute the caret stands behind the composed text.
  preeditCursor_ = static_cast<int>(preedit_.size());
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
      // caretRect is in viewport coordinates, while the query is answered in those of the widget.
      return QRect(caretRect().translated(viewport()->pos()));
    case Qt::ImFont:
      return font();
    case Qt::ImHints:
      return static_cast<int>(Qt::ImhMultiLine);
    case Qt::ImSurroundingText:
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition: {
      // The visual line around the caret, not the whole text.
      const qsizetype line = caretLine();
      const qsizetype start = lines_[line];
      const qsizetype end = contentEnd(line);
      if (query == Qt::ImSurroundingText) return text_.mid(start, end - start);
      const qsizetype at = query == Qt::ImCursorPosition ? caret_ : anchor_;
      // Offsets count from the start of the line, matching the surrounding text above. For a line
      // from 20 to 50, a caret at 32 gives 12, and an anchor at 5, on an earlier line, gives 0.
      return static_cast<int>(std::clamp<qsizetype>(at - start, 0, end - start));
    }
    case Qt::ImCurrentSelection:
      return selectedText();
    case Qt::ImMaximumTextLength:
      // An invalid value reports no limit on the length.
      return QVariant();
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

// The box is also the context of the connection, so the handler is released with it. The signal is
// delivered directly when emitted from the box's own thread, so the handler has run by the time
// setText returns.
void OnTextChange(TextBox* box, std::function<void()> handler) {
  QObject::connect(box, &TextBox::textChanged, box,
                   [handler = std::move(handler)] { RunHandler(handler); });
}

}  // namespace tainor
