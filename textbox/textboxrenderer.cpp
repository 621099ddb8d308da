/*
 * Paints the lines in view with their selection, the composition of an input method, the drop mark
 * and the caret, and works out the caret's rectangle. The composition isn't in the document, so
 * while there is one the caret's line is shaped anew by preeditLayout, which paint and caretRect
 * both use so that text and caret agree. Other lines come ready shaped from the box's layout. The
 * marks are filled after the text, so they lie on top of it.
 */
#include "textboxrenderer.h"

#include <QPainter>
#include <QTextCharFormat>
#include <algorithm>
#include <cmath>

#include "textbox/textbox.h"

namespace tainor {

// The line must be the caret's, as the composition is put in at the caret's offset within it. The
// layout is a new one on each call, and the box's shaped line stays unchanged.
std::unique_ptr<QTextLayout> TextBoxRenderer::preeditLayout(qsizetype line) const {
  const QTextLayout& plain = box_.layout_.shaped(line);
  auto shaped = std::make_unique<QTextLayout>(plain.text(), plain.font());
  shaped->setTextOption(plain.textOption());
  shaped->setPreeditArea(static_cast<int>(box_.caret_ - box_.layout_.lineStart(line)),
                         box_.preedit_);
  QList<QTextLayout::FormatRange> formats;
  const int at = static_cast<int>(box_.caret_ - box_.layout_.lineStart(line));
  for (const QInputMethodEvent::Attribute& a : box_.preeditAttributes_) {
    if (a.type != QInputMethodEvent::TextFormat) continue;
    const QTextCharFormat format = qvariant_cast<QTextFormat>(a.value).toCharFormat();
    // An attribute counts from the start of the composition, a format from the start of the line:
    // with the caret 12 into the line, an attribute at 2 starts at 14.
    if (format.isValid()) formats.append({at + a.start, a.length, format});
  }
  // Without a usable format the whole composition is underlined, to set it apart from text already
  // in the document.
  if (formats.isEmpty()) {
    QTextCharFormat underline;
    underline.setFontUnderline(true);
    formats.append({at, static_cast<int>(box_.preedit_.size()), underline});
  }
  shaped->setFormats(formats);
  shaped->beginLayout();
  QTextLine l = shaped->createLine();
  // Far wider than any view, so the text stays in one line and callers can rely on lineAt(0).
  l.setLineWidth(1e6);
  // Lines up the baselines: with an ascent of 14 in the layout and 12 here, the line moves down by
  // 2.
  l.setPosition(QPointF(0, box_.layout_.ascent() - l.ascent()));
  shaped->endLayout();
  return shaped;
}

QRect TextBoxRenderer::caretRect() const {
  const qsizetype line = box_.caretLine();
  const QPointF origin = box_.lineOrigin(line);
  const int y = static_cast<int>(origin.y());
  double x = box_.layout_.xOf(line, box_.caret_);
  if (!box_.preedit_.isEmpty()) {
    const auto shaped = preeditLayout(line);
    // The composition's cursor is added to the caret's offset: 12 into the line and 3 into the
    // composition make position 15.
    x = box_.layout_.lineLeft(line) +
        shaped->lineAt(0).cursorToX(static_cast<int>(box_.caret_ - box_.layout_.lineStart(line)) +
                                    box_.preeditCursor_);
  }
  const int left = static_cast<int>(std::lround(origin.x() + x));
  // Held back from the right edge, so a caret after a full line stays visible: in a view 300 wide
  // it goes no further than 298.
  return QRect(std::min(left, box_.viewport()->width() - 2), y, 1, box_.lineHeight());
}

void TextBoxRenderer::paint(QPainter& painter, const QRect& dirty) const {
  const QPalette& pal = box_.palette();
  const QPalette::ColorGroup group = !box_.isEnabled() ? QPalette::Disabled
                                     : box_.hasFocus() ? QPalette::Active
                                                       : QPalette::Inactive;
  const QColor textColor = pal.color(group, QPalette::Text);
  QTextCharFormat selected;
  selected.setBackground(pal.color(group, QPalette::Highlight));
  selected.setForeground(pal.color(group, QPalette::HighlightedText));
  painter.setPen(textColor);
  const qsizetype selFrom = std::min(box_.anchor_, box_.caret_);
  const qsizetype selTo = std::max(box_.anchor_, box_.caret_);
  const int height = box_.lineHeight();
  qsizetype first = box_.top_;
  qsizetype last = 0;
  if (box_.isSingleLine()) {
    // Here lines are picked by their x, from the left edge of the view to the right; last is one
    // past the end.
    first = box_.layout_.lineAtX(box_.scrollX_);
    last = box_.layout_.lineAtX(box_.scrollX_ + box_.viewport()->width()) + 1;
  } else {
    // The extra row takes in a line that is only partly visible: 190 pixels at 20 a line give 9 +
    // 1 = 10.
    const int rows = (box_.viewport()->height() - TextBox::kMargin) / height + 1;
    // The result isn't used; the call is there to have the layout reach the last row before its
    // known lines are counted.
    box_.layout_.lineStart(box_.top_ + rows);
    last = std::min<qsizetype>(box_.layout_.knownLineCount(), box_.top_ + rows);
  }
  const qsizetype caretAt = box_.preedit_.isEmpty() ? -1 : box_.caretLine();
  for (qsizetype line = first; line < last; ++line) {
    const QPointF origin = box_.lineOrigin(line);
    const int y = static_cast<int>(origin.y());
    // bottom() is the last row of pixels inside the rectangle, hence the + 1: with rows 0 to 99
    // dirty, a line at 100 is skipped.
    if (y >= dirty.bottom() + 1 || y + height <= dirty.top()) continue;
    const qsizetype start = box_.layout_.lineStart(line);
    const qsizetype end = box_.layout_.contentEnd(line);
    const double left = origin.x() + box_.layout_.lineLeft(line);
    QList<QTextLayout::FormatRange> selections;
    // The range counts from the line's start: 95 to 110 selected in a line from 100 to 140 gives
    // start 0, length 10.
    if (selFrom < end && selTo > start) {
      const qsizetype from = std::max(selFrom, start);
      selections.append({static_cast<int>(from - start),
                         static_cast<int>(std::min(selTo, end) - from), selected});
    }
    if (line == caretAt) {
      preeditLayout(line)->draw(&painter, QPointF(left, y));
    } else {
      box_.layout_.shaped(line).draw(&painter, QPointF(left, y), selections);
    }
    // A selected line break shows as a blank's width of selection after the line.
    const qsizetype next = box_.layout_.lineEnd(line);
    // The break has to lie wholly in the selection: with the content ending at 140 and the next
    // line at 142, it must reach from 140 or before to 142 or beyond.
    if (end < next && selFrom <= end && selTo >= next && selFrom < selTo) {
      const double width = box_.layout_.blankWidth();
      const double x = box_.layout_.isRightToLeft(line)
                           ? left - width
                           : left + box_.layout_.shaped(line).lineAt(0).naturalTextWidth();
      painter.fillRect(QRectF(x, y, width, height), selected.background());
    }
  }
  // -1 means that no drag is over the box.
  if (box_.dropCaret_ >= 0) {
    const qsizetype line = box_.layout_.lineOf(box_.dropCaret_);
    const QPointF origin = box_.lineOrigin(line);
    const int y = static_cast<int>(origin.y());
    const int x =
        static_cast<int>(std::lround(origin.x() + box_.layout_.xOf(line, box_.dropCaret_)));
    painter.fillRect(QRect(x, y, 1, height), textColor);
  }
  if (box_.hasFocus() && box_.caretOn_ && !box_.readOnly_ && !box_.followCaret_) {
    const QRect at = caretRect();
    // The caret's line may be scrolled out above or below the view, and then nothing is filled.
    if (at.bottom() >= 0 && at.top() < box_.viewport()->height()) painter.fillRect(at, textColor);
  }
}

}  // namespace tainor
