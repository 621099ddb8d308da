#include "platform/accessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextLayout>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace tainor {

namespace {

// Return and the keypad's Enter press the focused push button at once, as a click does.
class ReturnPressesButton : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (!enter || modifiers != Qt::NoModifier || key->isAutoRepeat()) return false;
    auto* button = static_cast<QPushButton*>(watched);
    if (!button->isEnabled()) return false;
    button->click();
    return true;
  }
};

// A status text ("Готово!", "Файл выбран"): Orca says a notification when it shows.
class StatusTextAccessible : public QAccessibleWidget {
 public:
  explicit StatusTextAccessible(QLabel* label)
      : QAccessibleWidget(label, QAccessible::Notification) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
      return static_cast<QLabel*>(widget())->text();
    }
    return QAccessibleWidget::text(t);
  }
};

// Qt makes a widget's interface while the widget is being built (every accessibility
// event makes one, and it is kept), before its class and properties are known: the
// one kept is dropped, and the next one asked for comes from the factory below.
void ForgetInterface(QWidget* widget) {
  if (QAccessibleInterface* kept = QAccessible::queryAccessibleInterface(widget))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(kept));
}

// Qt tells of "showing" for a widget shown after start and never of "visible": a screen
// reader that keeps what it learnt at start (Orca does) keeps it invisible, and its flat
// review skips it. Made known anew, as a new object whose states it has to ask for.
void MakeKnownAnew(QWidget* widget) {
  if (!QAccessible::isActive()) return;
  ForgetInterface(widget);
  QAccessibleEvent created(widget, QAccessible::ObjectCreated);
  QAccessible::updateAccessibility(&created);
}

// A status text that appears while its window has not the keyboard (a file dialog is
// just closing) may go unsaid: Orca heeds it, or not, depending on which window it
// believes active. It is told again once its window has the keyboard back.
class StatusTextAgain : public QObject {
 public:
  explicit StatusTextAgain(QLabel* label) : QObject(label), label_(label) {
    label->installEventFilter(this);
    label->window()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == label_) {
      if (event->type() == QEvent::Show) {
        pending_ = !label_->window()->isActiveWindow();
        MakeKnownAnew(label_);
      }
      if (event->type() == QEvent::Hide) pending_ = false;
    } else if (event->type() == QEvent::WindowActivate && pending_) {
      pending_ = false;
      if (label_->isVisible() && QAccessible::isActive()) {
        QAccessibleEvent shown(label_, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
      }
    }
    return false;
  }

 private:
  QLabel* label_;
  bool pending_ = false;
};

// A label that is part of a control's description (the explanation under a radio button,
// the lines of the about and usage windows) is told with that control, so a screen reader
// does not read it a second time as a loose label: it names the control it labels.
class DescribingLabelAccessible : public QAccessibleWidget {
 public:
  explicit DescribingLabelAccessible(QLabel* label)
      : QAccessibleWidget(label, QAccessible::StaticText) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return static_cast<QLabel*>(widget())->text();
    return QAccessibleWidget::text(t);
  }

  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation match) const override {
    auto related = QAccessibleWidget::relations(match);
    auto* control = widget()->property("describes").value<QObject*>();
    if ((match & QAccessible::Labelled) && control) {
      if (QAccessibleInterface* described = QAccessible::queryAccessibleInterface(control))
        related.append({described, QAccessible::Labelled});
    }
    return related;
  }
};

// A window of its own made from a plain widget (the about and usage windows): Qt calls
// it a client area, which AT-SPI shows as a filler.
class FormAccessible : public QAccessibleWidget {
 public:
  explicit FormAccessible(QWidget* form) : QAccessibleWidget(form, QAccessible::Dialog) {}
};

