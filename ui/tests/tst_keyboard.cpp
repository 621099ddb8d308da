// The windows as a keyboard user and a screen reader meet them: Return on the focused
// button, where the focus goes after a menu choice, a dialog and a help topic, what the
// accessible interfaces say (status texts, the radio buttons' explanations, the cipher
// list's chosen item, the windows' roles) and the help texts read piece by piece.
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include "application.h"
#include "form1controls.h"
#include "guitest.h"
#include "textbox/textbox.h"
#include "unit1.h"
#include "unit2.h"
#include "unit3.h"
#include "unit4.h"

namespace {

// Looked up from the global Form1 at each call, because init() creates the forms anew for every
// test row and cleanup() destroys them.
Form1Controls Ui1() { return Form1Controls(Form1); }

// Takes the real menu path, so ChooseOperation runs: Panel2 replaces Panel1, WorkReset clears both
// radio buttons and disables Button1, and RadioButton1 is given the focus. The tests below start
// from that state.
void ChooseEncrypt() { guitest::ClickMenu(Ui1().MainMenu1, Ui1().N1->menuAction(), Ui1().N2); }

QAccessibleInterface* Accessible(QObject* object) {
  return QAccessible::queryAccessibleInterface(object);
}

// The help window's text boxes Memo1 to Memo13.
QPlainTextEdit* HelpMemo(int n) {
  return Form3->findChild<QPlainTextEdit*>(QStringLiteral("Memo%1").arg(n));
}

void ShowAndActivate(QWidget* window) {
  window->show();
  window->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window));
  // The offscreen platform may hand the activation back to the main window meanwhile.
  QApplication::setActiveWindow(window);
  QTRY_COMPARE(QApplication::activeWindow(), window);
}

// The processing panel after "Шифровка" and "Ввести текст вручную", the text typed in.
void ToProcessingPanelWith(const QString& text) {
  ChooseEncrypt();
  guitest::ClickRadio(Ui1().RadioButton1);
  guitest::Click(Ui1().Button1);
  guitest::Type(Ui1().Memo1, text);
}

// Each time "Готово!" shows (a screen reader is told of it then: the desktop test hears
// it), what the output box held.
class ReadyShows : public QObject {
 public:
  ReadyShows() { Ui1().Label26->installEventFilter(this); }
  QStringList results;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) results << Ui1().memo2->text();
    return false;
  }
};

}  // namespace

class KeyboardTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void returnPressesTheFocusedButton_data();
  void returnPressesTheFocusedButton();
  void returnOnADisabledButtonDoesNothing();
  void focusGoesToTheNewPanelAfterTheMenu();
  void focusComesBackToTheButtonAfterItsDialog();
  void focusGoesToTheHelpTextOfATopic();
  void readyIsToldAfterEachResult_data();
  void readyIsToldAfterEachResult();
  void keyBoxDropsItsSelectionWithTheFocus_data();
  void keyBoxDropsItsSelectionWithTheFocus();
  void everyMenuItemHasAMnemonicOfItsOwn_data();
  void everyMenuItemHasAMnemonicOfItsOwn();
  void mnemonicsChooseTheItems_data();
  void mnemonicsChooseTheItems();
  void tabFollowsTheScreen_data();
  void tabFollowsTheScreen();
  void escapeLeavesTheWindow_data();
  void escapeLeavesTheWindow();
  void windowsAreToldWhole_data();
  void windowsAreToldWhole();
  void noLabelIsLoose_data();
  void noLabelIsLoose();
  void statusTextsAreNotifications_data();
  void statusTextsAreNotifications();
  void radioButtonsAreDescribedByTheirExplanations();
  void chosenItemIsSelectedWhileTheListIsClosed();
  void windowsHaveTheirRoles_data();
  void windowsHaveTheirRoles();
  void helpTextPieces_data();
  void helpTextPieces();
  void everyHelpTextReadsToItsEnd_data();
  void everyHelpTextReadsToItsEnd();
};

