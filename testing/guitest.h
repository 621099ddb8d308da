// Small helpers for the GUI tests: the offscreen platform, what a user does (menus,
// buttons, radio buttons, the cipher list, typing), and the error box as the user meets
// it (wait for it, read it, press OK).
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "filedialoganswers.h"
#include "testenv.h"

namespace guitest {

// Pins the platform before QApplication is built (a static object ahead of QTEST_MAIN).
struct Offscreen {
  Offscreen() { testenv::UseOffscreenUnlessTold(); }
};

// Opens the menu bar entry and clicks the item in its popup, or clicks the bar entry
// itself when no item is given. Where Qt closes the popup on such a click without triggering the
// item (Qt 6.8 with QtTest's clicks), the menu is opened again and the item picked as the keyboard
// picks it: Down until it is the current one, then Return.
inline void ClickMenu(QMenuBar* bar, QAction* barItem, QAction* item = nullptr) {
  QVERIFY(bar && barItem);
  const auto open = [&]() -> QMenu* {
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(barItem).center());
    QMenu* menu = barItem->menu();
    if (!menu) return nullptr;
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); })) return nullptr;
    return menu;
  };
  if (!item) {
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(barItem).center());
    return;
  }
  QMenu* menu = open();
  QVERIFY(menu);
  QVERIFY(menu->actions().contains(item));
  bool triggered = false;
  const QMetaObject::Connection seen =
      QObject::connect(item, &QAction::triggered, item, [&triggered] { triggered = true; });
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
  QTRY_VERIFY(!menu->isVisible());
  if (!triggered) {
    menu = open();
    QVERIFY(menu);
    for (qsizetype step = 0; menu->activeAction() != item && step <= menu->actions().size();
         ++step) {
      QTest::keyClick(menu, Qt::Key_Down);
    }
    QCOMPARE(menu->activeAction(), item);
    QTest::keyClick(menu, Qt::Key_Return);
    QTRY_VERIFY(!menu->isVisible());
  }
  QObject::disconnect(seen);
  QVERIFY(triggered);
}

// The same by the object names of the bar entry (a menu or an item) and of the item.
inline void ClickMenu(QMainWindow* window, const QString& barItemName,
                      const QString& itemName = {}) {
  QAction* barItem = nullptr;
  if (auto* menu = window->menuBar()->findChild<QMenu*>(barItemName)) {
    barItem = menu->menuAction();
  } else {
    barItem = window->findChild<QAction*>(barItemName);
  }
  QAction* item = itemName.isEmpty() ? nullptr : window->findChild<QAction*>(itemName);
  QVERIFY(itemName.isEmpty() || item);
  ClickMenu(window->menuBar(), barItem, item);
}

inline void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

// Only the indicator and the text take clicks.
inline void ClickRadio(QRadioButton* radio) {
  QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
}

// A pick in the open list, as the user makes it (a click is ignored for a moment
// after the list opens; Return picks the highlighted item at once).
inline void Pick(QComboBox* list, int index) {
  list->showPopup();
  QAbstractItemView* view = list->view();
  view->setCurrentIndex(view->model()->index(index, 0));
  QTest::keyClick(view, Qt::Key_Return);
}

// Types text into a box; CR LF is the Return key. QTest spells out Latin-1 only, so
// other letters go as key events that carry their character.
inline void Type(QWidget* box, const QString& text) {
  const QStringList lines = text.split(QStringLiteral("\r\n"));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i > 0) QTest::keyClick(box, Qt::Key_Return);
    for (const QChar c : lines[i]) {
      if (c.unicode() < 0x80) {
        QTest::keyClick(box, c.toLatin1());
      } else {
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key(c.toUpper().unicode()), QString(c),
                            Qt::NoModifier);
      }
    }
  }
}

// Presses keys, step after step: a key as QKeySequence spells it ("Shift+Left"), or
// 'text' typed; steps stand apart by blanks.
inline void Press(QWidget* widget, const QString& steps) {
  for (qsizetype i = 0; i < steps.size();) {
    if (steps[i] == u' ') {
      ++i;
      continue;
    }
    if (steps[i] == u'\'') {
      const qsizetype close = steps.indexOf(u'\'', i + 1);
      QTest::keyClicks(widget, steps.mid(i + 1, close - i - 1));
      i = close + 1;
      continue;
    }
    qsizetype end = steps.indexOf(u' ', i);
    if (end < 0) end = steps.size();
    const QString step = steps.mid(i, end - i);
    i = end;
    const QKeySequence sequence = QKeySequence::fromString(step);
    QVERIFY2(sequence.count() == 1, qPrintable(step));
    QTest::keyClick(widget, sequence[0].key(), sequence[0].keyboardModifiers());
  }
}

// What an error box showed.
struct SeenBox {
  int count = 0;
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
};

// While it lives, answers every modal message box with a click on OK and records it.
class BoxAnswerer {
 public:
  BoxAnswerer() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      ++seen.count;
      seen.title = box->windowTitle();
      seen.text = box->text();
      seen.icon = box->icon();
      seen.buttons = static_cast<int>(box->buttons().size());
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    timer_.start();
  }
  SeenBox seen;

 private:
  QTimer timer_;
};

}  // namespace guitest

// A test's main() for windows shown in Russian, as the program shows them.
#define GUITEST_MAIN(TestClass)                     \
  int main(int argc, char* argv[]) {                \
    testenv::UseOffscreenUnlessTold();              \
    QLocale::setDefault(QLocale(QLocale::Russian)); \
    QApplication app(argc, argv);                   \
    TestClass test;                                 \
    return QTest::qExec(&test, argc, argv);         \
  }