// The start and end of the piece of `text` around `offset` for one kind of boundary, as
// AT-SPI's "start" boundaries have it: a word runs from its start to the next word's
// start, a line to the next line's start. Every offset, the end of the text included,
// gets an answer (the end belongs to the last piece), so a reader that steps from piece
// to piece always reaches the end; Qt's default answer loops for good there by word.
std::pair<int, int> PieceAt(const QString& text, int offset, QAccessible::TextBoundaryType type) {
  const int length = int(text.size());
  offset = std::clamp(offset, 0, length);
  if (type == QAccessible::NoBoundary) return {0, length};
  const auto isBreak = [&text](int i) {
    return text[i] == u'\n' || text[i] == u'\r' || text[i] == QChar::ParagraphSeparator ||
           text[i] == QChar::LineSeparator;
  };
  if (type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary) {
    int start = offset;
    while (start > 0 && !isBreak(start - 1)) --start;
    // CR LF is one break: a start between its two halves moves back before the CR.
    if (start > 0 && start < length && text[start] == u'\n' && text[start - 1] == u'\r') --start;
    int end = offset;
    while (end < length && !isBreak(end)) ++end;
    if (end < length)
      end += (text[end] == u'\r' && end + 1 < length && text[end + 1] == u'\n') ? 2 : 1;
    return {start, end};
  }
  if (length == 0) return {0, 0};
  if (type == QAccessible::CharBoundary) {
    if (offset == length) return {length, length};
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.setPosition(offset);
    const int start = graphemes.isAtBoundary() ? offset : int(graphemes.toPreviousBoundary());
    graphemes.setPosition(offset);
    const int end = int(graphemes.toNextBoundary());
    return {std::max(start, 0), end < 0 ? length : end};
  }
  // Words and sentences: from the last start at or before the offset to the next start.
  const auto kind = type == QAccessible::SentenceBoundary ? QTextBoundaryFinder::Sentence
                                                          : QTextBoundaryFinder::Word;
  QTextBoundaryFinder finder(kind, text);
  const int at = std::min(offset, length - 1);
  int start = 0;
  int end = length;
  for (qsizetype p = finder.toNextBoundary(); p >= 0; p = finder.toNextBoundary()) {
    if (!(finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)) continue;
    if (p <= at) {
      start = int(p);
    } else {
      end = int(p);
      break;
    }
  }
  return {start, end};
}

// Qt's interface of a read-only QPlainTextEdit answers the text's end by word forever
// and gives the last character no attribute run; this one answers every offset.
class HelpTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit HelpTextAccessible(QPlainTextEdit* box)
      : QAccessibleWidget(box, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = box()->isReadOnly();
    s.editable = !box()->isReadOnly();
    s.multiLine = true;
    s.selectableText = true;
    return s;
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return box()->toPlainText();
    return QAccessibleWidget::text(t);
  }

  // QAccessibleTextInterface
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
    const QTextCursor cursor = box()->textCursor();
    if (selectionIndex != 0 || !cursor.hasSelection()) return;
    *startOffset = cursor.selectionStart();
    *endOffset = cursor.selectionEnd();
  }
  int selectionCount() const override { return box()->textCursor().hasSelection() ? 1 : 0; }
  void addSelection(int startOffset, int endOffset) override {
    setSelection(0, startOffset, endOffset);
  }
  void removeSelection(int selectionIndex) override {
    if (selectionIndex != 0) return;
    QTextCursor cursor = box()->textCursor();
    cursor.clearSelection();
    box()->setTextCursor(cursor);
  }
  void setSelection(int selectionIndex, int startOffset, int endOffset) override {
    if (selectionIndex != 0) return;
    QTextCursor cursor = box()->textCursor();
    cursor.setPosition(clamp(startOffset));
    cursor.setPosition(clamp(endOffset), QTextCursor::KeepAnchor);
    box()->setTextCursor(cursor);
  }
  int cursorPosition() const override { return box()->textCursor().position(); }
  void setCursorPosition(int position) override {
    QTextCursor cursor = box()->textCursor();
    cursor.setPosition(clamp(position));
    box()->setTextCursor(cursor);
  }
  QString text(int startOffset, int endOffset) const override {
    const QString all = plain();
    startOffset = std::clamp(startOffset, 0, int(all.size()));
    endOffset =
        endOffset < 0 ? int(all.size()) : std::clamp(endOffset, startOffset, int(all.size()));
    return all.mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return int(plain().size()); }

  QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                       int* endOffset) const override {
    const QString all = plain();
    const auto [start, end] = PieceAt(all, offset, type);
    *startOffset = start;
    *endOffset = end;
    return all.mid(start, end - start);
  }
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                           int* endOffset) const override {
    const QString all = plain();
    const int at = PieceAt(all, offset, type).first;
    if (at <= 0) {
      *startOffset = *endOffset = 0;
      return {};
    }
    return textAtOffset(at - 1, type, startOffset, endOffset);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                          int* endOffset) const override {
    const QString all = plain();
    const int after = PieceAt(all, offset, type).second;
    if (after >= all.size()) {
      *startOffset = *endOffset = int(all.size());
      return {};
    }
    return textAtOffset(after, type, startOffset, endOffset);
  }

  QRect characterRect(int offset) const override {
    QTextCursor cursor(box()->document());
    cursor.setPosition(clamp(offset));
    const QRect caret = box()->cursorRect(cursor);
    const QFontMetrics metrics(box()->font());
    const QString all = plain();
    const int width = offset < all.size() ? metrics.horizontalAdvance(all[offset]) : 1;
    const QPoint topLeft = box()->viewport()->mapToGlobal(caret.topLeft());
    return {topLeft, QSize(std::max(width, 1), caret.height())};
  }
  int offsetAtPoint(const QPoint& point) const override {
    const QPoint local = box()->viewport()->mapFromGlobal(point);
    if (!box()->viewport()->rect().contains(local)) return -1;
    return box()->cursorForPosition(local).position();
  }
  void scrollToSubstring(int startIndex, int endIndex) override {
    QTextCursor cursor = box()->textCursor();
    cursor.setPosition(clamp(endIndex));
    box()->setTextCursor(cursor);
    cursor.setPosition(clamp(startIndex));
    box()->setTextCursor(cursor);
  }
  // One run covers the whole text and its end: the box has one font and colour.
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    const int length = characterCount();
    if (offset < 0 || offset > length) {
      *startOffset = *endOffset = -1;
      return {};
    }
    *startOffset = 0;
    *endOffset = length;
    const QFont font = box()->font();
    QString attributes = QStringLiteral("font-family:\"%1\";font-size:%2pt;")
                             .arg(font.family())
                             .arg(QFontInfo(font).pointSizeF());
    if (font.bold()) attributes += QStringLiteral("font-weight:bold;");
    return attributes;
  }

 private:
  QPlainTextEdit* box() const { return static_cast<QPlainTextEdit*>(widget()); }
  QString plain() const { return box()->toPlainText(); }
  int clamp(int offset) const { return std::clamp(offset, 0, characterCount()); }
};