// Runs once, before init() creates the first forms.
void KeyboardTest::initTestCase() { tainor::SetUpApplication(*qApp); }

void KeyboardTest::init() {
  tainor::CreateForms();
  ShowAndActivate(Form1);
}

void KeyboardTest::cleanup() { tainor::DestroyForms(); }

void KeyboardTest::returnPressesTheFocusedButton_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<QString>("window");
  QTest::newRow("Return, На главную") << int(Qt::Key_Return) << QStringLiteral("Form1");
  QTest::newRow("Enter, На главную") << int(Qt::Key_Enter) << QStringLiteral("Form1");
  QTest::newRow("Return, Закрыть of the about window")
      << int(Qt::Key_Return) << QStringLiteral("Form2");
  QTest::newRow("Return, Закрыть of the usage window")
      << int(Qt::Key_Return) << QStringLiteral("Form4");
}

// Return presses the focused button, in every window; no button is made a default one.
void KeyboardTest::returnPressesTheFocusedButton() {
  QFETCH(int, key);
  QFETCH(QString, window);
  if (window == QStringLiteral("Form1")) {
    // Choosing the operation hides Panel1 and shows Panel2, so the two visibility checks below can
    // hold only if the key really ran Button2Click.
    ChooseEncrypt();
    Ui1().Button2->setFocus();
    QTest::keyClick(Ui1().Button2, Qt::Key(key));
    QVERIFY(Ui1().Panel1->isVisible());
    QVERIFY(!Ui1().Panel2->isVisible());
    QVERIFY(!Ui1().Button2->isDefault());
    return;
  }
  // The two pointers have different class types; casting one to QWidget* gives the conditional
  // expression a common type to which the other converts.
  QWidget* form = window == QStringLiteral("Form2") ? static_cast<QWidget*>(Form2) : Form4;
  ShowAndActivate(form);
  // Searched from the form itself, since Form1 has a Button1 of its own that does something else.
  auto* close = form->findChild<QPushButton*>(QStringLiteral("Button1"));
  close->setFocus();
  QTest::keyClick(close, Qt::Key(key));
  QVERIFY(!form->isVisible());
  QVERIFY(!close->isDefault());
}

void KeyboardTest::returnOnADisabledButtonDoesNothing() {
  ChooseEncrypt();
  // No source is chosen yet: WorkReset has unchecked both radio buttons and disabled this button.
  QVERIFY(!Ui1().Button1->isEnabled());
  QTest::keyClick(Ui1().Button1, Qt::Key_Return);
  // A press that got through would run Button1Click, which shows Panel3 and hides Panel2; the
  // panels must stand as the menu choice left them.
  QVERIFY(Ui1().Panel2->isVisible());
  QVERIFY(!Ui1().Panel3->isVisible());
}

void KeyboardTest::focusGoesToTheNewPanelAfterTheMenu() {
  ChooseEncrypt();
  // Retried while events are processed, because the focus may settle only after the menu has
  // closed.
  QTRY_COMPARE(QApplication::focusWidget(), Ui1().RadioButton1);
}

void KeyboardTest::focusComesBackToTheButtonAfterItsDialog() {
  ChooseEncrypt();
  // Button3 is hidden by WorkReset, and RadioButton2Click shows it again; a hidden button could
  // not take the focus below.
  guitest::ClickRadio(Ui1().RadioButton2);
  guitest::FileDialogAnswers answers;
  answers.Answer(std::nullopt);  // the user cancels the open dialog
  Ui1().Button3->setFocus();
  QTest::keyClick(Ui1().Button3, Qt::Key_Return);
  // WorkReset had hidden this label, so seeing it shows that the key press had its effect and the
  // test is not just finding a focus that never moved.
  QVERIFY(Ui1().Label15->isVisible());
  // The window has to be active again first, or there is no focus widget to compare.
  QTRY_VERIFY(Form1->isActiveWindow());
  QTRY_COMPARE(QApplication::focusWidget(), Ui1().Button3);
}

