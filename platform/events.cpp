#include "platform/events.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>
#include <QWindow>

#include "platform/errorbox.h"
#include "textbox/textbox.h"

namespace tainor {

namespace {

// What a key-press handler is given as a typed character: printable characters and
// the control codes 1 to 26 (Ctrl+letter; Backspace is 8, Enter 13) and 27 (Escape).
// X11 also gives Delete and Shift+Delete the text "\x7f", yet they type nothing: such
// keys go to the box untouched, like the arrows, Home and End, which carry no text.
bool IsTypedCharacter(char16_t c) {
  if (c >= 1 && c <= 27) return true;
  return QChar(c).category() != QChar::Other_Control;
}

class KeyPressFilter : public QObject {
 public:
  KeyPressFilter(QWidget* edit, std::function<void(char16_t&)> handler)
      : QObject(edit), handler_(std::move(handler)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) return false;
    // A real Ctrl+V carries "\x16", a synthesised one "v": both are characters here.
    const QString text = key->text();
    bool discard = false;
    for (const QChar c : text) {
      char16_t typed = c.unicode();
      if (!IsTypedCharacter(typed)) continue;
      RunHandler([&] { handler_(typed); });
      if (typed == 0) discard = true;
    }
    // A refused key is heard, as in the system's number-only boxes.
    if (discard) QApplication::beep();
    return discard;
  }

 private:
  std::function<void(char16_t&)> handler_;
};

}  // namespace

void OnClick(QAbstractButton* button, std::function<void()> handler) {
  QObject::connect(
      button, &QAbstractButton::clicked, button, [button, handler = std::move(handler)] {
        QWidget* window = button->window();
        const bool hadFocus = QGuiApplication::focusWindow() == window->windowHandle();
        RunHandler(handler);
        // A dialog that the handler showed (a file dialog, the error box)
        // can leave the window without the keyboard when it closes: openbox
        // may give the window the focus back while the dialog is still
        // modal, and Qt then never makes it active again (keys go nowhere);
        // or no window gets the focus at all. The keyboard comes back to
        // the window and to the button.
        if (hadFocus && window->isVisible() && QApplication::activeWindow() != window) {
          if (QGuiApplication::focusWindow() == window->windowHandle())
            QApplication::setActiveWindow(window);
          else
            window->activateWindow();
          if (button->isVisible() && button->isEnabled()) button->setFocus();
        }
      });
}

void OnClick(QAction* item, std::function<void()> handler) {
  QObject::connect(item, &QAction::triggered, item,
                   [handler = std::move(handler)] { RunHandler(handler); });
}

void OnTextChange(QLineEdit* edit, std::function<void()> handler) {
  QObject::connect(edit, &QLineEdit::textChanged, edit,
                   [handler = std::move(handler)] { RunHandler(handler); });
}

void SetEditText(QLineEdit* edit, const QString& text) {
  edit->setText(text);
  RethrowNestedError();
}

void OnTextChange(TextBox* box, std::function<void()> handler) {
  QObject::connect(box, &TextBox::textChanged, box,
                   [handler = std::move(handler)] { RunHandler(handler); });
}

void SetEditText(TextBox* box, const QString& text) {
  box->setText(text);
  RethrowNestedError();
}

void OnUserPick(QComboBox* list, std::function<void()> handler) {
  QObject::connect(list, &QComboBox::activated, list,
                   [handler = std::move(handler)] { RunHandler(handler); });
}

void OnUserCheck(QRadioButton* radio, std::function<void()> handler) {
  QObject::connect(radio, &QAbstractButton::toggled, radio,
                   [handler = std::move(handler)](bool checked) {
                     if (checked) RunHandler(handler);
                   });
}

void Uncheck(QRadioButton* radio) {
  if (!radio->isChecked()) return;
  const bool exclusive = radio->autoExclusive();
  radio->setAutoExclusive(false);
  radio->setChecked(false);
  radio->setAutoExclusive(exclusive);
}

void OnKeyPress(QWidget* edit, std::function<void(char16_t&)> handler) {
  edit->installEventFilter(new KeyPressFilter(edit, std::move(handler)));
}

}  // namespace tainor
