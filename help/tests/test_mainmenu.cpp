// The help, about and usage windows as the main window's menu opens them: "Справка" at the
// intro, the windows shown once however often asked, open together with the main window
// still usable, and "Выход" ending the program with them open.
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "application.h"
#include "offscreen.h"
#include "tests/guitest.h"
#include "unit1.h"
#include "unit2.h"
#include "unit3.h"
#include "unit4.h"

namespace {

// Clicks through the menus of the global forms and reads the outcome from what is visible.
// CreateForms runs before each test and DestroyForms after it, so no window state carries over and
// the form pointers are used only in between. VisibleHelpBoxes reduces the page shown in Form3 to
// a list of box numbers, which ExpectIntro and the help test compare with the expected page.
QList<int> VisibleHelpBoxes(const char* kind, int count) {
  QList<int> visible;
  for (int n = 1; n <= count; ++n) {
    // Builds names such as "Memo12". Every number from 1 to count must exist, since the result is
    // used without a check.
    auto* box = Form3->findChild<QWidget*>(QStringLiteral("%1%2").arg(kind).arg(n));
    // isVisible() is also false when a parent is hidden, so a hidden Form3 gives an empty list.
    if (box->isVisible()) visible << n;
  }
  return visible;
}

// Asks for exactly Memo1 and no picture, so a topic left showing beside the intro fails too.
void ExpectIntro() {
  QVERIFY(Form3->isVisible());
  QCOMPARE(VisibleHelpBoxes("Memo", 13), QList<int>{1});
  QCOMPARE(VisibleHelpBoxes("Image", 12), QList<int>{});
}

// Counts by object name rather than by pointer, so a second copy of a window would be noticed.
int VisibleWindowsNamed(const QString& name) {
  int count = 0;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible() && window->objectName() == name) ++count;
  }
  return count;
}

}  // namespace

class MainMenuTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { tainor::SetUpApplication(*qApp); }
  // Qt Test calls init and cleanup around every test function, and around each data row as well.
  void init() {
    tainor::CreateForms();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
  }
  void cleanup() { tainor::DestroyForms(); }

  void helpOpensAtIntroAndGoesBackToIt() {
    QVERIFY(!Form2->isVisible() && !Form3->isVisible() && !Form4->isVisible());
    guitest::ClickMenu(Form1, "N5");
    QVERIFY(QTest::qWaitForWindowExposed(Form3));
    ExpectIntro();

    // A topic, then "Справка" again while the window is open: back at the intro.
    guitest::ClickMenu(Form3, "Jg1", "N10");
    QCOMPARE(VisibleHelpBoxes("Memo", 13), QList<int>{12});
    const QPoint place = Form3->pos();
    guitest::ClickMenu(Form1, "N5");
    ExpectIntro();
    QCOMPARE(Form3->pos(), place);

    // Closed on a topic, opened again: the intro.
    guitest::ClickMenu(Form3, "TAINOR1");
    // Form3 is used again below, so closing must hide the window and not delete it.
    Form3->close();
    QVERIFY(!Form3->isVisible());
    guitest::ClickMenu(Form1, "N5");
    ExpectIntro();
  }

  void aboutAndUsageOpenOnceAndClose_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("window");
    QTest::newRow("Авторство") << "N8"
                               << "Form2";
    QTest::newRow("Использование") << "N7"
                                   << "Form4";
  }
  void aboutAndUsageOpenOnceAndClose() {
    QFETCH(QString, item);
    QFETCH(QString, window);
    // The cast gives both branches one type; pointers to two different form classes have no common
    // type here.
    QWidget* form = window == "Form2" ? static_cast<QWidget*>(Form2) : Form4;
    guitest::ClickMenu(Form1, "N6", item);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    const QPoint place = form->pos();
    // Asking again while the window is open must neither add a second one nor move the first.
    guitest::ClickMenu(Form1, "N6", item);
    QCOMPARE(VisibleWindowsNamed(window), 1);
    QCOMPARE(form->pos(), place);

    QTest::mouseClick(form->findChild<QPushButton*>("Button1"), Qt::LeftButton);
    QVERIFY(!form->isVisible());
    QVERIFY(Form1->isVisible());
    guitest::ClickMenu(Form1, "N6", item);
    QVERIFY(form->isVisible());
  }

  void allOpenWhileTheMainWindowWorks() {
    guitest::ClickMenu(Form1, "N5");
    guitest::ClickMenu(Form1, "N6", "N8");
    guitest::ClickMenu(Form1, "N6", "N7");
    QVERIFY(Form2->isVisible() && Form3->isVisible() && Form4->isVisible());
    // A modal window would block input to Form1.
    QVERIFY(!QApplication::activeModalWidget());

    // The main window still takes its menu; nothing of it changed by the three windows.
    auto* welcome = Form1->findChild<QWidget*>("Panel1");
    auto* source = Form1->findChild<QWidget*>("Panel2");
    QVERIFY(welcome->isVisible());
    guitest::ClickMenu(Form1, "N1", "N2");
    QVERIFY(source->isVisible());
    QVERIFY(!welcome->isVisible());
    QCOMPARE(Form1->findChild<QLabel*>("Label4")->text(), QStringLiteral("Шифровка"));
    QVERIFY(Form2->isVisible() && Form3->isVisible() && Form4->isVisible());
  }

  void exitEndsTheProgramWithThemOpen() {
    guitest::ClickMenu(Form1, "N5");
    guitest::ClickMenu(Form3, "N1", "N9");
    guitest::ClickMenu(Form1, "N6", "N8");
    guitest::ClickMenu(Form1, "N6", "N7");
    bool ended = false;
    // The click waits for the event loop, because a request to quit made before exec() has no
    // effect.
    QTimer::singleShot(0, [] { guitest::ClickMenu(Form1, "N1", "N4"); });
    // Exit code 1 makes the comparison below fail, where otherwise the test would hang.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });  // only if "Выход" failed
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] { ended = true; });
    QCOMPARE(QApplication::exec(), 0);
    // The forms still exist here, since cleanup has not run yet; they must only be hidden.
    QVERIFY(!Form1->isVisible());
    QVERIFY(!Form2->isVisible() && !Form3->isVisible() && !Form4->isVisible());
    QVERIFY(ended);
  }
};

TAINOR_OFFSCREEN_TEST_MAIN(MainMenuTest)
#include "test_mainmenu.moc"