void KeyboardTest::focusGoesToTheHelpTextOfATopic() {
  guitest::ClickMenu(Ui1().MainMenu1, Ui1().N5);
  // N5Click has already shown the window; this call is here for the activation and the wait.
  ShowAndActivate(Form3);
  QTRY_COMPARE(QApplication::focusWidget(), HelpMemo(1));
  auto* menu = Form3->findChild<QMenuBar*>();
  auto* topic = Form3->findChild<QAction*>(QStringLiteral("N7"));  // Реализация алфавита
  auto* section = Form3->findChild<QMenu*>(QStringLiteral("Jg1"));
  // The topic lies in a submenu, so the path names the section's action first. The focus must then
  // move from Memo1 to Memo9, which a focus left over from the opening could not satisfy.
  guitest::ClickMenu(menu, section->menuAction(), topic);
  QTRY_COMPARE(QApplication::focusWidget(), HelpMemo(9));
}

void KeyboardTest::readyIsToldAfterEachResult_data() {
  QTest::addColumn<QString>("steps");  // pick N, key K (the whole key), process
  QTest::addColumn<int>("errors");
  QTest::addColumn<QStringList>("told");  // the output box each time "Готово!" was told
  QTest::addColumn<bool>("ready");        // "Готово!" shown at the end
  QTest::newRow("keyed, a key too large")
      << "pick 2|key 99999999999|process" << 1 << QStringList() << false;
  QTest::newRow("keyed, the key corrected to 3")
      << "pick 2|key 99999999999|process|key 3|process" << 1 << QStringList{"def"} << true;
  QTest::newRow("Caesar, again while Готово! shows")
      << "pick 1|process|pick 1|process" << 0 << QStringList{"def", "def"} << true;
  QTest::newRow("Caesar, then a key too large")
      << "pick 1|process|pick 2|key 99999999999|process" << 1 << QStringList{"def"} << false;
}

// "Готово!" shows, and is told, only once the result is in the output box, again after
// every successful request, never after an error; the keyboard goes to the result.
void KeyboardTest::readyIsToldAfterEachResult() {
  QFETCH(QString, steps);
  QFETCH(int, errors);
  QFETCH(QStringList, told);
  QFETCH(bool, ready);
  ToProcessingPanelWith(QStringLiteral("abc"));
  ReadyShows shows;
  guitest::BoxAnswerer boxes;
  for (const QString& step : steps.split(u'|')) {
    const QString argument = step.section(u' ', 1);
    if (step.startsWith(u"pick")) {
      guitest::Pick(Ui1().ComboBox1, argument.toInt());
    } else if (step.startsWith(u"key")) {
      Ui1().Edit1->selectAll();
      guitest::Type(Ui1().Edit1, argument);
    } else {
      guitest::Click(Ui1().Button6);
    }
  }
  QCOMPARE(boxes.seen.count, errors);
  QCOMPARE(shows.results, told);
  QCOMPARE(Ui1().Label26->isVisible(), ready);
  if (ready) QCOMPARE(Form1->focusWidget(), Ui1().memo2);
}

void KeyboardTest::keyBoxDropsItsSelectionWithTheFocus_data() {
  QTest::addColumn<QString>("away");
  QTest::addColumn<bool>("kept");
  QTest::newRow("Tab") << "tab" << false;
  QTest::newRow("a click into the output box") << "click" << false;
  QTest::newRow("another window activated") << "window" << true;
}

