// The multi-line text box of the windows (the input box, the output box, the help texts).
//
// Three parts, as Qt's own text box has them: the document (textdocument.h: the text
// exactly as set, the edits and their undo steps, character and word boundaries), the
// layout (textlayout.h: where the visual lines start, the visible ones shaped by Qt)
// and this widget, the view: the caret, the selection, the edits, scrolling. As Kate's
// view is, it is cut into parts of one job each, which it owns and hands its events to:
// the renderer that paints the layout (textboxrenderer.h), the input handling of keys,
// the mouse and input methods (textboxinput.h), and the clipboard, PRIMARY and
// drag-and-drop (textboxclipboard.h). Its accessible text is textboxaccessible.
//
// It keeps its text exactly as set: CR LF, a lone CR, a lone LF, U+2028 and U+2029 all
// show as line breaks and stay what they are, U+00A0 stays U+00A0. Return types CR LF,
// and pasted or dropped lone breaks become CR LF; copies go out with LF line ends. Tab
// moves the focus. Only the visible lines are laid out and painted; a long text is laid
// out from the top of the view first and the rest in slices while the window stays live.
//
// The change rule lives here: textChanged() is emitted once per real change of the text,
// whoever made it (typing, deleting, pasting, dropping, undo, setText), before the
// statement that changed it returns; the same text set again emits nothing.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QInputMethodEvent>
#include <QString>
#include <QTextLayout>
#include <functional>
#include <memory>

#include "textbox/textdocument.h"
#include "textbox/textlayout.h"

class QMenu;

namespace tainor {

class TextBoxClipboard;
class TextBoxInput;
class TextBoxRenderer;

class TextBox : public QAbstractScrollArea {
  Q_OBJECT
  Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)
  Q_PROPERTY(bool singleLine READ isSingleLine WRITE setSingleLine)

 public:
  explicit TextBox(QWidget* parent = nullptr);
  ~TextBox() override;

  // The whole text; no copy is made.
  const QString& text() const { return document_.text(); }
  bool isEmpty() const { return document_.isEmpty(); }
  // Replaces the whole text in one step; the caret goes to the start and the undo history
  // is cleared. A text equal to the box's text changes nothing and emits nothing.
  void setText(const QString& text);
  const TextDocument& document() const { return document_; }
  const TextLayout& layout() const { return layout_; }

  bool isReadOnly() const { return readOnly_; }
  void setReadOnly(bool readOnly);
  // The single-line form (the key box): one line scrolled sideways, no scroll bar, line
  // breaks shown as blanks and kept; Return, Up and Down are left to the window.
  bool isSingleLine() const { return layout_.isSingleLine(); }
  void setSingleLine(bool singleLine);

  // Positions are offsets in UTF-16 code units; the caret and the selection's ends always
  // sit between characters (grapheme clusters: a letter with its marks, a surrogate pair,
  // an emoji sequence, CR LF).
  qsizetype cursorPosition() const { return caret_; }
  qsizetype anchorPosition() const { return anchor_; }
  void setCursorPosition(qsizetype position);
  void setSelection(qsizetype anchor, qsizetype position);
  bool hasSelectedText() const { return caret_ != anchor_; }
  QString selectedText() const;
  qsizetype nextCharacter(qsizetype position) const { return document_.nextCharacter(position); }
  qsizetype previousCharacter(qsizetype position) const {
    return document_.previousCharacter(position);
  }

  void selectAll();
  // To the start or the end of the line (of the text in the single-line form).
  void home(bool select);
  void end(bool select);
  void copy() const;
  void cut();
  void paste();
  void deleteSelection();
  void undo();
  void redo();
  bool isUndoAvailable() const { return document_.canUndo(); }
  bool isRedoAvailable() const { return document_.canRedo(); }
  // An edit as one undo step (what a screen reader's editing asks for).
  void replaceText(qsizetype from, qsizetype to, const QString& text);

