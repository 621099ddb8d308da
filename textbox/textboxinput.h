// The input handling of a text box: the keys (moves, selection, editing, Return, the keys
// a single line leaves to the window), the mouse (clicks, double- and triple-clicks,
// selecting by dragging with scrolling past the edge, the middle button's paste) and input
// methods (the composition, committed by a click). The edits themselves are the box's.
#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QPoint>
#include <QVariant>

class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;

namespace tainor {

class TextBox;

class TextBoxInput {
 public:
  explicit TextBoxInput(TextBox& box) : box_(box) {}

  // True for the keys the box takes before the window's shortcuts.
  bool isOwnShortcut(const QKeyEvent* event) const;
  void keyPress(QKeyEvent* event);
  void mousePress(QMouseEvent* event);
  void mouseMove(QMouseEvent* event);
  void mouseRelease(QMouseEvent* event);
  void mouseDoubleClick(QMouseEvent* event);
  void inputMethod(QInputMethodEvent* event);
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const;
  // The timer of scrolling while a selection is dragged past the top or the bottom.
  bool autoScrollTick(int timerId);
  // While the mouse selects, the selection is handed to PRIMARY only once it is released.
  bool isSelecting() const { return selecting_; }

 private:
  bool handleStandardKey(QKeyEvent* event);
  bool isTypedText(const QKeyEvent* event) const;
  void commitPreedit();

  TextBox& box_;
  bool selecting_ = false;
  bool wordSelecting_ = false;
  qsizetype wordAnchorStart_ = 0;
  qsizetype wordAnchorEnd_ = 0;
  bool mayDrag_ = false;
  QPoint pressPoint_;
  QElapsedTimer sinceDoubleClick_;
  QPoint doubleClickPoint_;
  int autoScroll_ = 0;
  QPoint lastMouse_;
  QBasicTimer autoScrollTimer_;
};

}  // namespace tainor
