// The help window as a user meets it: opening at the intro, the topic menu, the rules of
// which boxes are visible, the text boxes' behaviour and the texts' shape.
#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QClipboard>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <memory>

#include "guitest.h"
#include "unit3.h"

namespace {

// Looks through all descendants of the form by object name, so n = 9 finds "Memo9". A name that
// does not exist gives null, and the callers use the result unchecked: keep n within 1 to 13.
QPlainTextEdit* Memo(QWidget* form, int n) {
  return form->findChild<QPlainTextEdit*>(QStringLiteral("Memo%1").arg(n));
}
QLabel* Image(QWidget* form, int n) {
  return form->findChild<QLabel*>(QStringLiteral("Image%1").arg(n));
}

// Numbers of the visible text boxes and picture boxes.
QList<int> VisibleMemos(QWidget* form) {
  // isVisible() holds only when the box and all its parents are shown, so the form has to be on
  // screen: on a closed form the list comes out empty. The numbers are ascending, which lets the
  // tests compare with a plain list.
  QList<int> visible;
  for (int n = 1; n <= 13; ++n) {
    if (Memo(form, n)->isVisible()) visible << n;
  }
  return visible;
}
QList<int> VisibleImages(QWidget* form) {
  QList<int> visible;
  // One picture fewer than there are text boxes, since the intro in Memo1 has none. From there on
  // the numbers are shifted by one: Memo2 goes with Image1, Memo13 with Image12.
  for (int n = 1; n <= 12; ++n) {
    if (Image(form, n)->isVisible()) visible << n;
  }
  return visible;
}

// What a screen reader says for the box.
QString AccessibleName(QWidget* widget) {
  // The interface belongs to Qt's accessibility cache and must not be deleted here.
  return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

// Lines count from 1, as in the data tables, and blocks from 0. A number past the end gives an
// invalid block with an empty text, which looks just like an empty line; the counts in
// textsHaveTheirLines tell the two apart.
QString Line(QPlainTextEdit* memo, int number) {
  return memo->document()->findBlockByNumber(number - 1).text();
}

}  // namespace

// Qt Test runs the private slots as tests, with init() before and cleanup() after each test and
// each data row. So every row starts from a new form on the intro, and no test may count on what
// an earlier one left. A slot ending in _data fills the table for the test of the same name. Being
// defined in a .cpp file, the class needs the .moc include at the end.
class HelpWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TForm3> form;

 private slots:
  void init() {
    // No parent, so the unique_ptr is the form's sole owner.
    form = std::make_unique<TForm3>(nullptr);
    form->show();
    // The tests below ask what is visible and send mouse and key events, so they wait for a window
    // that is really up. A failure here keeps the test itself from running.
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }
  // Without this the next init() would build its form while the old one still exists, because the
  // assignment deletes the old form only after the new one is made.
  void cleanup() { form.reset(); }