// A panel of a window (a plain frame with a name): Qt calls a frame a border, which AT-SPI
// shows as a frame, and Orca takes a frame for a window of its own: its flat review then
// reviews the panel alone, and finds it hidden when it was hidden at start.
class PanelAccessible : public QAccessibleWidget {
 public:
  explicit PanelAccessible(QWidget* panel) : QAccessibleWidget(panel, QAccessible::Pane) {}
};

QAccessibleInterface* Factory(const QString& /*className*/, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (auto* label = qobject_cast<QLabel*>(widget); label && label->property("statusText").toBool())
    return new StatusTextAccessible(label);
  if (auto* label = qobject_cast<QLabel*>(widget); label && label->property("describes").isValid())
    return new DescribingLabelAccessible(label);
  if (auto* box = qobject_cast<QPlainTextEdit*>(widget); box && box->isReadOnly())
    return new HelpTextAccessible(box);
  if (widget->metaObject() == &QFrame::staticMetaObject && !widget->accessibleName().isEmpty())
    return new PanelAccessible(widget);
  if (widget->isWindow() && widget->windowType() == Qt::Dialog &&
      widget->metaObject()->superClass() == &QWidget::staticMetaObject)
    return new FormAccessible(widget);
  return nullptr;
}

// Qt asks the factory installed last first; its own one for widgets comes with the
// QApplication, so this one is installed after it.
void InstallFactory() {
  static const bool installed = [] {
    QAccessible::installFactory(Factory);
    return true;
  }();
  (void)installed;
}

// The texts of the labels a control is described by, one after the other.
void Describe(QWidget* control) {
  // The labels are looked for in the control's form (which may not be a window yet).
  QWidget* form = control;
  while (!form->property("accessibleForm").toBool() && form->parentWidget())
    form = form->parentWidget();
  QStringList parts;
  const QStringList names =
      control->property("describedBy").toString().split(u' ', Qt::SkipEmptyParts);
  for (const QString& name : names) {
    if (auto* label = form->findChild<QLabel*>(name)) parts << label->text().trimmed();
  }
  control->setAccessibleDescription(parts.join(u' ').simplified());
}

// The item the list shows is the selected one of its list, whether open or closed, and
// a choice made on the closed list is said like the focus moving onto it.
void TrackChosenItem(QComboBox* list) {
  QObject::connect(list, &QComboBox::currentIndexChanged, list, [list](int index) {
    QItemSelectionModel* selection = list->view()->selectionModel();
    if (!selection) return;
    if (index < 0) {
      selection->clear();
      return;
    }
    const QModelIndex item =
        list->model()->index(index, list->modelColumn(), list->rootModelIndex());
    // Made current too: Qt then tells of the item as focused, which Orca says.
    selection->setCurrentIndex(item, QItemSelectionModel::ClearAndSelect);
  });
}