// As a line edit: the key box selected whole by Tab lets the selection go when the focus
// moves on within the window, keeping the caret; another window taking the keyboard keeps it.
void KeyboardTest::keyBoxDropsItsSelectionWithTheFocus() {
  QFETCH(QString, away);
  QFETCH(bool, kept);
  ToProcessingPanelWith(QStringLiteral("abc"));
  guitest::Pick(Ui1().ComboBox1, 2);
  guitest::Type(Ui1().Edit1, QStringLiteral("123"));
  Ui1().Edit1->setFocus(Qt::TabFocusReason);
  QVERIFY(Ui1().Edit1->hasSelectedText());
  if (away == u"tab") {
    QTest::keyClick(Ui1().Edit1, Qt::Key_Tab);
  } else if (away == u"click") {
    QTest::mouseClick(Ui1().memo2->viewport(), Qt::LeftButton);
  } else {
    ShowAndActivate(Form4);
  }
  QVERIFY(QApplication::focusWidget() != Ui1().Edit1);
  QCOMPARE(Ui1().Edit1->hasSelectedText(), kept);
  QCOMPARE(Accessible(Ui1().Edit1)->textInterface()->selectionCount(), kept ? 1 : 0);
  QCOMPARE(Ui1().Edit1->cursorPosition(), 3);
}

void KeyboardTest::everyMenuItemHasAMnemonicOfItsOwn_data() {
  QTest::addColumn<QString>("window");
  QTest::newRow("main window") << "Form1";
  QTest::newRow("help window") << "Form3";
}

// Each item of the menu bar and of its menus marks one letter of its caption, no two
// alike in one menu; a screen reader reads the caption without the mark.
void KeyboardTest::everyMenuItemHasAMnemonicOfItsOwn() {
  QFETCH(QString, window);
  auto* form = window == u"Form1" ? static_cast<QMainWindow*>(Form1) : Form3;
  QList<QWidget*> menus{form->menuBar()};
  for (QMenu* menu : form->menuBar()->findChildren<QMenu*>()) menus << menu;
  for (QWidget* menu : menus) {
    QSet<QChar> letters;
    for (QAction* item : menu->actions()) {
      const QString text = item->text();
      const qsizetype mark = text.indexOf(u'&');
      QVERIFY2(mark >= 0 && mark + 1 < text.size() && text[mark + 1].isLetter() &&
                   text.indexOf(u'&', mark + 1) < 0,
               qPrintable(text));
      const QChar letter = text[mark + 1].toLower();
      QVERIFY2(!letters.contains(letter), qPrintable(text));
      letters << letter;
    }
    QAccessibleInterface* reader = Accessible(menu);
    for (int i = 0; i < reader->childCount(); ++i) {
      QVERIFY(!reader->child(i)->text(QAccessible::Name).contains(u'&'));
    }
  }
}

void KeyboardTest::mnemonicsChooseTheItems_data() {
  QTest::addColumn<QString>("window");
  QTest::addColumn<QString>("keys");  // Alt and the first letter, then the item's letter
  QTest::addColumn<QString>("shown");
  QTest::newRow("Шифровка") << "Form1"
                            << "кш"
                            << "Шифровка";
  QTest::newRow("Расшифровка") << "Form1"
                               << "кр"
                               << "Расшифровка";
  QTest::newRow("Справка") << "Form1"
                           << "с"
                           << "Form3";
  QTest::newRow("Использование") << "Form1"
                                 << "ои"
                                 << "Form4";
  QTest::newRow("Авторство") << "Form1"
                             << "оа"
                             << "Form2";
  QTest::newRow("Общие сведения о TAINOR") << "Form3"
                                           << "о"
                                           << "Memo2";
  QTest::newRow("Импорт информации из файла") << "Form3"
                                              << "ки"
                                              << "Memo5";
  QTest::newRow("Шифр Цезаря; реализация") << "Form3"
                                           << "пц"
                                           << "Memo11";
}