  void window() {
    QCOMPARE(form->windowTitle(), QStringLiteral("Справка"));
    // The area below the menu bar, not the outer window.
    QCOMPARE(form->centralWidget()->size(), QSize(681, 322));
    QVERIFY(form->windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
    // The Wine Tahoma is really used, not a fallback.
    QCOMPARE(QFontInfo(Memo(form.get(), 1)->font()).family(), QStringLiteral("Tahoma"));
    // pixelSize() is -1 for a font set in points, so this also checks that the size was given in
    // pixels.
    QCOMPARE(Memo(form.get(), 1)->font().pixelSize(), 11);
    for (QMenu* menu : form->findChildren<QMenu*>()) {
      QCOMPARE(QFontInfo(menu->font()).family(), QStringLiteral("Tahoma"));
      QCOMPARE(menu->font().pixelSize(), 11);
    }
  }

  void startsAtIntroWithoutPicture() {
    // Checked before ShowIntro() is called: a form just shown is already on the intro. The call
    // further down must then change nothing.
    QCOMPARE(VisibleMemos(form.get()), QList<int>{1});
    QCOMPARE(AccessibleName(Memo(form.get(), 1)), QStringLiteral("Введение"));
    QCOMPARE(VisibleImages(form.get()), QList<int>{});
    form->ShowIntro();
    QCOMPARE(VisibleMemos(form.get()), QList<int>{1});
    QCOMPARE(VisibleImages(form.get()), QList<int>{});
  }

  void menuOrder() {
    auto* bar = form->findChild<QMenuBar*>(QStringLiteral("MainMenu1"));
    QStringList top;
    for (QAction* action : bar->actions()) {
      // An entry that opens a menu goes by the menu's object name, a plain entry by its action's
      // own. These are the names the other tests pass to ClickMenu.
      top << (action->menu() ? action->menu()->objectName() : action->objectName());
    }
    QCOMPARE(top, (QStringList{"TAINOR1", "N1", "Jg1"}));
    const auto names = [&](const char* menu) {
      QStringList items;
      // Every action is listed in order, so an added separator or an unnamed item would show up as
      // one more entry and fail the comparison.
      for (QAction* action : bar->findChild<QMenu*>(menu)->actions()) items << action->objectName();
      return items;
    };
    QCOMPARE(names("N1"), (QStringList{"N4", "N8", "N5", "N9", "N6"}));
    QCOMPARE(names("Jg1"), (QStringList{"ORVEN1", "N7", "N2", "N3", "N10", "N11"}));
    // The captions as they read; "&" marks each one's mnemonic.
    QCOMPARE(bar->findChild<QMenu*>("N1")->title().remove(u'&'),
             QStringLiteral("Краткое введение для новичков"));
    QCOMPARE(bar->findChild<QMenu*>("Jg1")->title().remove(u'&'),
             QStringLiteral("Описание программы"));
  }

  // An empty item means that the entry sits on the menu bar itself. The caption serves twice: as
  // the text of the menu entry and as the accessible name of both the text box and the picture.
  void eachItemShowsItsPair_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("memo");
    QTest::addColumn<int>("image");
    QTest::newRow("TAINOR1") << "TAINOR1"
                             << ""
                             << "Общие сведения о TAINOR" << 2 << 1;
    QTest::newRow("N4") << "N1"
                        << "N4"
                        << "Взаимодействие пользователя с программой" << 3 << 2;
    QTest::newRow("N8") << "N1"
                        << "N8"
                        << "Выбор ввода данных" << 4 << 3;
    QTest::newRow("N5") << "N1"
                        << "N5"
                        << "Импорт информации из файла" << 5 << 4;
    QTest::newRow("N9") << "N1"
                        << "N9"
                        << "Конечная обработка" << 6 << 5;
    QTest::newRow("N6") << "N1"
                        << "N6"
                        << "Экспорт информации в файл" << 7 << 6;
    QTest::newRow("ORVEN1") << "Jg1"
                            << "ORVEN1"
                            << "Использованные инструменты ORVEN" << 8 << 7;
    QTest::newRow("N7") << "Jg1"
                        << "N7"
                        << "Реализация алфавита" << 9 << 8;
    QTest::newRow("N2") << "Jg1"
                        << "N2"
                        << "Шифр Атбаш; реализация" << 10 << 9;
    QTest::newRow("N3 Caesar: source code") << "Jg1"
                                            << "N3"
                                            << "Шифр Цезаря; реализация" << 11 << 10;
    QTest::newRow("N10 keyed Caesar: shift diagram")
        << "Jg1"
        << "N10"
        << "Модификация шифра Цезаря; реализация" << 12 << 11;
    QTest::newRow("N11") << "Jg1"
                         << "N11"
                         << "Шифр элементарной замены; реализация" << 13 << 12;
  }
  void eachItemShowsItsPair() {
    QFETCH(QString, menu);
    QFETCH(QString, item);
    QFETCH(QString, caption);
    QFETCH(int, memo);
    QFETCH(int, image);
    // For the first row item is empty, so the action looked up is "TAINOR1".
    const QString actionName = item.isEmpty() ? menu : item;
    QCOMPARE(form->findChild<QAction*>(actionName)->text().remove(u'&'), caption);

    // From the intro and from another topic alike.
    for (int round = 0; round < 2; ++round) {
      // Round 0 comes from the intro, as init() left it; round 1 comes from the topic clicked at
      // the end of round 0.
      guitest::ClickMenu(form.get(), menu, item);
      QCOMPARE(VisibleMemos(form.get()), QList<int>{memo});
      QCOMPARE(VisibleImages(form.get()), QList<int>{image});
      // The detour has to be a different topic: TAINOR1 for all rows but the one that tests it
      // (memo 2), which takes N11. There is none after round 1, so the tested topic is still
      // showing for the checks below.
      if (round == 0)
        guitest::ClickMenu(form.get(), memo == 2 ? "Jg1" : "TAINOR1", memo == 2 ? "N11" : "");
    }
    // The box shows its own picture, not another topic's.
    const auto premultiplied = QImage::Format_ARGB32_Premultiplied;
    // QImage's comparison fails when the formats differ, even with equal pixels. The file and the
    // pixmap may come in different formats, so both are converted to the same one first.
    const QImage expected = QImage(QStringLiteral(":/help/pictures/image%1.png").arg(image))
                                .convertToFormat(premultiplied);
    QCOMPARE(Image(form.get(), image)->pixmap().toImage().convertToFormat(premultiplied), expected);
    // A screen reader names the text and the picture after the topic.
    QCOMPARE(AccessibleName(Memo(form.get(), memo)), caption);
    QCOMPARE(AccessibleName(Image(form.get(), image)), caption);
  }