// The first control of the form's visible panels that takes the keyboard, in tab order.
QWidget* FirstControl(QWidget* form) {
  QWidget* widget = form;
  while ((widget = widget->nextInFocusChain()) != form) {
    if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) &&
        !widget->isWindow() && widget->window() == form)
      return widget;
  }
  return nullptr;
}

// A panel that appears shows its controls with it; Qt tells only of the panel. And when
// panels change, the keyboard must not stay on a control that went with the panel before
// (Qt leaves the focus nowhere then): once the handler has returned, it goes to the first
// control of the panel shown.
class PanelShowsControls : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* panel = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && QAccessible::isActive()) {
      // Qt tells of "showing" for the panel alone and never of "visible": a screen
      // reader that keeps what it learnt at start (Orca does) keeps the panel and its
      // controls invisible, and its flat review finds the panel blank. The panel and its
      // controls are made known anew, as new objects whose states it has to ask for.
      QList<QWidget*> widgets = panel->findChildren<QWidget*>();
      widgets.prepend(panel);
      for (QWidget* widget : widgets) ForgetInterface(widget);
      for (QWidget* widget : widgets) {
        QAccessibleEvent created(widget, QAccessible::ObjectCreated);
        QAccessible::updateAccessibility(&created);
      }
    }
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
      QPointer<QWidget> form = panel->window();
      QTimer::singleShot(0, form, [form] {
        if (!form || !form->isActiveWindow()) return;
        const QWidget* focus = form->focusWidget();
        if (focus && focus->isVisible()) return;
        if (QWidget* first = FirstControl(form)) first->setFocus(Qt::TabFocusReason);
      });
    }
    return false;
  }
};

// Qt can miss making a window active that has the keyboard (seen under openbox right
// after start: the window has the X focus, Qt has no active window, and keys go
// nowhere, though Alt still reaches the menu bar). Once things have settled, the window
// with the keyboard is made the active one.
void KeepActiveWindow() {
  static const bool connected = [] {
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [] {
      QTimer::singleShot(50, qApp, [] {
        QWindow* focus = QGuiApplication::focusWindow();
        if (!focus || QApplication::activeModalWidget() || QApplication::activePopupWidget())
          return;
        for (QWidget* window : QApplication::topLevelWidgets()) {
          if (window->windowHandle() == focus && window->isVisible() &&
              QApplication::activeWindow() != window)
            QApplication::setActiveWindow(window);
        }
      });
    });
    return true;
  }();
  (void)connected;
}

}  // namespace

void SetUpAccessibility(QWidget* form) {
  InstallFactory();
  KeepActiveWindow();
  form->setProperty("accessibleForm", true);
  for (QWidget* widget : form->findChildren<QWidget*>()) {
    if (qobject_cast<QLabel*>(widget) || qobject_cast<QPlainTextEdit*>(widget) ||
        widget->metaObject() == &QFrame::staticMetaObject)
      ForgetInterface(widget);
  }
  for (QPushButton* button : form->findChildren<QPushButton*>())
    button->installEventFilter(new ReturnPressesButton(button));
  QList<QWidget*> controls = form->findChildren<QWidget*>();
  controls.prepend(form);  // a window described by its labels, read when it opens
  for (QWidget* control : controls) {
    const QStringList names =
        control->property("describedBy").toString().split(u' ', Qt::SkipEmptyParts);
    for (const QString& name : names) {
      if (auto* label = form->findChild<QLabel*>(name))
        label->setProperty("describes", QVariant::fromValue(static_cast<QObject*>(control)));
    }
    if (!names.isEmpty()) Describe(control);
  }
  // Last: describing the form made its interface while it may not be a window yet.
  ForgetInterface(form);
  for (QComboBox* list : form->findChildren<QComboBox*>()) TrackChosenItem(list);
  for (QLabel* label : form->findChildren<QLabel*>()) {
    if (label->property("statusText").toBool()) new StatusTextAgain(label);
  }
  // The panels: plain frames (labels are frames too).
  for (QFrame* panel : form->findChildren<QFrame*>()) {
    if (panel->metaObject() == &QFrame::staticMetaObject)
      panel->installEventFilter(new PanelShowsControls(panel));
  }
}

void UpdateDescriptions(QLabel* label) {
  if (auto* control = qobject_cast<QWidget*>(label->property("describes").value<QObject*>()))
    Describe(control);
}

}  // namespace tainor
