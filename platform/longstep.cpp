#include "platform/longstep.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

namespace tainor {

namespace {

int runningSteps = 0;

// The window manager's close requests (the close box, Alt+F4) are no input to Qt, so the
// wait would take them; they are held back and made again once the step is done.
class CloseRequestsHeld : public QObject {
 public:
  CloseRequestsHeld() { qApp->installEventFilter(this); }
  ~CloseRequestsHeld() override {
    qApp->removeEventFilter(this);
    for (const QPointer<QWidget>& window : held_) {
      if (window) QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Close || !event->spontaneous() || !watched->isWidgetType()) {
      return false;
    }
    auto* window = static_cast<QWidget*>(watched);
    if (!window->isWindow()) return false;
    if (!held_.contains(window)) held_.push_back(window);
    event->ignore();
    return true;
  }

 private:
  QList<QPointer<QWidget>> held_;
};

// A busy bar without a cancel button: the work cannot be stopped halfway, as a handler
// that did it itself could not be.
std::unique_ptr<QProgressDialog> ShowProgress(QWidget* window, const QString& what) {
  auto progress = std::make_unique<QProgressDialog>(what, QString(), 0, 0, window);
  progress->setWindowTitle(QStringLiteral("TAINOR"));
  progress->setObjectName(QStringLiteral("LongStepProgress"));
  progress->setMinimumDuration(0);
  progress->setAutoClose(false);
  progress->setAutoReset(false);
  progress->show();
  QApplication::setOverrideCursor(Qt::BusyCursor);
  return progress;
}

}  // namespace

bool LongStepRunning() { return runningSteps > 0; }

void RunLongStep(QWidget* window, const QString& what, const std::function<void()>& work) {
  struct Outcome {
    std::atomic<bool> done{false};
    std::exception_ptr error;
  };
  Outcome outcome;
  QAbstractEventDispatcher* const dispatcher = QAbstractEventDispatcher::instance();
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      outcome.error = std::current_exception();
    }
    outcome.done.store(true, std::memory_order_release);
    if (dispatcher) dispatcher->wakeUp();
  });

  ++runningSteps;
  {
    CloseRequestsHeld closeRequests;
    std::unique_ptr<QProgressDialog> progress;
    QTimer progressDue;
    progressDue.setSingleShot(true);
    QObject::connect(&progressDue, &QTimer::timeout, [&] {
      if (!outcome.done.load(std::memory_order_acquire)) progress = ShowProgress(window, what);
    });
    progressDue.start(kProgressDelayMs);
    // Not a QEventLoop: QCoreApplication::exit() ends every running loop, and this wait
    // must last until the work has ended whatever happens meanwhile.
    while (!outcome.done.load(std::memory_order_acquire)) {
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                      QEventLoop::WaitForMoreEvents);
    }
    if (progress) {
      QApplication::restoreOverrideCursor();
      progress->hide();
    }
  }
  --runningSteps;
  // Input held back during the wait is taken up again only when the X11 event source is
  // woken; without a wake it would wait for the next event from the X server.
  if (dispatcher) dispatcher->wakeUp();
  worker.join();
  if (outcome.error) std::rethrow_exception(outcome.error);
}

}  // namespace tainor