  void sameTopicAgainChangesNothing() {
    // A wrapped line above the top line moves the scroll bar when its lines become known.
    TAINOR_SKIP_UNDER_WINE_FONTS("the scroll position counts the lines the texts wrap into");
    guitest::ClickMenu(form.get(), "Jg1", "N7");
    // Any place but the top will do: a box that was filled or reset again would go back to 0.
    Memo(form.get(), 9)->verticalScrollBar()->setValue(7);
    guitest::ClickMenu(form.get(), "Jg1", "N7");
    QCOMPARE(VisibleMemos(form.get()), QList<int>{9});
    QCOMPARE(VisibleImages(form.get()), QList<int>{8});
    QCOMPARE(Memo(form.get(), 9)->verticalScrollBar()->value(), 7);
  }

  void openingAgainGoesBackToIntro() {
    guitest::ClickMenu(form.get(), "Jg1", "N3");
    form->show();  // already visible: nothing happens to the window itself
    form->ShowIntro();
    QCOMPARE(VisibleMemos(form.get()), QList<int>{1});
    QCOMPARE(VisibleImages(form.get()), QList<int>{});

    // Closed on a topic, opened again: the intro.
    guitest::ClickMenu(form.get(), "N1", "N5");
    // Closing must only hide the form, not delete it: the test goes on using it, and the
    // unique_ptr still owns it.
    form->close();
    QVERIFY(!form->isVisible());
    form->show();
    form->ShowIntro();
    QCOMPARE(VisibleMemos(form.get()), QList<int>{1});
    QCOMPARE(VisibleImages(form.get()), QList<int>{});
  }

