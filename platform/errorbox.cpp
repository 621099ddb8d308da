#include "platform/errorbox.h"

#include <tainor/errors.h>
#include <QApplication>
#include <QMessageBox>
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

}  // namespace

QString ErrorBoxText(const QString& message) {
  if (!message.isEmpty() && message.back().unicode() > u'.') return message + u'.';
  return message;
}

void ShowErrorBox(const QString& message) {
  // The application's title is the caption of every error box.
  QMessageBox box(QMessageBox::Critical, QStringLiteral("TAINOR"), ErrorBoxText(message),
                  QMessageBox::Ok, QApplication::activeWindow());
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
