// A text box's exchange with other programs and other boxes: copies (with LF line ends),
// pastes (lone breaks become CR LF), the PRIMARY selection offered from every selection
// and pasted by the middle button, and drag-and-drop in both directions (a move inside
// the box one undo step).
#pragma once

#include <QClipboard>
#include <QPointer>
#include <QtGlobal>
#include <functional>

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

  // How a paste waits for its text (TextBox::setPasteWait).
  void setWait(std::function<void(const std::function<void()>&)> wait) { wait_ = std::move(wait); }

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
  // The text of the clipboard or of PRIMARY as the box takes it, lone breaks as CR LF.
  QString pastedText(QClipboard::Mode mode) const;

  TextBox& box_;
  std::function<void(const std::function<void()>&)> wait_;
  QPointer<QMimeData> primary_;
  bool movedByDrop_ = false;
};

}  // namespace tainor
