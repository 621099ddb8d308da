// Paints a text box's layout: the visible lines with the selection (a selected line break
// as a blank's width after its line), an input method's composition inline at the caret,
// the caret of a drop and the blinking caret. It reads the box and changes nothing.
#pragma once

#include <QRect>
#include <QTextLayout>
#include <memory>

class QPainter;

namespace tainor {

class TextBox;

class TextBoxRenderer {
 public:
  explicit TextBoxRenderer(const TextBox& box) : box_(box) {}

  // The lines that cross `dirty`, in the viewport's coordinates.
  void paint(QPainter& painter, const QRect& dirty) const;
  // Where the caret is drawn (after the composition's own caret while one is composed).
  QRect caretRect() const;

 private:
  // The caret's line with the composition put in at the caret, underlined or as the input
  // method formats it.
  std::unique_ptr<QTextLayout> preeditLayout(qsizetype line) const;

  const TextBox& box_;
};

}  // namespace tainor
