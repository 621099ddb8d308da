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

#include "textbox/textbox.h"

namespace tainor {

namespace {

int runningSteps = 0;

// What the windows are kept from while the work runs. Input is refused, as a modal box
// refuses it: keys, the mouse, the wheel, touch and the context menu reach no widget, so no
// other handler can start. The window manager's close requests (the close box, Alt+F4) are
// not refused but held back and made again once the step is done.
//
// Not QEventLoop::ExcludeUserInputEvents: with it, Qt on X11 keeps a window that is shown
// meanwhile, the progress box, from ever being painted.
class InputRefused : public QObject {
 public:
  InputRefused() { qApp->installEventFilter(this); }
  ~InputRefused() override {
    qApp->removeEventFilter(this);
    for (const QPointer<QWidget>& window : closeRequests_) {
      if (window) QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::InputMethod:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TabletPress:
      case QEvent::TabletRelease:
      case QEvent::TabletMove:
      case QEvent::ContextMenu:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        return watched->isWidgetType() || watched->isWindowType();
      case QEvent::Shortcut:  // sent to an action as well as to a widget
        return true;
      case QEvent::Close:
        return HoldCloseRequest(watched, event);
      default:
        return false;
    }
  }

 private:
  bool HoldCloseRequest(QObject* watched, QEvent* event) {
    if (!event->spontaneous() || !watched->isWidgetType()) return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!window->isWindow()) return false;
    if (!closeRequests_.contains(window)) closeRequests_.push_back(window);
    event->ignore();
    return true;
  }

  QList<QPointer<QWidget>> closeRequests_;
};

// A busy bar, until the work tells how far it is, without a cancel button: the work cannot
// be stopped halfway, as a handler that did it itself could not be.
std::unique_ptr<QProgressDialog> ShowProgress(QWidget* window, const QString& what) {
  auto progress = std::make_unique<QProgressDialog>(what, QString(), 0, 0, window);
  progress->setWindowTitle(QStringLiteral("TAINOR"));
  progress->setObjectName(QStringLiteral("LongStepProgress"));
  progress->setMinimumDuration(0);
  progress->setAutoClose(false);
  progress->setAutoReset(false);
  // A title without buttons: there is nothing to minimise, and closing it would stop nothing.
  progress->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  progress->show();
  QApplication::setOverrideCursor(Qt::BusyCursor);
  return progress;
}

}  // namespace

bool LongStepRunning() { return runningSteps > 0; }

void RunLongStep(QWidget* window, const QString& what, const std::function<void()>& work) {
  RunLongStep(window, what, [&](StepProgress&) { work(); });
}

void RunLongStep(QWidget* window, const QString& what,
                 const std::function<void(StepProgress&)>& work) {
  struct Outcome {
    std::atomic<bool> done{false};
    std::exception_ptr error;
  };
  Outcome outcome;
  StepProgress told;
  QAbstractEventDispatcher* const dispatcher = QAbstractEventDispatcher::instance();
  std::thread worker([&] {
    try {
      work(told);
    } catch (...) {
      outcome.error = std::current_exception();
    }
    outcome.done.store(true, std::memory_order_release);
    if (dispatcher) dispatcher->wakeUp();
  });

  ++runningSteps;
  {
    InputRefused refused;
    std::unique_ptr<QProgressDialog> progress;
    QTimer progressDue;
    progressDue.setSingleShot(true);
    progressDue.setTimerType(Qt::PreciseTimer);
    const auto showTold = [&] {
      if (!progress || told.Permille() < 0) return;
      progress->setMaximum(1000);
      progress->setValue(told.Permille());
    };
    QTimer progressMoves;
    QObject::connect(&progressMoves, &QTimer::timeout, &progressMoves, showTold);
    QObject::connect(&progressDue, &QTimer::timeout, &progressDue, [&] {
      if (outcome.done.load(std::memory_order_acquire)) return;
      progress = ShowProgress(window, what);
      showTold();
      progressMoves.start(50);
    });
    progressDue.start(kProgressDelayMs);
    // Not a QEventLoop: QCoreApplication::exit() ends every running loop, and this wait
    // must last until the work has ended whatever happens meanwhile.
    while (!outcome.done.load(std::memory_order_acquire)) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (progress) {
      QApplication::restoreOverrideCursor();
      const bool progressActive = QApplication::activeWindow() == progress.get();
      progress->hide();
      // The window manager gives the activation back only later; until then no window is
      // active, and a box that the handler shows at once (the step's error) would belong to
      // none: shown in the middle of the screen, and buried by a click into the window.
      if (progressActive && window) {
        QApplication::setActiveWindow(window->window());
        window->window()->activateWindow();
      }
    }
  }
  --runningSteps;
  worker.join();
  if (outcome.error) std::rethrow_exception(outcome.error);
}

void PasteAsLongSteps(TextBox* box, const QString& what) {
  box->setPasteWait(
      [box, what](const std::function<void()>& work) { RunLongStep(box->window(), what, work); });
}

}  // namespace tainor
