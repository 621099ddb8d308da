// The multi-line text box of the windows (the input box, the output box, the help texts).
//
// It keeps its text exactly as set: CR LF, a lone CR, a lone LF, U+2028 and U+2029 all
// show as line breaks and stay what they are, U+00A0 stays U+00A0. Return types CR LF.
// Lines wrap at the box's width after blanks; a word longer than the line breaks at the
// width. Only the visible lines are painted, from a list of line starts that an edit
// updates from the line before the edited one until the old breaks come back, so a step
// costs the same whatever the length of the text (text without blanks, where every later
// break moves, is wrapped again from the edit on, at memory speed).
//
// The change rule lives here: textChanged() is emitted once per real change of the text,
// whoever made it (typing, deleting, pasting, undo, setText), before the statement that
// changed it returns; the same text set again emits nothing.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QMenu;

namespace tainor {

class TextBox : public QAbstractScrollArea {
  Q_OBJECT
  Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)

 public:
  explicit TextBox(QWidget* parent = nullptr);
  ~TextBox() override;

  // The whole text; no copy is made.
  const QString& text() const { return text_; }
  bool isEmpty() const { return text_.isEmpty(); }
  // Replaces the whole text in one step; the caret goes to the start and the undo history
  // is cleared. A text equal to the box's text changes nothing and emits nothing. A
  // change handler's error (OnTextChange) is raised here, after the change.
  void setText(const QString& text);

  bool isReadOnly() const { return readOnly_; }
  void setReadOnly(bool readOnly);

  // Positions are offsets in UTF-16 code units; the caret and the selection's ends always
  // sit between characters (a surrogate pair, a letter with its combining marks and CR LF
  // are each one character).
  qsizetype cursorPosition() const { return caret_; }
  qsizetype anchorPosition() const { return anchor_; }
  void setCursorPosition(qsizetype position);
  void setSelection(qsizetype anchor, qsizetype position);
  bool hasSelectedText() const { return caret_ != anchor_; }
  QString selectedText() const;
  qsizetype nextCharacter(qsizetype position) const;
  qsizetype previousCharacter(qsizetype position) const;

  void selectAll();
  void copy() const;
  void cut();
  void paste();
  void deleteSelection();
  void undo();
  void redo();
  bool isUndoAvailable() const { return !undo_.empty(); }
  bool isRedoAvailable() const { return !redo_.empty(); }

  // Undo, Redo, Cut, Copy, Paste, Delete, Select All, in the desktop's language (Qt's
  // own translations of its text boxes' menu).
  QMenu* createStandardContextMenu();

  // The layout: visual lines, each from its start to the next line's start.
  qsizetype lineCount() const;
  qsizetype lineStart(qsizetype line) const;
  qsizetype lineOfCursor() const;
  qsizetype firstVisibleLine() const { return top_; }
  // Where a character is painted, in the viewport's coordinates (empty when it is not in
  // view), and the position nearest to a point there.
  QRect characterRectangle(qsizetype position) const;
  qsizetype positionAtPoint(QPoint viewportPoint) const;
  // The line starts a layout of the whole text from scratch gives (for checking).
  std::vector<qsizetype> freshLineStarts() const;
  std::vector<qsizetype> lineStarts() const;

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
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void changeEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  struct Metrics;
  struct Edit {
    qsizetype position;
    QString removed;
    QString inserted;
    qsizetype anchorBefore;
    qsizetype caretBefore;
    bool typing;
  };
  struct Wrapped {
    qsizetype next;  // start of the following line
    bool hardBreak;  // the line ends with a line break
  };
  enum class Step { Typing, Other };

  Metrics& metrics() const;
  Wrapped wrapLine(qsizetype start) const;
  void layoutAll() const;
  void ensureLayout() const;
  void relayout(qsizetype position, qsizetype removed, qsizetype inserted);
  qsizetype lineOf(qsizetype position) const;
  qsizetype caretLine() const;
  qsizetype contentEnd(qsizetype line) const;
  bool softStart(qsizetype line) const;
  double xOf(qsizetype line, qsizetype position) const;
  qsizetype positionAt(qsizetype line, double x, bool* atEnd) const;
  qsizetype hit(QPoint viewportPoint, bool* atEnd) const;
  int visibleLines() const;
  int lineHeight() const;
  double wrapWidth() const;
  QRect caretRect() const;
  qsizetype snap(qsizetype position) const;
  qsizetype wordStart(qsizetype position) const;
  qsizetype wordEnd(qsizetype position) const;

  void replace(qsizetype position, qsizetype length, const QString& text, Step step);
  void splice(qsizetype position, qsizetype length, const QString& text);
  void editDone(qsizetype position, const QString& removed, const QString& inserted);
  void insertTyped(const QString& text, Step step);
  void moveCaret(qsizetype position, bool select, bool atLineEnd = false);
  void moveVertically(qsizetype lines, bool select);
  void scrollToCaret();
  void updateScrollBar();
  void restartBlink();
  void notifyAccessibility(qsizetype position, const QString& removed, const QString& inserted);
  bool handleStandardKey(QKeyEvent* event);
  bool isTypedText(const QKeyEvent* event) const;

  QString text_;
  bool readOnly_ = false;
  qsizetype caret_ = 0;
  qsizetype anchor_ = 0;
  bool caretAtLineEnd_ = false;  // the caret at a soft break shows at the end of the line above
  double goalX_ = -1;            // kept by Up, Down, Page Up and Page Down
  qsizetype top_ = 0;
  mutable std::vector<qsizetype> lines_;
  mutable bool layoutDirty_ = true;
  mutable double laidOutWidth_ = -1;
  mutable std::shared_ptr<Metrics> metrics_;
  std::vector<Edit> undo_;
  std::vector<Edit> redo_;
  bool typingRun_ = false;
  QString preedit_;
  int preeditCursor_ = 0;
  bool caretOn_ = true;
  bool selecting_ = false;
  bool wordSelecting_ = false;
  qsizetype wordAnchorStart_ = 0;
  qsizetype wordAnchorEnd_ = 0;
  int autoScroll_ = 0;
  QPoint lastMouse_;
  QBasicTimer blinkTimer_;
  QBasicTimer autoScrollTimer_;
};

// The box's change handler (Memo1Change); it runs through RunHandler.
void OnTextChange(TextBox* box, std::function<void()> handler);

}  // namespace tainor
