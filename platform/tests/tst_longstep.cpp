// Long steps on real widgets: the work's result and error come back at the step, the
// window paints and its timers run meanwhile, a progress box shows (and is painted) only
// for work longer than half a second, real input (the mouse, keys) is refused, and the
// window manager's close request waits until the step is done. The input cases need an X display
// with a window manager (run_on_x11.sh gives the test one); on the offscreen platform they are
// skipped.
#include <tainor/errors.h>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "closerequest.h"
#include "guitest.h"
#include "platform/errorbox.h"
#include "platform/events.h"
#include "platform/longstep.h"

namespace {

using namespace std::chrono_literals;

// Work that lasts until the test lets it end.
struct HeldWork {
  std::atomic<bool> released{false};
  std::atomic<bool> running{false};
  void operator()() {
    running = true;
    while (!released) std::this_thread::sleep_for(1ms);
  }
};

// A window with a button and a line edit, as a handler's window.
struct Window {
  QWidget window;
  QPushButton* button = new QPushButton(QStringLiteral("Кнопка"));
  QLineEdit* edit = new QLineEdit;
  Window() {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(button);
    layout->addWidget(edit);
    window.resize(300, 120);
    window.show();
  }
};

// Counts the paints of the widgets it is installed on.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

QProgressDialog* Progress(const QWidget& window) {
  return window.findChild<QProgressDialog*>(QStringLiteral("LongStepProgress"));
}

bool ProgressShown(const QWidget& window) {
  QProgressDialog* progress = Progress(window);
  return progress && progress->isVisible();
}

// Real input through the X server, as a user gives it.
void Xdotool(const QStringList& arguments) {
  QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), arguments), 0);
}

#define SKIP_WITHOUT_X11()                                                       \
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {                 \
    QSKIP("real input needs an X display: run_on_x11.sh runs this test on one"); \
  }

}  // namespace

class LongStepTest : public QObject {
  Q_OBJECT

 private slots:
  void resultAndErrorComeBackAtTheStep_data();
  void resultAndErrorComeBackAtTheStep();
  void windowAnswersWhileTheWorkRuns();
  void progressShowsForLongWorkOnly_data();
  void progressShowsForLongWorkOnly();
  void userInputIsRefusedDuringTheStep();
  void closeRequestWaitsForTheStep();
  void errorBoxAfterTheProgressBoxBelongsToTheWindow();
};

void LongStepTest::resultAndErrorComeBackAtTheStep_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("boxText");
  QTest::newRow("result") << 0 << QString();
  QTest::newRow("program error") << 1 << QStringLiteral("''x'' is not a valid integer value.");
  QTest::newRow("standard library error") << 2 << QStringLiteral("bad thing.");
}

// As if the handler had done the work itself: the steps before it stay done, the steps
// after it run only when it succeeded, and its error shows in the error box.
void LongStepTest::resultAndErrorComeBackAtTheStep() {
  QFETCH(int, kind);
  QFETCH(QString, boxText);
  Window w;
  guitest::BoxAnswerer answerer;
  QStringList steps;
  tainor::RunHandler([&] {
    steps << QStringLiteral("before");
    const QString result = tainor::LongStep(&w.window, QStringLiteral("Работа..."), [&] {
      if (kind == 1) throw tainor::Exception(u"''x'' is not a valid integer value");
      if (kind == 2) throw std::runtime_error("bad thing");
      return QStringLiteral("result");
    });
    steps << result;
  });
  QCOMPARE(steps, kind == 0 ? QStringList({"before", "result"}) : QStringList({"before"}));
  QCOMPARE(answerer.seen.count, kind == 0 ? 0 : 1);
  QCOMPARE(answerer.seen.text, boxText);
  QVERIFY(!tainor::LongStepRunning());
}

void LongStepTest::windowAnswersWhileTheWorkRuns() {
  Window w;
  QVERIFY(QTest::qWaitForWindowExposed(&w.window));
  HeldWork work;
  int ticks = 0;
  bool runningSeen = false;
  QTimer beat;
  QObject::connect(&beat, &QTimer::timeout, &beat, [&] {
    runningSeen = runningSeen || tainor::LongStepRunning();
    if (++ticks == 20) work.released = true;
  });
  beat.start(5);
  // A label changed before the step is painted while the work runs.
  PaintCounter counter;
  w.button->installEventFilter(&counter);
  w.button->setText(QStringLiteral("Изменено"));
  tainor::RunLongStep(&w.window, QStringLiteral("Работа..."), std::ref(work));
  QVERIFY(ticks >= 20);
  QVERIFY(runningSeen);
  QVERIFY(counter.paints > 0);
  QVERIFY(!tainor::LongStepRunning());
}

void LongStepTest::progressShowsForLongWorkOnly_data() {
  QTest::addColumn<int>("workMs");
  QTest::addColumn<double>("told");  // how far the work says it is; below 0 it says nothing
  QTest::addColumn<bool>("shown");
  QTest::addColumn<int>("barMaximum");  // 0: a busy bar
  QTest::addColumn<int>("barValue");
  QTest::newRow("a fifth of a second") << 200 << -1.0 << false << 0 << 0;
  QTest::newRow("a second") << 1000 << -1.0 << true << 0 << 0;
  QTest::newRow("a second, half done") << 1000 << 0.5 << true << 1000 << 500;
}