  void topicKeepsScrollPositionAndSelection() {
    guitest::ClickMenu(form.get(), "Jg1", "N11");
    QPlainTextEdit* memo = Memo(form.get(), 13);
    QScrollBar* bar = memo->verticalScrollBar();
    // Makes sure that half the range, used below, is at least 5 and so differs from the top.
    QVERIFY(bar->maximum() > 10);
    QTextCursor cursor = memo->textCursor();
    // The first call moves both ends of the cursor to 100; the second keeps the anchor there and
    // moves the other end to 120, which selects 20 characters.
    cursor.setPosition(100);
    cursor.setPosition(120, QTextCursor::KeepAnchor);
    // Setting the cursor scrolls it into view, so this has to come before the scroll bar is set.
    memo->setTextCursor(cursor);
    bar->setValue(bar->maximum() / 2);
    const int position = bar->value();

    // Leaves by way of another topic and then the intro, so both ways of hiding the box are
    // covered.
    guitest::ClickMenu(form.get(), "Jg1", "N10");
    form->ShowIntro();
    guitest::ClickMenu(form.get(), "Jg1", "N11");
    QCOMPARE(bar->value(), position);
    QCOMPARE(memo->textCursor().selectionStart(), 100);
    QCOMPARE(memo->textCursor().selectionEnd(), 120);
  }