// Alt and a caption's marked letter opens its menu or acts; the item's letter in the
// open menu chooses the item.
void KeyboardTest::mnemonicsChooseTheItems() {
  QFETCH(QString, window);
  QFETCH(QString, keys);
  QFETCH(QString, shown);
  QWidget* form = window == u"Form1" ? static_cast<QWidget*>(Form1) : Form3;
  if (form == Form3) Form1->N5Click();
  ShowAndActivate(form);
  const auto key = [](QChar c) { return Qt::Key(c.toUpper().unicode()); };
  QTest::sendKeyEvent(QTest::Click, form, key(keys[0]), keys[0], Qt::AltModifier);
  if (keys.size() > 1) {
    QTRY_VERIFY(QApplication::activePopupWidget());
    QTest::sendKeyEvent(QTest::Click, QApplication::activePopupWidget(), key(keys[1]), keys[1],
                        Qt::NoModifier);
  }
  if (shown.startsWith(u"Form")) {
    QWidget* const forms[] = {Form1, Form2, Form3, Form4};
    QTRY_VERIFY(forms[shown.back().digitValue() - 1]->isVisible());
  } else if (shown.startsWith(u"Memo")) {
    QTRY_VERIFY(HelpMemo(shown.mid(4).toInt())->isVisible());
  } else {
    QTRY_VERIFY(Ui1().Panel2->isVisible());
    QCOMPARE(Ui1().Label4->text(), shown);
  }
}

void KeyboardTest::tabFollowsTheScreen_data() {
  QTest::addColumn<QString>("panel");
  QTest::addColumn<int>("key");
  QTest::addColumn<QStringList>("order");  // from the first control on, one key each
  QTest::newRow("source panel, a file chosen")
      << "source" << int(Qt::Key_Tab)
      << QStringList{"RadioButton2", "Button2", "Button3", "Button1"};
  QTest::newRow("processing panel, keyed cipher")
      << "processing" << int(Qt::Key_Tab)
      << QStringList{"Memo1", "ComboBox1", "Edit1", "Button6", "memo2", "Button5", "Button4"};
  QTest::newRow("processing panel, backwards")
      << "processing" << int(Qt::Key_Backtab)
      << QStringList{"Button4", "Button5", "memo2", "Button6", "Edit1", "ComboBox1", "Memo1"};
}

// Tab goes through each panel as it reads, top to bottom and left to right, with every
// control enabled.
void KeyboardTest::tabFollowsTheScreen() {
  QFETCH(QString, panel);
  QFETCH(int, key);
  QFETCH(QStringList, order);
  QTemporaryDir folder;
  if (panel == u"source") {
    ChooseEncrypt();
    guitest::ClickRadio(Ui1().RadioButton2);
    const QString source = folder.filePath(QStringLiteral("source.txt"));
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    guitest::FileDialogAnswers::Answer(source);
    guitest::Click(Ui1().Button3);
    guitest::FileDialogAnswers::Stop();
    QVERIFY(Ui1().Button1->isEnabled());
  } else {
    ToProcessingPanelWith(QStringLiteral("abc"));
    guitest::Pick(Ui1().ComboBox1, 2);
    guitest::Type(Ui1().Edit1, QStringLiteral("3"));
    guitest::Click(Ui1().Button6);                    // "Экспорт" on
    guitest::Type(Ui1().Edit1, QStringLiteral("4"));  // "Обработать" on again
  }
  QTRY_VERIFY(Form1->isActiveWindow());
  Form1->findChild<QWidget*>(order.first())->setFocus(Qt::OtherFocusReason);
  QStringList visited{QApplication::focusWidget()->objectName()};
  while (visited.size() < order.size()) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    visited << QApplication::focusWidget()->objectName();
  }
  QCOMPARE(visited, order);
}

void KeyboardTest::escapeLeavesTheWindow_data() {
  QTest::addColumn<QString>("window");
  QTest::newRow("about window, Закрыть") << "Form2";
  QTest::newRow("help window") << "Form3";
  QTest::newRow("usage window, Закрыть") << "Form4";
}

// Escape presses "Закрыть" of the about and usage windows and closes the help window,
// wherever the focus is in it.
void KeyboardTest::escapeLeavesTheWindow() {
  QFETCH(QString, window);
  QWidget* const forms[] = {Form1, Form2, Form3, Form4};
  QWidget* form = forms[window.back().digitValue() - 1];
  ShowAndActivate(form);
  auto* close = form->findChild<QPushButton*>(QStringLiteral("Button1"));  // none in Form3
  int pressed = 0;
  if (close) QObject::connect(close, &QPushButton::clicked, [&] { ++pressed; });
  QWidget* focus = close ? static_cast<QWidget*>(close) : HelpMemo(1);
  focus->setFocus();
  QTest::keyClick(focus, Qt::Key_Escape);
  QTRY_VERIFY(!form->isVisible());
  QCOMPARE(pressed, close ? 1 : 0);
}

