// A text box's exchange with other programs and other boxes: copies (with LF line ends),
// pastes (lone breaks become CR LF), the PRIMARY selection offered from every selection
// and pasted by the middle button, and drag-and-drop in both directions (a move inside
// the box one undo step).
#pragma once

#include <QPointer>
#include <QtGlobal>

class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;

namespace tainor {

class TextBox;

class TextBoxClipboard {
 public:
  explicit TextBoxClipboard(TextBox& box) : box_(box) {}
  // The selection handed out stays what it was after the box is gone.
  ~TextBoxClipboard();

  void copy() const;
  void cut();
  void paste();
  // The middle button's paste at the caret.
  void pasteSelection();
  // The selection becomes the PRIMARY selection, its text read when another program asks.
  void offerPrimary();
  // Before the text changes, the selection handed to PRIMARY takes its text.
  void keepSelectionForPrimary();

  // Drags the selection out; a move into another program takes it out of the box.
  void startDrag();
  void dragEnter(QDragEnterEvent* event);
  void dragMove(QDragMoveEvent* event);
  void dragLeave(QDragLeaveEvent* event);
  void drop(QDropEvent* event);

 private:
  QMimeData* selectionMimeData() const;

  TextBox& box_;
  QPointer<QMimeData> primary_;
  bool movedByDrop_ = false;
};

}  // namespace tainor