  // How a paste waits for its text, which is read and converted off the window's thread (a
  // copy of another program under X11 read on an X connection of its own): in place unless
  // set; the window runs it as one of its long steps (platform/longstep.h). The paste is
  // one undo step whichever way it waited.
  using PasteWait = std::function<void(const std::function<void()>& work)>;
  void setPasteWait(PasteWait wait);

  // Undo, Redo, Cut, Copy, Paste, Delete, Select All, in the desktop's language (Qt's
  // own translations of its text boxes' menu).
  QMenu* createStandardContextMenu();

  // The layout: visual lines, each from its start to the next line's start.
  qsizetype lineCount() const { return layout_.lineCount(); }
  qsizetype lineStart(qsizetype line) const { return layout_.lineStart(line); }
  qsizetype lineOfCursor() const { return caretLine(); }
  qsizetype firstVisibleLine() const { return top_; }
  // Where a character is painted, in the viewport's coordinates (empty when it is not in
  // view), and the position nearest to a point there.
  QRect characterRectangle(qsizetype position) const;
  qsizetype positionAtPoint(QPoint viewportPoint) const;

  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  QSize sizeHint() const override;

 signals:
  void textChanged();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void changeEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  friend class TextBoxClipboard;
  friend class TextBoxInput;
  friend class TextBoxRenderer;
  using Edit = TextDocument::Edit;
  // Room between the frame and the text, as Qt's text boxes leave it (a line edit less).
  static constexpr int kMargin = 4;
  static constexpr int kLineEditMargin = 2;

  qsizetype caretLine() const;
  qsizetype hit(QPoint viewportPoint, bool* atEnd, bool clampToView) const;
  // Where a line's text starts in the viewport (its lineLeft() included for the
  // single line, which is scrolled sideways).
  QPointF lineOrigin(qsizetype line) const;
  int visibleLines() const;
  int lineHeight() const { return layout_.lineHeight(); }
  double wrapWidth() const;

  void edit(qsizetype position, qsizetype length, const QString& text, Edit kind);
  void insertTyped(const QString& text, Edit kind);
  // Undo or redo: the document steps through its history, then the edit is done.
  void stepHistory(bool (TextDocument::*step)(TextDocument::Change*, qsizetype*));
  void editDone(qsizetype position, const QString& removed, const QString& inserted);
  void moveCaret(qsizetype position, bool select, bool atLineEnd = false);
  void moveVertically(qsizetype lines, bool select);
  void selectionChanged(qsizetype oldAnchor, qsizetype oldCaret);
  void scrollToCaret();
  // The layout knows the caret's line, or will within `slack` more characters.
  bool caretLaidOut(qsizetype slack) const;
  void updateScrollBar();
  void relayoutKeepingTop(const std::function<void()>& change);
  void layoutInSlices();
  void restartBlink();

  TextDocument document_;
  TextLayout layout_{document_};
  bool readOnly_ = false;
  qsizetype caret_ = 0;
  qsizetype anchor_ = 0;
  bool caretAtLineEnd_ = false;  // the caret at a soft break shows at the end of the line above
  double goalX_ = -1;            // kept by Up, Down, Page Up and Page Down
  qsizetype top_ = 0;
  double scrollX_ = 0;        // the single line scrolled sideways
  bool followCaret_ = false;  // the view goes to the caret once the slices reach it
  // An input method's composition, drawn inline at the caret until it is committed.
  QString preedit_;
  int preeditCursor_ = 0;
  QList<QInputMethodEvent::Attribute> preeditAttributes_;
  bool caretOn_ = true;
  qsizetype dropCaret_ = -1;  // where a drag would drop, while it is over the box
  QBasicTimer blinkTimer_;
  QBasicTimer sliceTimer_;
  std::unique_ptr<TextBoxRenderer> renderer_;
  std::unique_ptr<TextBoxInput> input_;
  std::unique_ptr<TextBoxClipboard> clipboard_;
};

}  // namespace tainor