void LongStepTest::progressShowsForLongWorkOnly() {
  QFETCH(int, workMs);
  QFETCH(double, told);
  QFETCH(bool, shown);
  QFETCH(int, barMaximum);
  QFETCH(int, barValue);
  Window w;
  HeldWork work;
  bool seenBeforeDue = false;
  bool seenAfterDue = false;
  QString label;
  QTimer::singleShot(tainor::kProgressDelayMs - 150, &w.window,
                     [&] { seenBeforeDue = ProgressShown(w.window); });
  PaintCounter counter;
  QProgressBar* bar = nullptr;
  QTimer watch;  // finds the bar, and counts its paints from the moment it is there
  QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
    if (bar || !Progress(w.window)) return;
    bar = Progress(w.window)->findChild<QProgressBar*>();
    if (bar) bar->installEventFilter(&counter);
  });
  watch.start(5);
  int maximum = -1;
  int value = -1;
  QTimer::singleShot(tainor::kProgressDelayMs + 250, &w.window, [&] {
    seenAfterDue = ProgressShown(w.window);
    if (!seenAfterDue) return;
    label = Progress(w.window)->labelText();
    maximum = bar->maximum();
    value = bar->value();
  });
  QTimer::singleShot(workMs, &w.window, [&] { work.released = true; });
  tainor::RunLongStep(&w.window, QStringLiteral("Работа..."), [&](tainor::StepProgress& progress) {
    if (told >= 0) progress.Set(told);
    work();
  });
  QVERIFY(!seenBeforeDue);
  QCOMPARE(seenAfterDue, shown);
  if (shown) {
    QCOMPARE(label, QStringLiteral("Работа..."));
    QCOMPARE(maximum, barMaximum);
    if (barMaximum > 0) QCOMPARE(value, barValue);
    if (barMaximum == 0) QVERIFY(counter.paints > 0);  // the busy bar moves
  }
  QVERIFY(!ProgressShown(w.window));  // gone with the step
  QVERIFY(!QApplication::overrideCursor());
  QTest::qWait(tainor::kProgressDelayMs);  // and not shown later either
  QVERIFY(!ProgressShown(w.window));
}

// A click and typed keys given while the step runs are refused, as a modal box refuses
// them: no handler starts meanwhile, nor afterwards; once the step is done the window takes
// input again.
void LongStepTest::userInputIsRefusedDuringTheStep() {
  SKIP_WITHOUT_X11();
  Window w;
  QVERIFY(QTest::qWaitForWindowExposed(&w.window));
  w.window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w.window));
  w.edit->setFocus();
  QStringList arrived;
  QObject::connect(w.button, &QPushButton::clicked, [&] { arrived << QStringLiteral("click"); });
  QObject::connect(w.edit, &QLineEdit::textChanged, [&](const QString& t) { arrived << t; });
  const QPoint at = w.button->mapToGlobal(w.button->rect().center());
  HeldWork work;
  QTimer::singleShot(50, &w.window, [&] {
    Xdotool({"type", "--delay", "1", "ab"});
    Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
  });
  QTimer::singleShot(500, &w.window, [&] { work.released = true; });
  tainor::RunHandler(
      [&] { tainor::RunLongStep(&w.window, QStringLiteral("Работа..."), std::ref(work)); });
  QTest::qWait(300);
  QCOMPARE(arrived, QStringList());
  Xdotool({"click", "1"});
  QTRY_COMPARE(arrived, QStringList({"click"}));
}

// The window manager's close request (its close button, Alt+F4) waits for the step as well.
// The request goes to the window manager as its own close button sends it: a key would
// land on the progress box whenever the machine is slow enough for that box to show first.
void LongStepTest::closeRequestWaitsForTheStep() {
  SKIP_WITHOUT_X11();
  Window w;
  QVERIFY(QTest::qWaitForWindowExposed(&w.window));
  w.window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w.window));
  HeldWork work;
  bool visibleAtTheEnd = false;
  bool asked = false;
  QTimer::singleShot(50, &w.window, [&] { asked = AskWindowManagerToClose(w.window); });
  QTimer::singleShot(500, &w.window, [&] {
    visibleAtTheEnd = w.window.isVisible();
    work.released = true;
  });
  tainor::RunLongStep(&w.window, QStringLiteral("Работа..."), std::ref(work));
  QVERIFY(asked);
  QVERIFY(visibleAtTheEnd);
  QTRY_VERIFY(!w.window.isVisible());
}

// An error of work long enough for the progress box is shown over the handler's window,
// as one of short work is: the window has the activation back when the progress box goes.
void LongStepTest::errorBoxAfterTheProgressBoxBelongsToTheWindow() {
  SKIP_WITHOUT_X11();
  Window w;
  QVERIFY(QTest::qWaitForWindowExposed(&w.window));
  w.window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w.window));
  HeldWork work;
  bool progressShown = false;
  QWidget* owner = &w.window;  // replaced by the box's parent
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    answer.stop();
    owner = box->parentWidget();
    box->accept();
  });
  QTimer::singleShot(tainor::kProgressDelayMs + 250, &w.window, [&] {
    progressShown = ProgressShown(w.window);
    work.released = true;
    answer.start(1);
  });
  tainor::RunHandler([&] {
    tainor::RunLongStep(&w.window, QStringLiteral("Работа..."), [&] {
      work();
      throw tainor::Exception(u"Stream write error");
    });
  });
  QVERIFY(progressShown);
  QCOMPARE(owner, &w.window);
}

static guitest::Offscreen offscreen;
QTEST_MAIN(LongStepTest)
#include "tst_longstep.moc"