void KeyboardTest::windowsAreToldWhole_data() {
  QTest::addColumn<QString>("window");
  QTest::addColumn<QString>("told");
  QTest::newRow("about window")
      << "Form2"
      << QStringLiteral(
             "Название учебного заведения Разработка: Имя автора Разработка проекта, "
             "автор программы; Учащийся 10 класса Имя руководителя Руководитель "
             "проекта; Преподаватель информатики и ИТК");
  QTest::newRow("usage window") << "Form4"
                                << QStringLiteral(
                                       "Запрещается: Рекомендуется использовать данное ПО в "
                                       "средних школах во время изучения темы "
                                       "\"Криптография\".");
}

// The about and usage windows describe themselves by their whole text in reading order,
// which a screen reader reads when they open: the short labels too.
void KeyboardTest::windowsAreToldWhole() {
  QFETCH(QString, window);
  QFETCH(QString, told);
  QWidget* form = window == u"Form2" ? static_cast<QWidget*>(Form2) : Form4;
  ShowAndActivate(form);
  QCOMPARE(Accessible(form)->text(QAccessible::Description), told);
}

void KeyboardTest::noLabelIsLoose_data() {
  QTest::addColumn<QString>("window");
  QTest::newRow("source panel") << "Panel2";
  QTest::newRow("processing panel") << "Panel3";
  QTest::newRow("about window") << "Form2";
  QTest::newRow("usage window") << "Form4";
}

// Every label with a text labels a control or is part of its description (or is a
// panel's heading): a screen reader reads it with that control, and never again as a loose
// label beside it.
void KeyboardTest::noLabelIsLoose() {
  QFETCH(QString, window);
  QWidget* root = window == u"Form2"   ? static_cast<QWidget*>(Form2)
                  : window == u"Form4" ? static_cast<QWidget*>(Form4)
                                       : Form1->findChild<QWidget*>(window);
  for (QLabel* label : root->findChildren<QLabel*>()) {
    if (label->text().trimmed().isEmpty() || label->property("statusText").toBool()) continue;
    if (label == Ui1().Label4 || label == Ui1().Label16) continue;  // the panels' headings
    QVERIFY2(!Accessible(label)->relations(QAccessible::Labelled).isEmpty(),
             qPrintable(label->objectName() + QStringLiteral(": ") + label->text()));
  }
}

void KeyboardTest::statusTextsAreNotifications_data() {
  QTest::addColumn<QString>("label");
  QTest::addColumn<QString>("text");
  QTest::newRow("Готово!") << QStringLiteral("Label26") << QStringLiteral("Готово!");
  QTest::newRow("Экспорт завершен")
      << QStringLiteral("Label20") << QStringLiteral("Экспорт завершен");
  QTest::newRow("Файл выбран") << QStringLiteral("Label14") << QStringLiteral("Файл выбран");
  QTest::newRow("Выберите существующий файл!")
      << QStringLiteral("Label15") << QStringLiteral("Выберите существующий файл!");
}

// A status text is a notification that says its text: Orca speaks one when it shows.
void KeyboardTest::statusTextsAreNotifications() {
  QFETCH(QString, label);
  QFETCH(QString, text);
  // The label is not made to show here, so a row checks the role and name it carries, not the
  // moment of being announced.
  QAccessibleInterface* status = Accessible(Form1->findChild<QLabel*>(label));
  QVERIFY(status);
  QCOMPARE(status->role(), QAccessible::Notification);
  QCOMPARE(status->text(QAccessible::Name), text);
}

