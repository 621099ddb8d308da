#include "platform/errorbox.h"

#include <tainor/errors.h>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QStyle>
#include <exception>

namespace tainor {

namespace {

int handlerDepth = 0;
std::exception_ptr nestedError;

QString MessageOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const Exception& e) {
    return QString::fromStdU16String(e.message());
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
}

constexpr QChar kEllipsis = QChar(0x2026);

// The first and last characters of a text cut to `length`, with "…" between them; a
// surrogate pair is never split.
QString CutMiddle(QStringView text, qsizetype length) {
  qsizetype head = (length - 1) / 2;
  qsizetype tail = length - 1 - head;
  if (head > 0 && text[head - 1].isHighSurrogate()) --head;
  if (tail > 0 && text[text.size() - tail].isLowSurrogate()) --tail;
  QString cut;
  cut.reserve(head + 1 + tail);
  cut.append(text.first(head)).append(kEllipsis).append(text.last(tail));
  return cut;
}

bool IsBlank(QChar c) { return c.isSpace(); }

// The error box. Its text is the whole message, and Ctrl+C copies it (Qt's message box
// copies only on Windows), or what the mouse selected of it; a message too long to be laid
// out whole is shown by a label of its own, with Qt's label taken out of the layout and
// hidden, so that nothing lays out the whole text. The message takes no focus, as a Windows
// message box's text takes none: the keyboard stays on the button, and screen readers that
// read with a box only the labels that take no focus read the message.
class ErrorBox : public QMessageBox {
 public:
  ErrorBox(QMessageBox::Icon icon, const QString& message, QWidget* parent)
      : QMessageBox(icon, QStringLiteral("TAINOR"), message, QMessageBox::Ok, parent) {
    const QString shown = ErrorBoxShownText(message);
    shown_ = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (shown != message && shown_ && layout()) {
      auto* label = new QLabel(shown, this);
      label->setObjectName(QStringLiteral("ErrorBoxShownText"));
      label->setTextFormat(Qt::PlainText);
      label->setWordWrap(true);
      label->setAlignment(shown_->alignment());
      label->setContentsMargins(shown_->contentsMargins());
      label->setIndent(shown_->indent());
      delete layout()->replaceWidget(shown_, label);
      shown_->hide();
      shown_ = label;
    }
    TakeNoFocus();
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event == QKeySequence::Copy) {
      QGuiApplication::clipboard()->setText(
          shown_ && shown_->hasSelectedText() ? shown_->selectedText() : text());
      return;
    }
    QMessageBox::keyPressEvent(event);
  }

  // A change of style sets the label's interaction again, and with it its focus.
  void changeEvent(QEvent* event) override {
    QMessageBox::changeEvent(event);
    if (event->type() == QEvent::StyleChange) TakeNoFocus();
  }

 private:
  void TakeNoFocus() {
    if (!shown_) return;
    shown_->setTextInteractionFlags(Qt::TextInteractionFlags(
        style()->styleHint(QStyle::SH_MessageBox_TextInteractionFlags, nullptr, this)));
    shown_->setFocusPolicy(Qt::NoFocus);
  }

  QLabel* shown_ = nullptr;
};

}  // namespace

QString ErrorBoxShownText(const QString& text) {
  if (text.size() <= kErrorBoxWholeText) return text;
  QString shown;
  qsizetype at = 0;
  while (at < text.size()) {
    qsizetype end = at;
    const bool blank = IsBlank(text[at]);
    while (end < text.size() && IsBlank(text[end]) == blank) ++end;
    const QStringView run = QStringView(text).sliced(at, end - at);
    if (!blank && run.size() > kErrorBoxRun) {
      shown.append(CutMiddle(run, kErrorBoxRun));
    } else {
      shown.append(run);
    }
    at = end;
  }
  if (shown.size() > kErrorBoxWholeText) shown = CutMiddle(shown, kErrorBoxWholeText);
  return shown;
}

QString ErrorBoxText(const QString& message) {
  if (!message.isEmpty() && message.back().unicode() > u'.') return message + u'.';
  return message;
}

void ShowErrorBox(const QString& message) {
  // The application's title is the caption of every error box.
  ErrorBox box(QMessageBox::Critical, ErrorBoxText(message), QApplication::activeWindow());
  // A screen reader names the icon as the box's kind.
  if (auto* icon = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
    icon->setAccessibleName(QStringLiteral("Ошибка"));
  box.exec();
}

void ShowNoticeBox(const QString& message, QWidget* parent) {
  ErrorBox box(QMessageBox::Information, message, parent ? parent : QApplication::activeWindow());
  if (auto* icon = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
    icon->setAccessibleName(QStringLiteral("Сообщение"));
  box.exec();
}

void RunHandler(const std::function<void()>& handler) {
  ++handlerDepth;
  std::exception_ptr error;
  try {
    handler();
  } catch (...) {
    error = std::current_exception();
  }
  --handlerDepth;
  if (handlerDepth > 0) {
    if (error && !nestedError) nestedError = error;
    return;
  }
  if (!error) std::swap(error, nestedError);
  nestedError = nullptr;
  if (error) ShowErrorBox(MessageOf(error));
}

void RethrowNestedError() {
  if (!nestedError) return;
  std::exception_ptr error;
  std::swap(error, nestedError);
  std::rethrow_exception(error);
}

}  // namespace tainor
