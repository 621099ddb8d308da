// Small helpers for the GUI tests: the offscreen platform, what a user does (menus,
// buttons, radio buttons, the cipher list, typing), and the error box as the user meets
// it (wait for it, read it, press OK).
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace guitest {

// Pins the platform before QApplication is built, so the tests run alike everywhere.
struct Offscreen {
  Offscreen() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  }
};

// Opens the menu bar entry and clicks the item in its popup, or clicks the bar entry
// itself when no item is given.
inline void ClickMenu(QMenuBar* bar, QAction* barItem, QAction* item = nullptr) {
  QVERIFY(bar && barItem);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(barItem).center());
  if (!item) return;
  QMenu* menu = barItem->menu();
  QVERIFY(menu);
  QTRY_VERIFY(menu->isVisible());
  QVERIFY(menu->actions().contains(item));
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
  QTRY_VERIFY(!menu->isVisible());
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
    QObject::connect(&timer_, &QTimer::timeout, [this] {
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