void KeyboardTest::radioButtonsAreDescribedByTheirExplanations() {
  ChooseEncrypt();
  QCOMPARE(Accessible(Ui1().RadioButton1)->text(QAccessible::Description),
           QStringLiteral("Выберите этот параметр, если вы хотите ввести шифруемую Вами "
                          "информацию вручную. При нажатии кнопки \"Далее\" откроется окно "
                          "для ввода Вашей информации."));
  // Switches straight from encryption to decryption: ChooseOperation gives the labels their other
  // texts, and the description must follow, here from "шифруемую" to "расшифруемую".
  guitest::ClickMenu(Ui1().MainMenu1, Ui1().N1->menuAction(), Ui1().N3);
  QCOMPARE(Accessible(Ui1().RadioButton2)->text(QAccessible::Description),
           QStringLiteral("Выберите этот параметр, если вы хотите извлечь расшифруемую Вами "
                          "информацию вручную. При нажатии строки \"Выберите файл\" "
                          "откроется окно выбора файла. Информация будет извлечена и "
                          "перенесена в программу."));
}

// The arrows on the closed list choose an item; it carries the selected state, and the
// work reset leaves none selected.
void KeyboardTest::chosenItemIsSelectedWhileTheListIsClosed() {
  ChooseEncrypt();
  guitest::ClickRadio(Ui1().RadioButton1);
  guitest::Click(Ui1().Button1);
  QComboBox* list = Ui1().ComboBox1;
  list->setFocus();
  // WorkReset left the index at -1, so the first Down chooses item 0 and the second item 1.
  QTest::keyClick(list, Qt::Key_Down);
  QTest::keyClick(list, Qt::Key_Down);
  QCOMPARE(list->currentIndex(), 1);
  // The popup is never opened in this test, so the view's selection has to follow the current
  // index without it.
  const QModelIndexList selected = list->view()->selectionModel()->selectedIndexes();
  QCOMPARE(selected.size(), 1);
  QCOMPARE(selected.first().row(), 1);
  guitest::Click(Ui1().Button5);  // Назад: the work reset
  // Button5Click runs WorkReset, which sets the index to -1; the old row must not stay selected.
  QVERIFY(list->view()->selectionModel()->selectedIndexes().isEmpty());
}

void KeyboardTest::windowsHaveTheirRoles_data() {
  QTest::addColumn<QString>("window");
  QTest::addColumn<int>("role");
  QTest::newRow("main window") << QStringLiteral("Form1") << int(QAccessible::Window);
  QTest::newRow("about window") << QStringLiteral("Form2") << int(QAccessible::Dialog);
  QTest::newRow("help window") << QStringLiteral("Form3") << int(QAccessible::Window);
  QTest::newRow("usage window") << QStringLiteral("Form4") << int(QAccessible::Dialog);
}

void KeyboardTest::windowsHaveTheirRoles() {
  QFETCH(QString, window);
  QFETCH(int, role);
  QWidget* const forms[] = {Form1, Form2, Form3, Form4};
  QWidget* form = forms[window.back().digitValue() - 1];
  // A screen reader meets a window once it is open; Qt 6.10 names one that never opened
  // with nothing.
  ShowAndActivate(form);
  QCOMPARE(int(Accessible(form)->role()), role);
  QCOMPARE(Accessible(form)->text(QAccessible::Name), form->windowTitle());
}