  void boxesAsDesigned() {
    for (int n = 1; n <= 13; ++n) {
      QPlainTextEdit* memo = Memo(form.get(), n);
      QCOMPARE(memo->geometry(), QRect(232, 8, 441, 300));
      QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
      QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
      // The two lines of the intro need no scroll bar; the other boxes show theirs at all times.
      QCOMPARE(memo->verticalScrollBarPolicy(),
               n == 1 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    }
    // In the order of the pictures from Image1 on, so Image4 is boxes[3]: 201 by 153, starting 64
    // down.
    const QList<QRect> boxes = {{8, 8, 201, 300},  {8, 8, 201, 300},  {8, 8, 201, 300},
                                {8, 64, 201, 153}, {8, 8, 201, 300},  {8, 64, 201, 153},
                                {8, 64, 201, 153}, {8, 48, 201, 201}, {8, 48, 201, 201},
                                {8, 24, 201, 273}, {8, 104, 201, 89}, {8, 24, 201, 273}};
    for (int n = 1; n <= 12; ++n) {
      QLabel* image = Image(form.get(), n);
      QCOMPARE(image->geometry(), boxes[n - 1]);
      // At its natural size in the top-left corner: neither stretched nor centred.
      QVERIFY(!image->hasScaledContents());
      QCOMPARE(image->alignment(), Qt::AlignLeft | Qt::AlignTop);
      // The picture has to fit its label or its edges would be cut off. A label without a picture
      // fails too, as a null rectangle is contained in nothing.
      QVERIFY(QRect(QPoint(), image->size()).contains(QRect(QPoint(), image->pixmap().size())));
    }
  }

  void textCanBeSelectedAndCopiedButNotChanged() {
    guitest::ClickMenu(form.get(), "TAINOR1", "");
    QPlainTextEdit* memo = Memo(form.get(), 2);
    const QString before = memo->toPlainText();
    // Puts the focus and the caret in the text, as a user would before trying to type.
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QTest::keyClicks(memo->viewport(), "abc");
    QTest::keyClick(memo->viewport(), Qt::Key_Delete);
    QTest::keyClick(memo->viewport(), Qt::Key_Backspace);
    QTest::keyClick(memo->viewport(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(memo->toPlainText(), before);

    QTest::keyClick(memo->viewport(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo->viewport(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), before);
  }

  void textsHaveTheirLines_data() {
    QTest::addColumn<int>("memo");
    QTest::addColumn<int>("lines");
    // Indexed by n - 1: Memo9 has counts[8], 45 lines.
    const int counts[] = {2, 16, 19, 11, 12, 14, 12, 15, 45, 20, 31, 19, 45};
    for (int n = 1; n <= 13; ++n) {
      QTest::addRow("Memo%d", n) << n << counts[n - 1];
    }
  }
  void textsHaveTheirLines() {
    QFETCH(int, memo);
    QFETCH(int, lines);
    // A text has one block more than it has line breaks, so a break left at the very end would
    // count as an extra empty line.
    QCOMPARE(Memo(form.get(), memo)->document()->blockCount(), lines);
  }

  // Each line of a help text is one line of its box: none wraps at the designed width, so
  // no listing line breaks in two and no sentence leaves a word alone on a line.
  void noLineWraps_data() {
    QTest::addColumn<int>("memo");
    for (int n = 1; n <= 13; ++n) QTest::addRow("Memo%d", n) << n;
  }
  void noLineWraps() {
    TAINOR_SKIP_UNDER_WINE_FONTS("line wraps");
    QFETCH(int, memo);
    // The intro has no menu item. The others start at Memo2, hence the index memo - 2: Memo9 takes
    // items[7], "N7" in "Jg1".
    if (memo == 1) {
      form->ShowIntro();
    } else {
      // The topic's menu item, as the user picks it.
      const char* items[][2] = {{"TAINOR1", ""}, {"N1", "N4"},  {"N1", "N8"},      {"N1", "N5"},
                                {"N1", "N9"},    {"N1", "N6"},  {"Jg1", "ORVEN1"}, {"Jg1", "N7"},
                                {"Jg1", "N2"},   {"Jg1", "N3"}, {"Jg1", "N10"},    {"Jg1", "N11"}};
      guitest::ClickMenu(form.get(), items[memo - 2][0], items[memo - 2][1]);
    }
    QPlainTextEdit* box = Memo(form.get(), memo);
    // Also catches a table entry that opens some other box.
    QVERIFY(box->isVisible());
    QCOMPARE(box->width(), 441);
    QAbstractTextDocumentLayout* layout = box->document()->documentLayout();
    // Blocks are laid out only when needed, so those below the visible part may have no lines yet.
    // Each one is laid out before its lines are counted.
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next()) {
      layout->blockBoundingRect(block);  // lays the line out at the box's width
      // The text goes in last, so a "%1" inside a help line would not be taken for a place to
      // fill.
      QVERIFY2(block.layout()->lineCount() == 1, qPrintable(QStringLiteral("line %1 wraps: \"%2\"")
                                                                .arg(block.blockNumber() + 1)
                                                                .arg(block.text())));
    }
  }

  // The comparison is code point by code point, so look-alikes do not pass. The characters that
  // are invisible or easily confused are written as escapes: the accent is a separate U+0301 after
  // its letter, and the minus is U+2212, not a hyphen.
  void linesWithSpecialCharactersAndBlanks_data() {
    QTest::addColumn<int>("memo");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("text");
    QTest::newRow("accent, left-to-right mark, em dash")
        << 10 << 1
        << QString::fromUtf8(
               "   Атба\u0301ш (ивр. אתב\"ש\u200E) \u2014 простой шифр подстановки для иврита. "
               "Правило ");
    QTest::newRow("minus sign") << 10 << 2
                                << QString::fromUtf8(
                                       "шифрования состоит в замене i-й буквы алфавита буквой "
                                       "с номером n \u2212 i + 1, ");
    QTest::newRow("trailing blank") << 1 << 1
                                    << "Для начала работы со справкой выберите интересующую вас "
                                       "тему в верхней ";
    QTest::newRow("line of two blanks") << 4 << 7 << "  ";
    QTest::newRow("line of three blanks") << 13 << 9 << "   ";
    QTest::newRow("empty line") << 2 << 4 << "";
    QTest::newRow("leading blank")
        << 11 << 31 << " (об алфавите символов см. \"Реализация алфавита\").";
    // The last of this box's 45 lines. "#39" is part of the listing and has to stay as it is,
    // beside the real apostrophes.
    QTest::newRow("apostrophe as code 39") << 9 << 45 << "  SIM1[21]:=#39; SIM2[21]:=' ';";
  }
  void linesWithSpecialCharactersAndBlanks() {
    QFETCH(int, memo);
    QFETCH(int, line);
    QFETCH(QString, text);
    QCOMPARE(Line(Memo(form.get(), memo), line), text);
  }
};

GUITEST_MAIN(HelpWindowTest)
#include "test_helpwindow.moc"