void KeyboardTest::helpTextPieces_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("boundary");
  QTest::addColumn<int>("offset");
  QTest::addColumn<QString>("piece");
  // There is no column for the end, which the test derives as start plus the length of the piece.
  QTest::addColumn<int>("start");
  const int word = QAccessible::WordBoundary;
  const int line = QAccessible::LineBoundary;
  const int character = QAccessible::CharBoundary;
  const QString abc = QStringLiteral("abc def");
  QTest::newRow("word at the start") << abc << word << 0 << QStringLiteral("abc ") << 0;
  // A blank belongs to the word before it: offset 3 of "abc def" yields "abc " from 0 to 4, and
  // the next word starts at 4.
  QTest::newRow("word on its blank") << abc << word << 3 << QStringLiteral("abc ") << 0;
  QTest::newRow("last word") << abc << word << 5 << QStringLiteral("def") << 4;
  // Offset 7 equals the length, one past the last character. A word query there still gives the
  // last word, while the character query in the next row gives an empty piece from 7 to 7.
  QTest::newRow("word at the end") << abc << word << 7 << QStringLiteral("def") << 4;
  QTest::newRow("character at the end") << abc << character << 7 << QString() << 7;
  QTest::newRow("last character") << abc << character << 6 << QStringLiteral("f") << 6;
  const QString lines = QStringLiteral("ab\ncd");
  // The line break counts as part of the line it ends, so "ab\n" covers 0 to 3 and the second line
  // starts at 3.
  QTest::newRow("first line") << lines << line << 1 << QStringLiteral("ab\n") << 0;
  QTest::newRow("line at the end") << lines << line << 5 << QStringLiteral("cd") << 3;
  // The combining accent at index 4 goes with the letter at 3, so one character piece is two code
  // units long and ends at 5.
  QTest::newRow("accent with its letter")
      << QStringLiteral("Атба\u0301ш") << character << 3 << QStringLiteral("а\u0301") << 3;
}

// The help texts' accessible text on a small fixture: each piece, the end included.
void KeyboardTest::helpTextPieces() {
  QFETCH(QString, text);
  QFETCH(int, boundary);
  QFETCH(int, offset);
  QFETCH(QString, piece);
  QFETCH(int, start);
  QPlainTextEdit* memo = HelpMemo(2);
  // Overwrites a real help text, which is harmless to other rows because init() creates the window
  // again.
  memo->setPlainText(text);
  QAccessibleTextInterface* reader = Accessible(memo)->textInterface();
  QVERIFY(reader);
  // Starting from -1 makes a call that leaves the offsets unset fail the comparisons below.
  int from = -1;
  int to = -1;
  QCOMPARE(reader->textAtOffset(offset, QAccessible::TextBoundaryType(boundary), &from, &to),
           piece);
  QCOMPARE(from, start);
  // The end is exclusive: "abc " from 0 must report 4.
  QCOMPARE(to, start + int(piece.size()));
}

void KeyboardTest::everyHelpTextReadsToItsEnd_data() {
  QTest::addColumn<int>("memo");
  for (int n = 1; n <= 13; ++n) QTest::newRow(qPrintable(QStringLiteral("Memo%1").arg(n))) << n;
}

// Read piece after piece by character, word and line, every help text reaches its end,
// and one attribute run covers its last character.
void KeyboardTest::everyHelpTextReadsToItsEnd() {
  QFETCH(int, memo);
  QAccessibleTextInterface* reader = Accessible(HelpMemo(memo))->textInterface();
  const QString whole = HelpMemo(memo)->toPlainText();
  // Both sides count UTF-16 units, so the reader's offsets can be measured against the plain text
  // directly.
  QCOMPARE(reader->characterCount(), int(whole.size()));
  for (const auto boundary :
       {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::LineBoundary}) {
    QString read;
    int offset = 0;
    while (offset < whole.size()) {
      int start = -1;
      int end = -1;
      const QString piece = reader->textAtOffset(offset, boundary, &start, &end);
      // Each piece must begin exactly where the last one ended, which rules out gaps and overlaps.
      QCOMPARE(start, offset);
      // Without progress the loop would never end; this fails the row and names the offset
      // instead.
      QVERIFY2(end > offset, qPrintable(QStringLiteral("stuck at %1").arg(offset)));
      read += piece;
      offset = end;
    }
    // Offsets alone could be right while the text is not, so the joined pieces are compared as
    // well.
    QCOMPARE(read, whole);
  }
  int start = -1;
  int end = -1;
  // Asks about the last character, at size - 1; the run's exclusive end must equal the size,
  // neither short of the text nor past it.
  reader->attributes(int(whole.size()) - 1, &start, &end);
  QVERIFY(start <= whole.size() - 1 && end == whole.size());
}

GUITEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
