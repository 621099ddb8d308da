// The main window as a user meets it: menu clicks, radio buttons, typed text, picked
// ciphers, "Обработать", the error box, and the rules of the four windows.
#include <tainor/engine.h>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>

#include "application.h"
#include "form1controls.h"
#include "guitest.h"
#include "textbox/textbox.h"
#include "unit1.h"
#include "unit2.h"
#include "unit3.h"
#include "unit4.h"

namespace {

// Reads the global Form1 on every call, because init() creates new forms before each test and
// cleanup() destroys them. A set of controls taken in one test must not be kept for the next.
Form1Controls Ui1() { return Form1Controls(Form1); }

// A QMainWindow also holds its menu bar, so its designed client size has to be measured on the
// central widget. A plain form is its own client area.
QWidget* Client(QWidget* form) {
  auto* main = qobject_cast<QMainWindow*>(form);
  return main ? main->centralWidget() : form;
}

using guitest::Click;
using guitest::ClickRadio;
using guitest::Type;

// With item left null the bar entry itself is the command, as with N5, which has no submenu.
void ClickMenu(QAction* barItem, QAction* item = nullptr) {
  guitest::ClickMenu(Ui1().MainMenu1, barItem, item);
}

// Choosing through the real menu runs the program's own handler, which sets Operation and the
// headings and clears earlier work. Setting Operation directly would skip all that.
void ChooseEncrypt() { ClickMenu(Ui1().N1->menuAction(), Ui1().N2); }
void ChooseDecrypt() { ClickMenu(Ui1().N1->menuAction(), Ui1().N3); }

// The list index doubles as the cipher number: typicalRoad() casts the same number to
// tainor::CipherKind, so the order of the list and of the enum must agree. 0 is Атбаш, 1 Цезаря, 2
// the cipher with a key, 3 the square.
void Pick(int index) { guitest::Pick(Ui1().ComboBox1, index); }

// A key as the X server delivers it, with its text: Delete carries "\x7f", Ctrl+V
// "\x16". (QtTest's own Delete carries no text, its Ctrl+V "v".) One event may also
// type several characters, each key with its own text.
class XKey : public QTestEvent {
 public:
  // fromLatin1 turns "\x7f" or "\x16" into exactly one character of that code. An empty text
  // stands for keys that type nothing, such as the arrows.
  XKey(Qt::Key key, const char* text, Qt::KeyboardModifiers modifiers = {})
      : keys_{{key, QString::fromLatin1(text)}}, modifiers_(modifiers) {}
  // The constructor demands one key, so a placeholder goes in and is cleared before the real keys
  // are added. An empty text therefore gives an event that sends nothing.
  static XKey Typed(const QString& text) {
    XKey typed(Qt::Key_unknown, "");
    typed.keys_.clear();
    // Qt numbers letter keys by their upper-case code, so 'a' is sent as key 0x41 with text "a",
    // and 'ж' as key 0x416 with text "ж". The text keeps its own case.
    for (const QChar c : text) typed.keys_.push_back({Qt::Key(c.toUpper().unicode()), QString(c)});
    return typed;
  }
  // Each pair is sent as a press and a release. The text is passed along explicitly, so QtTest
  // does not work out one of its own from the key and the modifiers.
  void simulate(QWidget* widget) override {
    for (const auto& [key, text] : keys_) {
      QTest::sendKeyEvent(QTest::Click, widget, key, text, modifiers_);
    }
  }
  // QTestEventList copies its events through clone() and deletes the ones it holds. The data rows
  // are copied when stored and fetched, so each copy needs an XKey of its own.
  QTestEvent* clone() const override { return new XKey(*this); }

 private:
  std::vector<std::pair<Qt::Key, QString>> keys_;
  // Shared by all the keys of one event, so a sequence with mixed modifiers takes several XKey
  // objects.
  Qt::KeyboardModifiers modifiers_;
};

// Delivers the whole text as one insertion. It overwrites the clipboard, which outlives the forms,
// so a test that depends on the clipboard has to set it first.
void Paste(QWidget* box, const QString& text) {
  QApplication::clipboard()->setText(text);
  QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

// The order matters: the menu choice shows the source panel with neither option checked and
// "Далее" disabled, and only the radio button enables it. Afterwards Panel3 is shown with an empty
// input box and Operation set from the argument.
void ToProcessingPanel(bool decrypt = false) {
  decrypt ? ChooseDecrypt() : ChooseEncrypt();
  ClickRadio(Ui1().RadioButton1);
  Click(Ui1().Button1);
}

}  // namespace

// Qt Test runs these slots in the order declared, with init() and cleanup() around each test and
// each data row; a slot ending in _data fills the table for its namesake. The widgets are new
// every time, but process-wide things such as the filled alphabets and the clipboard carry over
// from one test to the next.
class Form1Test : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void firstChoiceFillsTheAlphabets();
  void windows_data();
  void windows();
  void controls_data();
  void controls();
  void designFontsHaveCyrillic();
  void menu();
  void tabOrder();
  void operationTexts_data();
  void operationTexts();
  void sourcePanel();
  void typicalRoad_data();
  void typicalRoad();
  void enablingRules_data();
  void enablingRules();
  void outputReplacesEarlierResult();
  void workReset_data();
  void workReset();
  void keyFilter_data();
  void keyFilter();
  void keyFilterTakesRealCtrlVAndLeavesContextPaste();
  void conversionError();
  void secondaryWindowsBelongToTheMainWindow();
  void accessibleNames_data();
  void accessibleNames();
  void helpOpensAtIntroAndGoesBackToIt();
  void aboutAndUsageOpenOnceAndClose_data();
  void aboutAndUsageOpenOnceAndClose();
  void allOpenWhileTheMainWindowWorks();
  void closingMainWindowEndsTheProgram_data();
  void closingMainWindowEndsTheProgram();
};

// Runs once, ahead of the first init(), so the application-wide setup is in place before any form
// is created.
void Form1Test::initTestCase() { tainor::SetUpApplication(*qApp); }

void Form1Test::init() {
  tainor::CreateForms();
  Form1->show();
  // Clicks and focus need a window that is really on screen. If this fails, Qt Test skips the test
  // function itself but still calls cleanup().
  QVERIFY(QTest::qWaitForWindowExposed(Form1));
}

// Also runs after a failed check, since QVERIFY and QCOMPARE merely return from the test function.
// A failing test thus leaves no open windows to the next one.
void Form1Test::cleanup() { tainor::DestroyForms(); }

// The alphabets are filled once per run, so only a fresh run shows the first choice: the test
// runs itself again, alone, in a child process, whatever ran before it here.
void Form1Test::firstChoiceFillsTheAlphabets() {
  // The variable stops the recursion: the parent does not have it and starts a child, the child
  // finds it set and goes on to the checks below. Without it each child would start another.
  if (!qEnvironmentVariableIsSet("TAINOR_FRESH_RUN")) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TAINOR_FRESH_RUN", "1");
    child.setProcessEnvironment(environment);
    // The child's own failure messages appear in this run's output; otherwise only a non-zero exit
    // code would be left to go by.
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"firstChoiceFillsTheAlphabets"});
    // The limit is in milliseconds, so the child gets two minutes instead of QProcess's default of
    // 30 seconds.
    QVERIFY(child.waitForFinished(120000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    // A Qt Test program returns the number of failed tests, so 0 means the child's run passed. The
    // exit status is compared first because the code means nothing after a crash.
    QCOMPARE(child.exitCode(), 0);
    return;
  }
  QVERIFY(!tainor::AlphabetsReady);
  ChooseEncrypt();
  QVERIFY(tainor::AlphabetsReady);
  // A later choice does not fill them again: a marked position stays marked.
  const char16_t first = tainor::RU1[1];
  tainor::RU1[1] = u'#';
  ChooseDecrypt();
  QCOMPARE(tainor::RU1[1], u'#');
  // RU1 is global and outlives the forms, so the marked letter is put back.
  tainor::RU1[1] = first;
}

void Form1Test::windows_data() {
  QTest::addColumn<int>("form");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QSize>("client");
  // Stands for three parts of the title bar at once: windows() expects the close box, the system
  // menu and the minimise button to be all there or all absent.
  QTest::addColumn<bool>("closeBox");
  QTest::newRow("Form1") << 1 << "TAINOR" << QSize(341, 481) << true;
  QTest::newRow("Form2") << 2 << "О программе..." << QSize(296, 307) << false;
  QTest::newRow("Form3") << 3 << "Справка" << QSize(681, 322) << true;
  QTest::newRow("Form4") << 4 << "Использование" << QSize(342, 293) << false;
}

void Form1Test::windows() {
  QFETCH(int, form);
  QFETCH(QString, caption);
  QFETCH(QSize, client);
  QFETCH(bool, closeBox);
  QWidget* const forms[] = {Form1, Form2, Form3, Form4};
  // The rows number the forms from 1 and the array counts from 0, so row 4 reads forms[3], which
  // is Form4.
  QWidget* window = forms[form - 1];
  QVERIFY(window);
  QVERIFY(window->isWindow());
  QCOMPARE(window->windowTitle(), caption);
  QCOMPARE(window->pos(), QPoint(0, 0));
  QCOMPARE(Client(window)->size(), client);
  QCOMPARE(window->minimumSize(), window->maximumSize());  // not resizable
  const Qt::WindowFlags flags = window->windowFlags();
  QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
  QCOMPARE(bool(flags & Qt::WindowCloseButtonHint), closeBox);
  QCOMPARE(bool(flags & Qt::WindowSystemMenuHint), closeBox);
  QCOMPARE(bool(flags & Qt::WindowMinimizeButtonHint), closeBox);
  // Only the main window is shown at start; the others belong to it.
  QCOMPARE(window->isVisible(), form == 1);
  // QCOMPARE wants the same type on both sides, so Form1 is cast to the QWidget* that
  // parentWidget() returns.
  QCOMPARE(window->parentWidget(), form == 1 ? nullptr : static_cast<QWidget*>(Form1));
}

// The rows describe the window right after start, before any menu choice. That is why Label4,
// Label16, Label6 and Label10 are empty here: the choice of operation fills them, as
// operationTexts() checks.
void Form1Test::controls_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("geometry");  // width -1: the label's own size
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("family");
  QTest::addColumn<int>("pixelSize");
  // The control's own hidden flag, not whether it can be seen. Label16 counts as shown although
  // its panel, Panel3, is hidden at start.
  QTest::addColumn<bool>("shown");
  QTest::addColumn<bool>("enabled");
  const QString tahoma = QStringLiteral("Tahoma");
  const QString times = QStringLiteral("Times New Roman");
  // The name serves twice, as the row's tag in the test log and as the object name that controls()
  // searches for. Most rows rely on the defaults, shown and enabled.
  const auto row = [](const char* name, QRect geometry, const QString& text, const QString& family,
                      int px, bool shown = true, bool enabled = true) {
    QTest::newRow(name) << QString::fromLatin1(name) << geometry << text << family << px << shown
                        << enabled;
  };
  // A negative width is the mark that sends controls() to the size hint, so label rows give only a
  // position.
  const auto at = [](int x, int y) { return QRect(x, y, -1, -1); };
  row("Panel1", QRect(8, 8, 325, 465), {}, tahoma, 11);
  row("Panel2", QRect(8, 8, 325, 465), {}, tahoma, 11, false);
  row("Panel3", QRect(8, 8, 325, 465), {}, tahoma, 11, false);
  row("Label1", at(28, 80), "Вас приветствует программа ", tahoma, 19);
  row("Label2", at(116, 125), "TAINOR", tahoma, 27);
  row("Label3", at(12, 272), "Для продолжения воспользуйтесь меню", tahoma, 16);
  row("Label4", at(12, 16), "", tahoma, 19);
  row("RadioButton1", QRect(12, 65, 189, 17), "Ввести текст вручную", tahoma, 16);
  row("Label5", at(28, 88), "Выберите этот параметр, если вы хотите ввести", times, 13);
  row("Label6", at(27, 109), "", times, 13);
  row("Label7", at(28, 130), "При нажатии кнопки \"Далее\" откроется окно ", times, 13);
  row("Label8", at(27, 151), "для ввода Вашей информации.", times, 13);
  row("RadioButton2", QRect(12, 196, 241, 17), "Извлечь информацию из файла", tahoma, 15);
  row("Label9", at(28, 219), "Выберите этот параметр, если вы хотите извлечь", times, 13);
  row("Label10", at(28, 240), "", times, 13);
  row("Label11", at(28, 261), "При нажатии строки \"Выберите файл\" откроется", times, 13);
  row("Label12", at(27, 282), "окно выбора файла. Информация будет извлечена", times, 13);
  row("Label13", at(28, 303), "и перенесена в программу.", times, 13);
  row("Label14", at(122, 352), "Файл выбран", tahoma, 13, false);
  row("Label15", at(63, 352), "Выберите существующий файл!", tahoma, 13, false);
  row("Button2", QRect(28, 402, 81, 25), "На главную", tahoma, 11);
  row("Button3", QRect(126, 402, 75, 25), "Обзор", tahoma, 11, false);
  row("Button1", QRect(217, 402, 81, 25), "Далее", tahoma, 11, true, false);
  row("Label16", at(12, 16), "", tahoma, 19);
  row("Memo1", QRect(16, 53, 282, 113), "", tahoma, 11);
  row("Label17", at(16, 188), "Шифр:", tahoma, 13);
  row("ComboBox1", QRect(63, 187, 151, 22), "", tahoma, 11);
  row("Label18", at(16, 218), "Ключ:", tahoma, 13, true, false);
  row("Edit1", QRect(63, 219, 151, 21), "", tahoma, 11, true, false);
  row("Button6", QRect(234, 188, 81, 52), "Обработать", tahoma, 11, true, false);
  row("memo2", QRect(16, 261, 282, 113), "", tahoma, 11);
  row("Button5", QRect(28, 396, 81, 25), "Назад", tahoma, 11);
  row("Label26", at(143, 405), "Готово!", tahoma, 13, false);
  row("Button4", QRect(217, 396, 81, 25), "Экспорт", tahoma, 11, true, false);
  row("Label20", at(111, 433), "Экспорт завершен", tahoma, 12, false);
}

void Form1Test::controls() {
  QFETCH(QString, name);
  QFETCH(QRect, geometry);
  QFETCH(QString, text);
  QFETCH(QString, family);
  QFETCH(int, pixelSize);
  QFETCH(bool, shown);
  QFETCH(bool, enabled);
  // Searches all levels below the form by object name, so a renamed or missing control fails its
  // own row at the next check.
  auto* widget = Form1->findChild<QWidget*>(name);
  QVERIFY(widget);
  // Positions count from the parent's corner: for a control inside a panel from the panel's, not
  // from the window's.
  QCOMPARE(widget->pos(), geometry.topLeft());
  if (geometry.width() < 0) {
    QCOMPARE(widget->size(), widget->sizeHint());  // labels size themselves to their text
  } else {
    QCOMPARE(widget->size(), geometry.size());
  }
  // Each cast gives null for a widget of another kind, so the check that fits is the one that
  // runs. A combo box fits none of the four, and its text column is not compared.
  if (auto* label = qobject_cast<QLabel*>(widget)) QCOMPARE(label->text(), text);
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) QCOMPARE(button->text(), text);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) QCOMPARE(edit->text(), text);
  if (auto* memo = qobject_cast<tainor::TextBox*>(widget)) QCOMPARE(memo->text(), text);
  // This is the family asked for, whatever the system has installed. designFontsHaveCyrillic()
  // looks at the font really used.
  QCOMPARE(widget->font().family(), family);
  QCOMPARE(widget->font().pixelSize(), pixelSize);
  // isVisible() would be false for everything inside a hidden panel, so the control's own flag is
  // compared instead.
  QCOMPARE(!widget->isHidden(), shown);
  QCOMPARE(widget->isEnabled(), enabled);
}

void Form1Test::designFontsHaveCyrillic() {
  TAINOR_SKIP_UNDER_WINE_FONTS("which families stand in for the designed fonts");
  // One control for each of the two designed families, with the installed families that are
  // accepted in its place.
  const struct {
    const char* control;
    QStringList installed;
  } fonts[] = {{"Label1", {QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans")}},
               {"Label5", {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")}}};
  for (const auto& font : fonts) {
    const QFont used = Form1->findChild<QWidget*>(QString::fromLatin1(font.control))->font();
    // QFontInfo reports the font that the system matched to the request, while QFont::family()
    // would just repeat the requested name. The control's name is the failure message.
    QVERIFY2(font.installed.contains(QFontInfo(used).family()), font.control);
    QVERIFY(QFontMetrics(used).inFont(QChar(u'Ж')));
  }
  // Red labels: red while enabled, greyed while disabled.
  const QPalette palette = Ui1().Label18->palette();
  QCOMPARE(palette.color(QPalette::Active, QPalette::WindowText), QColor(Qt::red));
  QVERIFY(palette.color(QPalette::Disabled, QPalette::WindowText) != QColor(Qt::red));
  QCOMPARE(Ui1().ComboBox1->placeholderText(), QStringLiteral("Выберите шифр..."));
  // An index of -1 means no cipher is chosen, and that is the state in which Qt shows the
  // placeholder text.
  QCOMPARE(Ui1().ComboBox1->currentIndex(), -1);
  QVERIFY(Ui1().memo2->isReadOnly());
  QVERIFY(!Ui1().Memo1->isReadOnly());
  QCOMPARE(Ui1().Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

void Form1Test::menu() {
  const Form1Controls ui = Ui1();
  // Whole lists of action pointers are compared, so an extra, missing or moved entry fails as
  // well. N1 and N6 are menus and appear in the bar through their menuAction(), while N5 is an
  // action itself.
  QCOMPARE(ui.MainMenu1->actions(),
           (QList<QAction*>{ui.N1->menuAction(), ui.N5, ui.N6->menuAction()}));
  QCOMPARE(ui.N1->actions(), (QList<QAction*>{ui.N2, ui.N3, ui.N4}));
  QCOMPARE(ui.N6->actions(), (QList<QAction*>{ui.N7, ui.N8}));
  QStringList captions = {ui.N1->title(), ui.N2->text(),  ui.N3->text(), ui.N4->text(),
                          ui.N5->text(),  ui.N6->title(), ui.N7->text(), ui.N8->text()};
  for (QString& caption : captions) caption.remove(u'&');  // the mnemonics' marks
  QCOMPARE(captions, (QStringList{"К работе...", "Шифровка", "Расшифровка", "Выход", "Справка",
                                  "О программе...", "Использование", "Авторство"}));
  QVERIFY(!ui.N5->menu());  // acts when clicked
}

void Form1Test::tabOrder() {
  // As the panels show them, top to bottom and left to right.
  const QStringList order = {"RadioButton1", "RadioButton2", "Button2",   "Button3",
                             "Button1",      "Memo1",        "ComboBox1", "Edit1",
                             "Button6",      "memo2",        "Button5",   "Button4"};
  QStringList chain;
  QWidget* widget = Ui1().RadioButton1;
  // The focus chain is a ring through all widgets of the window, including hidden ones, so the
  // walk starts at RadioButton1 and ends when it gets back there.
  do {
    // Panels, labels and inner widgets are in the chain too. They are passed over, which leaves
    // the twelve controls in the order Tab would reach them.
    if (order.contains(widget->objectName())) chain << widget->objectName();
    widget = widget->nextInFocusChain();
  } while (widget != Ui1().RadioButton1);
  QCOMPARE(chain, order);

  // Tab leaves the input box instead of typing a tab into it.
  ToProcessingPanel();
  // focusWidget() returns null while the application has no active window, and showing the form
  // does not guarantee one.
  QApplication::setActiveWindow(Form1);
  Ui1().Memo1->setFocus();
  QTest::keyClick(Ui1().Memo1, Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), Ui1().ComboBox1);
  QCOMPARE(Ui1().Memo1->text(), QString());
}

void Form1Test::operationTexts_data() {
  QTest::addColumn<bool>("decrypt");
  QTest::addColumn<QString>("heading");
  QTest::addColumn<QString>("manual");
  QTest::newRow("Шифровка") << false << "Шифровка"
                            << "шифруемую Вами информацию вручную.";
  QTest::newRow("Расшифровка") << true << "Расшифровка"
                               << "расшифруемую Вами информацию вручную.";
}

void Form1Test::operationTexts() {
  QFETCH(bool, decrypt);
  QFETCH(QString, heading);
  QFETCH(QString, manual);
  const Form1Controls ui = Ui1();
  decrypt ? ChooseDecrypt() : ChooseEncrypt();
  // Operation is a global that the program reads later, when it processes the text, so it must be
  // right as soon as the menu item is clicked.
  QCOMPARE(Operation, decrypt ? tainor::Operation::Decrypt : tainor::Operation::Encrypt);
  // Exactly one of the three panels may be shown at a time; the other two must be hidden
  // explicitly.
  QVERIFY(ui.Panel1->isHidden() && !ui.Panel2->isHidden() && ui.Panel3->isHidden());
  QCOMPARE(ui.Label4->text(), heading);
  QCOMPARE(ui.Label16->text(), heading);
  QCOMPARE(ui.Label6->text(), manual);
  QCOMPARE(ui.Label10->text(), manual);  // the file option's line says вручную too
  // These labels start empty and get their text at run time, so they must be resized along with
  // it. A label left at its old size would cut the text off.
  QCOMPARE(ui.Label4->size(), ui.Label4->sizeHint());
  QCOMPARE(ui.Label6->size(), ui.Label6->sizeHint());
}

void Form1Test::sourcePanel() {
  const Form1Controls ui = Ui1();
  ChooseDecrypt();
  ClickRadio(ui.RadioButton2);
  QVERIFY(!ui.Button3->isHidden());
  // Choosing the file option is not enough to go on: "Далее" stays disabled as long as no file has
  // been picked.
  QVERIFY(!ui.Button1->isEnabled());

  // Puts the form into the state it has after a file was picked, without opening a dialog. The
  // switch to manual entry must then clear the name and hide both file messages.
  Form1->OpenDialog1.FileName = QStringLiteral("/tmp/chosen.txt");
  ui.Label14->show();
  ClickRadio(ui.RadioButton1);
  QVERIFY(ui.Button3->isHidden());
  QVERIFY(ui.Button1->isEnabled());
  QVERIFY(Form1->OpenDialog1.FileName.isEmpty());
  QVERIFY(ui.Label14->isHidden() && ui.Label15->isHidden());

  // The label serves as a probe: the handler for manual entry hides it, so if it is still shown
  // after the click, the handler did not run.
  ui.Label15->show();
  ClickRadio(ui.RadioButton1);  // already checked: its handler does not run
  QVERIFY(!ui.Label15->isHidden());

  // "На главную" goes back to the welcome panel and forgets the choice.
  Form1->OpenDialog1.FileName = QStringLiteral("/tmp/chosen.txt");
  Click(ui.Button2);
  QVERIFY(!ui.Panel1->isHidden() && ui.Panel2->isHidden() && ui.Panel3->isHidden());
  QVERIFY(!ui.RadioButton1->isChecked() && !ui.RadioButton2->isChecked());
  QVERIFY(!ui.Button1->isEnabled());
  QVERIFY(Form1->OpenDialog1.FileName.isEmpty());
  QVERIFY(ui.Label14->isHidden() && ui.Label15->isHidden());
  // Going back to the welcome panel resets the source choice but leaves the last chosen operation
  // as it was.
  QCOMPARE(Operation, tainor::Operation::Decrypt);

  // "Далее" with manual entry opens the processing panel with an empty input box.
  ChooseEncrypt();
  ClickRadio(ui.RadioButton1);
  Click(ui.Button1);
  QVERIFY(ui.Panel1->isHidden() && ui.Panel2->isHidden() && !ui.Panel3->isHidden());
  QVERIFY(ui.Memo1->text().isEmpty());
}

void Form1Test::typicalRoad_data() {
  QTest::addColumn<int>("cipher");
  QTest::addColumn<QString>("key");
  // One text with both cases of Cyrillic, the letter Ё, Latin letters, digits, punctuation, blanks
  // and a line break, so that a symbol lost on the round trip shows up.
  const QString text = QStringLiteral("Привет, Ёжик! Hello\r\n2026 год");
  QTest::addColumn<QString>("text");
  QTest::newRow("Атбаш") << 0 << "" << text;
  QTest::newRow("Цезаря") << 1 << "" << text;
  QTest::newRow("Цезаря (модификация)") << 2 << "12" << text;
  // The square has no cell for line breaks: they do not come back.
  QTest::newRow("Элементарной замены") << 3 << "" << QString(text).replace("\r\n", " ");
}

// Encrypt from the window, then decrypt the result from the window again.
void Form1Test::typicalRoad() {
  QFETCH(int, cipher);
  QFETCH(QString, key);
  QFETCH(QString, text);
  const Form1Controls ui = Ui1();
  const auto kind = static_cast<tainor::CipherKind>(cipher);
  // The expected text comes from the engine itself. The first half of the test thus shows that the
  // window hands over the right text, cipher, operation and key; that the ciphers undo themselves
  // is shown by the second half.
  const QString encrypted = QString::fromStdU16String(tainor::ProcessText(
      text.toStdU16String(), kind, tainor::Operation::Encrypt, key.toStdU16String()));

  ToProcessingPanel();
  Type(ui.Memo1, text);
  QCOMPARE(ui.Memo1->text(), text);
  Pick(cipher);
  // In the rows without a key the string is empty and nothing is typed; the key box is disabled
  // for those ciphers.
  Type(ui.Edit1, key);
  QVERIFY(ui.Button6->isEnabled());
  Click(ui.Button6);
  QCOMPARE(ui.memo2->text(), encrypted);
  QVERIFY(!ui.Label26->isHidden());
  // A finished request switches its own button off until the user edits the text or key, or picks
  // a cipher. "Экспорт" is switched on, since there is now a result to save.
  QVERIFY(!ui.Button6->isEnabled());
  QVERIFY(ui.Button4->isEnabled());
  // The engine's global working text must be empty again after a request, or the next one would
  // start with remains of this one.
  QVERIFY(tainor::s.empty());
  QCOMPARE(ui.Memo1->text(), text);  // the input stays as it was
  QCOMPARE(ui.ComboBox1->currentIndex(), cipher);

  // The menu choice also empties both text boxes and the key and clears the cipher, which is why
  // the cipher and the key are entered again below.
  ToProcessingPanel(true);
  Paste(ui.Memo1, encrypted);
  Pick(cipher);
  Type(ui.Edit1, key);
  Click(ui.Button6);
  QCOMPARE(ui.memo2->text(), text);
}

void Form1Test::enablingRules_data() {
  // Steps: "text X" types X at the end of the input box, "erase" deletes its last
  // character, "pick N" picks cipher N, "key X" types into the key box, "unkey"
  // deletes the key's last character, "process" clicks "Обработать".
  QTest::addColumn<QString>("steps");
  // What the window must show after the last step: process is Button6 enabled, keyBox is Edit1 and
  // its caption Label18 enabled, key is the text in Edit1, and ready is "Готово!" shown.
  QTest::addColumn<bool>("process");
  QTest::addColumn<bool>("keyBox");
  QTest::addColumn<QString>("key");
  QTest::addColumn<bool>("ready");
  QTest::newRow("text, no cipher") << "text abc" << false << false << "" << false;
  QTest::newRow("Атбаш before any text") << "pick 0" << false << false << "" << false;
  // A cipher without a key needs two things, a chosen cipher and some text, and they may come in
  // either order.
  QTest::newRow("Атбаш, first character typed") << "pick 0|text a" << true << false << "" << false;
  QTest::newRow("Атбаш, last character deleted")
      << "pick 0|text a|erase" << false << false << "" << false;
  QTest::newRow("text, then Цезаря") << "text a|pick 1" << true << false << "" << false;
  QTest::newRow("text, then square") << "text a|pick 3" << true << false << "" << false;
  QTest::newRow("keyed picked with text") << "text abc|pick 2" << false << true << "" << false;
  QTest::newRow("keyed, digit typed") << "text abc|pick 2|key 7" << true << true << "7" << false;
  QTest::newRow("keyed, key deleted")
      << "text abc|pick 2|key 7|unkey" << false << true << "" << false;
  QTest::newRow("keyed, text typed without key")
      << "pick 2|text abc" << false << true << "" << false;
  QTest::newRow("keyed, key then text") << "pick 2|key 7|text a" << true << true << "7" << false;
  // Picking the keyed cipher turns the button off even though text and key are both there, and it
  // keeps the key. The next edit of the text or the key turns the button on again.
  QTest::newRow("keyed picked again with a key")
      << "text a|pick 2|key 7|pick 2" << false << true << "7" << false;
  // Leaving the keyed cipher empties and disables the key box, and the button ends up off although
  // Атбаш needs no key. The two rows below show what turns it on again: a change of the text, or
  // picking the cipher once more.
  QTest::newRow("keyed with key, then Атбаш")
      << "text abc|pick 2|key 7|pick 0" << false << false << "" << false;
  QTest::newRow("... then the text changes")
      << "text abc|pick 2|key 7|pick 0|text d" << true << false << "" << false;
  QTest::newRow("... then Атбаш picked again")
      << "text abc|pick 2|key 7|pick 0|pick 0" << true << false << "" << false;
  QTest::newRow("after processing") << "text abc|pick 1|process" << false << false << "" << true;
  // Picking the cipher that is already chosen counts as a new choice and allows another run. The
  // finished label stays, because the text has not changed.
  QTest::newRow("after processing, the same cipher again")
      << "text abc|pick 1|process|pick 1" << true << false << "" << true;
  // Editing the text hides "Готово!", since the result no longer belongs to what is in the input
  // box.
  QTest::newRow("after processing, the text edited")
      << "text abc|pick 1|process|text d" << true << false << "" << false;
  // An edit of the key allows a new run but leaves "Готово!" shown. The digit goes in at the end,
  // so "7" becomes "71".
  QTest::newRow("after keyed processing, the key edited")
      << "text abc|pick 2|key 7|process|key 1" << true << true << "71" << true;
  QTest::newRow("after processing, the text emptied")
      << "text a|pick 0|process|erase" << false << false << "" << false;
}

void Form1Test::enablingRules() {
  QFETCH(QString, steps);
  QFETCH(bool, process);
  QFETCH(bool, keyBox);
  QFETCH(QString, key);
  QFETCH(bool, ready);
  const Form1Controls ui = Ui1();
  ToProcessingPanel();
  for (const QString& step : steps.split(u'|')) {
    // The verb is the part before the first blank, and the argument is all that follows it. "text
    // abc" gives "text" and "abc", while "erase" gives an empty argument.
    const QString verb = step.section(u' ', 0, 0);
    const QString argument = step.section(u' ', 1);
    if (verb == u"text") {
      ui.Memo1->setCursorPosition(ui.Memo1->text().size());
      Type(ui.Memo1, argument);
    } else if (verb == u"erase") {
      ui.Memo1->setCursorPosition(ui.Memo1->text().size());
      QTest::keyClick(ui.Memo1, Qt::Key_Backspace);
    } else if (verb == u"pick") {
      Pick(argument.toInt());
    } else if (verb == u"key") {
      ui.Edit1->end(false);
      Type(ui.Edit1, argument);
    } else if (verb == u"unkey") {
      ui.Edit1->end(false);
      QTest::keyClick(ui.Edit1, Qt::Key_Backspace);
    } else {
      // A misspelt verb fails here with its name in the message instead of being taken for a
      // click.
      QCOMPARE(verb, QStringLiteral("process"));
      Click(ui.Button6);
    }
  }
  QCOMPARE(ui.Button6->isEnabled(), process);
  QCOMPARE(ui.Edit1->isEnabled(), keyBox);
  QCOMPARE(ui.Label18->isEnabled(), keyBox);
  QCOMPARE(ui.Edit1->text(), key);
  // Compared by the label's own flag; Panel3 stays open throughout, so this is also what the user
  // sees.
  QCOMPARE(!ui.Label26->isHidden(), ready);
}

void Form1Test::outputReplacesEarlierResult() {
  const Form1Controls ui = Ui1();
  ToProcessingPanel();
  Type(ui.Memo1, QStringLiteral(" "));
  Pick(0);
  Click(ui.Button6);
  QCOMPARE(ui.memo2->text(), QStringLiteral("2"));  // the blank is a symbol too

  // Only line breaks through the square: nothing has a cell, so the box is emptied.
  ui.Memo1->selectAll();
  // Typed over the selected blank, so the input holds nothing but the two line breaks.
  Type(ui.Memo1, QStringLiteral("\r\n\r\n"));
  Pick(3);
  Click(ui.Button6);
  QCOMPARE(ui.memo2->text(), QString());
  // An empty result still counts as finished: the label tells that the request ran, not that there
  // is output.
  QVERIFY(!ui.Label26->isHidden());

  // "Обработать" is a second guard: with no cipher or no text it changes nothing.
  ui.Label26->hide();
  ui.Button6->setEnabled(true);
  ui.Memo1->selectAll();
  QTest::keyClick(ui.Memo1, Qt::Key_Delete);
  // Emptying the box makes the program disable the button, so it has to be enabled by hand a
  // second time for the click to reach the handler.
  ui.Button6->setEnabled(true);
  Click(ui.Button6);
  // A request that went through would show the label and disable the button. Both unchanged means
  // that the handler left early.
  QVERIFY(ui.Label26->isHidden());
  QVERIFY(ui.Button6->isEnabled());
}

void Form1Test::workReset_data() {
  QTest::addColumn<int>("way");  // 0 "Шифровка", 1 "Расшифровка", 2 "Назад"
  QTest::addColumn<QString>("heading");
  QTest::newRow("Шифровка") << 0 << "Шифровка";
  QTest::newRow("Расшифровка") << 1 << "Расшифровка";
  // "Назад" keeps the operation, and the test enters the panel with encryption, so that heading
  // must still be there.
  QTest::newRow("Назад") << 2 << "Шифровка";
}

void Form1Test::workReset() {
  QFETCH(int, way);
  QFETCH(QString, heading);
  const Form1Controls ui = Ui1();
  ToProcessingPanel();
  Type(ui.Memo1, QStringLiteral("текст"));
  Pick(2);
  Type(ui.Edit1, QStringLiteral("3"));
  Click(ui.Button6);
  // This label, the two file names and the working text are set by hand, because the steps above
  // do not touch them and a reset of values that were already clear would prove nothing.
  ui.Label20->show();
  Form1->OpenDialog1.FileName = QStringLiteral("/tmp/in.txt");
  Form1->SaveDialog1.FileName = QStringLiteral("/tmp/out.txt");
  // A completed request leaves this text empty, so it is filled here to make the clearing visible.
  tainor::s = u"left over";

  if (way == 0) ChooseEncrypt();
  if (way == 1) ChooseDecrypt();
  if (way == 2) Click(ui.Button5);

  QVERIFY(tainor::s.empty());
  QVERIFY(ui.Panel1->isHidden() && !ui.Panel2->isHidden() && ui.Panel3->isHidden());
  QCOMPARE(ui.Label4->text(), heading);
  QCOMPARE(ui.Memo1->text(), QString());
  QCOMPARE(ui.memo2->text(), QString());
  // One failure message per label: its object name tells which of the four was left showing.
  for (QLabel* label : {ui.Label26, ui.Label20, ui.Label14, ui.Label15}) {
    QVERIFY2(label->isHidden(), qPrintable(label->objectName()));
  }
  QVERIFY(!ui.Label18->isEnabled());
  QVERIFY(!ui.Edit1->isEnabled());
  QCOMPARE(ui.Edit1->text(), QString());
  QVERIFY(!ui.RadioButton1->isChecked() && !ui.RadioButton2->isChecked());
  QVERIFY(Form1->OpenDialog1.FileName.isEmpty());
  QVERIFY(Form1->SaveDialog1.FileName.isEmpty());
  QVERIFY(!ui.Button1->isEnabled());
  QVERIFY(ui.Button3->isHidden());
  // The cipher choice is forgotten too, so the user starts again from the placeholder.
  QCOMPARE(ui.ComboBox1->currentIndex(), -1);
  QVERIFY(!ui.Button6->isEnabled());
  QVERIFY(ui.Button4->isEnabled());  // "Экспорт" stays enabled for the rest of the run
  QCOMPARE(Operation, way == 1 ? tainor::Operation::Decrypt : tainor::Operation::Encrypt);
}

void Form1Test::keyFilter_data() {
  QTest::addColumn<QTestEventList>("keys");
  QTest::addColumn<QString>("key");
  // The list takes ownership of the events it is given and deletes them, so it gets heap copies,
  // not the constants below, which several rows share.
  const auto keys = [](std::initializer_list<XKey> list) {
    QTestEventList events;
    for (const XKey& key : list) events.append(key.clone());
    return events;
  };
  const XKey del(Qt::Key_Delete, "\x7f");
  const XKey shiftDel(Qt::Key_Delete, "\x7f", Qt::ShiftModifier);
  const XKey left(Qt::Key_Left, "");
  const XKey shiftRight(Qt::Key_Right, "", Qt::ShiftModifier);
  const XKey home(Qt::Key_Home, "");
  const XKey end(Qt::Key_End, "");
  const XKey backspace(Qt::Key_Backspace, "\b");
  const XKey ctrlV(Qt::Key_V, "\x16", Qt::ControlModifier);
  const XKey ctrlA(Qt::Key_A, "\x01", Qt::ControlModifier);
  const XKey enter(Qt::Key_Return, "\r");
  const XKey escape(Qt::Key_Escape, "\x1b");
  const XKey tab(Qt::Key_Tab, "\t");
  // The rows contain Cyrillic, which takes two bytes a letter in the source, so the text must be
  // read as UTF-8. Read as Latin-1, 'ж' would arrive as two wrong characters.
  const auto typed = [](const char* text) { return XKey::Typed(QString::fromUtf8(text)); };
  QTest::newRow("digits") << keys({typed("0123456789")}) << "0123456789";
  // Signs are refused along with the rest, so a negative key cannot be typed.
  QTest::newRow("letters, signs, blank, punctuation") << keys({typed("a-+ ,.$x")}) << "";
  QTest::newRow("mixed") << keys({typed("1a2 -3")}) << "123";
  QTest::newRow("cyrillic letter") << keys({typed("ж7")}) << "7";
  QTest::newRow("backspace") << keys({typed("123"), backspace}) << "12";
  // After "123" two steps left put the cursor behind the 1, Delete removes the 2 and leaves "13",
  // and the 9 goes in between: "193".
  QTest::newRow("arrows and Delete keep working")
      << keys({typed("123"), left, left, del, typed("9")}) << "193";
  // Home and Delete turn "123" into "23", then End moves the cursor so that the 4 is added last:
  // "234".
  QTest::newRow("Home, End") << keys({typed("123"), home, del, end, typed("4")}) << "234";
  // Shift+Right from the start selects the 1, and cutting it leaves "23".
  QTest::newRow("Shift+Delete cuts the selection")
      << keys({typed("123"), home, shiftRight, shiftDel}) << "23";
  // keyFilter() puts "abc" on the clipboard first, so a paste that worked would show as "1abc".
  QTest::newRow("typed Ctrl+V pastes nothing") << keys({typed("1"), ctrlV}) << "1";
  // Had Ctrl+A selected the text, the 3 would have replaced it and left just "3".
  QTest::newRow("typed Ctrl+A selects nothing") << keys({typed("12"), ctrlA, typed("3")}) << "123";
  QTest::newRow("Return and Escape") << keys({typed("5"), enter, escape}) << "5";
  QTest::newRow("Tab types nothing") << keys({typed("5"), tab}) << "5";
}

void Form1Test::keyFilter() {
  QFETCH(QTestEventList, keys);
  QFETCH(QString, key);
  const Form1Controls ui = Ui1();
  ToProcessingPanel();
  Type(ui.Memo1, QStringLiteral("abc"));
  // The key box is enabled only for the cipher with a key, and keys sent to a disabled box would
  // prove nothing about the filter.
  Pick(2);
  QApplication::clipboard()->setText(QStringLiteral("abc"));
  keys.simulate(ui.Edit1);
  QCOMPARE(ui.Edit1->text(), key);
  // Text and cipher are already in place, so the button depends on the key alone: on after "1a2
  // -3", which leaves "123", and off when all characters were refused.
  QCOMPARE(ui.Button6->isEnabled(), !key.isEmpty());
}

void Form1Test::keyFilterTakesRealCtrlVAndLeavesContextPaste() {
  const Form1Controls ui = Ui1();
  ToProcessingPanel();
  Type(ui.Memo1, QStringLiteral("abc"));
  Pick(2);
  QApplication::clipboard()->setText(QStringLiteral("xyz"));
  // Under X11 a typed Ctrl+V carries the control character 0x16.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
  // Sent as a hand-made event, because QTest::keyClick would give Ctrl+V the text "v" instead of
  // the control character.
  QApplication::sendEvent(ui.Edit1, &press);
  QCOMPARE(ui.Edit1->text(), QString());
  // The context menu's "Paste" is not typing: the text arrives unfiltered.
  ui.Edit1->paste();
  QCOMPARE(ui.Edit1->text(), QStringLiteral("xyz"));
  // Any non-empty key enables the button, digits or not. Whether it is a number is decided at
  // processing, as conversionError() shows.
  QVERIFY(ui.Button6->isEnabled());
  // The key box has no length limit of its own (QLineEdit's default is 32767).
  const QString longKey(40000, u'1');
  // 40000 is more than 32767, so with QLineEdit's default limit the pasted key would come out
  // shorter and the comparison would fail.
  QApplication::clipboard()->setText(longKey);
  ui.Edit1->selectAll();
  ui.Edit1->paste();
  QCOMPARE(ui.Edit1->text(), longKey);
}

void Form1Test::conversionError() {
  const Form1Controls ui = Ui1();
  ToProcessingPanel();
  Type(ui.Memo1, QStringLiteral("abc"));
  Pick(2);
  Type(ui.Edit1, QStringLiteral("1"));
  Click(ui.Button6);
  const QString earlier = ui.memo2->text();
  // A key of 1 moves each letter one place on: "abc" becomes "bcd". This earlier result must
  // survive the failed request below.
  QCOMPARE(earlier, QStringLiteral("bcd"));

  // Removes the 1 first, so that the box holds exactly "abc". The letters have to be pasted
  // because the key filter refuses them when typed.
  QTest::keyClick(ui.Edit1, Qt::Key_Backspace);
  QApplication::clipboard()->setText(QStringLiteral("abc"));
  ui.Edit1->paste();
  // The first request left the label shown, and editing the key does not hide it. It is hidden by
  // hand so that the later check can tell whether the failed request showed it.
  ui.Label26->hide();
  // Must exist before the click: the error box is modal, so the click does not return until
  // something has closed the box.
  guitest::BoxAnswerer answerer;
  Click(ui.Button6);
  QCOMPARE(answerer.seen.count, 1);
  QCOMPARE(answerer.seen.title, QStringLiteral("TAINOR"));
  QCOMPARE(answerer.seen.icon, QMessageBox::Critical);
  QCOMPARE(answerer.seen.buttons, 1);
  QCOMPARE(answerer.seen.text, QStringLiteral("''abc'' is not a valid integer value."));
  QVERIFY(ui.Label26->isHidden());  // no "Готово!" over an error
  // A failed request also uses up the button; the user has to change something before trying
  // again.
  QVERIFY(!ui.Button6->isEnabled());
  QVERIFY(ui.Button4->isEnabled());
  QCOMPARE(ui.memo2->text(), earlier);
  QCOMPARE(ui.Edit1->text(), QStringLiteral("abc"));

  // The program runs on; the next request starts from the input box again.
  ui.Edit1->selectAll();
  Type(ui.Edit1, QStringLiteral("2"));
  Click(ui.Button6);
  // Still one box in all, so the second request raised no error.
  QCOMPARE(answerer.seen.count, 1);
  // With key 2 "abc" gives "cde". Had the request gone on from the earlier result "bcd", it would
  // have given "def".
  QCOMPARE(ui.memo2->text(), QStringLiteral("cde"));
}

// The three secondary windows belong to the main window: on X11 Qt writes the hint
// that keeps a window in front of its owner only for dialogs.
void Form1Test::secondaryWindowsBelongToTheMainWindow() {
  const Form1Controls ui = Ui1();
  ClickMenu(ui.N6->menuAction(), ui.N7);
  ClickMenu(ui.N6->menuAction(), ui.N8);
  ClickMenu(ui.N5);
  // The three forms have different classes, and the loop's list needs one common type, hence the
  // casts.
  for (QWidget* form :
       {static_cast<QWidget*>(Form2), static_cast<QWidget*>(Form3), static_cast<QWidget*>(Form4)}) {
    QCOMPARE(form->windowType(), Qt::Dialog);
    // A window that did not open has no native window yet.
    QVERIFY2(form->isVisible() && form->windowHandle(), qPrintable(form->objectName()));
    // The transient parent belongs to the native window and is what the window system goes by;
    // parentWidget(), checked in windows(), is just the widget side of it.
    QCOMPARE(form->windowHandle()->transientParent(), Form1->windowHandle());
  }
}

// What a screen reader says for each control that shows no text of its own, and the
// captions that label the key box and the cipher list.
void Form1Test::accessibleNames_data() {
  QTest::addColumn<QString>("control");
  QTest::addColumn<QString>("name");
  // Object name of the caption label tied to the control, or empty for a control that carries its
  // name itself.
  QTest::addColumn<QString>("label");
  QTest::newRow("Memo1") << "Memo1"
                         << "Исходный текст"
                         << "";
  QTest::newRow("memo2") << "memo2"
                         << "Результат"
                         << "";
  QTest::newRow("Edit1") << "Edit1"
                         << "Ключ:"
                         << "Label18";
  // With no cipher chosen the name must still be the caption and not the placeholder text.
  QTest::newRow("ComboBox1, nothing chosen") << "ComboBox1"
                                             << "Шифр:"
                                             << "Label17";
  QTest::newRow("Panel1") << "Panel1"
                          << "Приветствие"
                          << "";
  QTest::newRow("Panel2") << "Panel2"
                          << "Выбор источника текста"
                          << "";
  QTest::newRow("Panel3") << "Panel3"
                          << "Обработка текста"
                          << "";
}

void Form1Test::accessibleNames() {
  QFETCH(QString, control);
  QFETCH(QString, name);
  QFETCH(QString, label);
  auto* widget = Form1->findChild<QWidget*>(control);
  QVERIFY(widget);
  // Qt keeps and owns this interface, so the test must not delete it.
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
  QVERIFY(accessible);
  QCOMPARE(accessible->text(QAccessible::Name), name);
  QStringList labels;
  // Each pair holds the related object and the kind of relation. Collecting the object names also
  // catches a second label tied to the same control.
  for (const auto& [other, relation] : accessible->relations(QAccessible::Label)) {
    labels << other->object()->objectName();
  }
  QCOMPARE(labels, label.isEmpty() ? QStringList() : QStringList{label});
}

namespace {

// Builds the names from kind and number, so "Memo" with 13 looks at Memo1 to Memo13, and returns
// the visible numbers in rising order. Form3 must have a box for every number up to count. In a
// closed window nothing is visible, so the list is then empty.
QList<int> VisibleHelpBoxes(const char* kind, int count) {
  QList<int> visible;
  for (int n = 1; n <= count; ++n) {
    auto* box = Form3->findChild<QWidget*>(QStringLiteral("%1%2").arg(kind).arg(n));
    if (box->isVisible()) visible << n;
  }
  return visible;
}

// The intro is Memo1 alone, without pictures. A failed check ends just this helper: the test is
// marked as failed, but its caller runs on.
void ExpectIntro() {
  QVERIFY(Form3->isVisible());
  QCOMPARE(VisibleHelpBoxes("Memo", 13), QList<int>{1});
  QCOMPARE(VisibleHelpBoxes("Image", 12), QList<int>{});
}

// Looks through all top-level windows, because a second copy of a form would go unnoticed through
// the one global pointer to it.
int VisibleWindowsNamed(const QString& name) {
  int count = 0;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible() && window->objectName() == name) ++count;
  }
  return count;
}

}  // namespace

// "Справка" opens the help at its intro, and goes back to it when chosen again; closing
// only hides the window.
void Form1Test::helpOpensAtIntroAndGoesBackToIt() {
  // A QPointer turns null when its object is deleted, so it can tell a hidden window from a
  // destroyed one, which a plain pointer cannot.
  QPointer<QWidget> help = Form3;
  QVERIFY(!Form2->isVisible() && !Form3->isVisible() && !Form4->isVisible());
  guitest::ClickMenu(Form1, "N5");
  QVERIFY(QTest::qWaitForWindowExposed(Form3));
  ExpectIntro();

  // A topic, then "Справка" again while the window is open: back at the intro.
  guitest::ClickMenu(Form3, "Jg1", "N10");
  // The chosen topic has replaced the intro with Memo12, so going back below is a real change.
  QCOMPARE(VisibleHelpBoxes("Memo", 13), QList<int>{12});
  const QPoint place = Form3->pos();
  guitest::ClickMenu(Form1, "N5");
  ExpectIntro();
  // Choosing the help again while it is open must not move it from where the user has put it.
  QCOMPARE(Form3->pos(), place);

  // Closed on a topic, opened again: the intro.
  guitest::ClickMenu(Form3, "TAINOR1");
  QVERIFY(Form3->close());
  // Closing must leave the object alive, since the menu click below shows the same Form3 again.
  QVERIFY(help);
  QVERIFY(!Form3->isVisible());
  QVERIFY(Form1->isVisible());
  guitest::ClickMenu(Form1, "N5");
  ExpectIntro();
}

void Form1Test::aboutAndUsageOpenOnceAndClose_data() {
  QTest::addColumn<QString>("item");
  QTest::addColumn<QString>("window");
  QTest::newRow("Авторство") << "N8"
                             << "Form2";
  QTest::newRow("Использование") << "N7"
                                 << "Form4";
}

void Form1Test::aboutAndUsageOpenOnceAndClose() {
  QFETCH(QString, item);
  QFETCH(QString, window);
  QWidget* form = window == "Form2" ? static_cast<QWidget*>(Form2) : Form4;
  guitest::ClickMenu(Form1, "N6", item);
  QVERIFY(QTest::qWaitForWindowExposed(form));
  const QPoint place = form->pos();
  // Chosen a second time while the window is open: there must still be one window, in the same
  // place.
  guitest::ClickMenu(Form1, "N6", item);
  QCOMPARE(VisibleWindowsNamed(window), 1);
  QCOMPARE(form->pos(), place);

  // These two windows have no close box, as windows() checks, so this button is the user's way to
  // close them.
  QTest::mouseClick(form->findChild<QPushButton*>("Button1"), Qt::LeftButton);
  QVERIFY(!form->isVisible());
  QVERIFY(Form1->isVisible());
  // Closing must not use the window up: the same form has to open again.
  guitest::ClickMenu(Form1, "N6", item);
  QVERIFY(form->isVisible());
}

void Form1Test::allOpenWhileTheMainWindowWorks() {
  guitest::ClickMenu(Form1, "N5");
  guitest::ClickMenu(Form1, "N6", "N8");
  guitest::ClickMenu(Form1, "N6", "N7");
  QVERIFY(Form2->isVisible() && Form3->isVisible() && Form4->isVisible());
  // An active modal window would block the input of the main window, and the menu clicks that
  // follow would not get through.
  QVERIFY(!QApplication::activeModalWidget());

  // The main window still takes its menu; nothing of it changed by the three windows.
  const Form1Controls ui = Ui1();
  QVERIFY(ui.Panel1->isVisible());
  ChooseEncrypt();
  QVERIFY(ui.Panel2->isVisible());
  QVERIFY(!ui.Panel1->isVisible());
  QCOMPARE(ui.Label4->text(), QStringLiteral("Шифровка"));
  QVERIFY(Form2->isVisible() && Form3->isVisible() && Form4->isVisible());
}

void Form1Test::closingMainWindowEndsTheProgram_data() {
  QTest::addColumn<bool>("menu");
  QTest::newRow("Выход") << true;
  QTest::newRow("close box") << false;
}

void Form1Test::closingMainWindowEndsTheProgram() {
  QFETCH(bool, menu);
  // exec() below blocks this function, so the user's actions are queued first. The zero timer
  // fires as soon as the event loop runs, and closing the window then has a running loop to end.
  QTimer::singleShot(0, Form1, [menu] {
    guitest::ClickMenu(Form1, "N5");
    guitest::ClickMenu(Form3, "N1", "N9");  // the help on a topic
    guitest::ClickMenu(Form1, "N6", "N8");
    guitest::ClickMenu(Form1, "N6", "N7");
    if (menu) {
      ClickMenu(Ui1().N1->menuAction(), Ui1().N4);
    } else {
      Form1->close();
    }
  });
  QTimer giveUp;
  giveUp.setSingleShot(true);
  // If the program does not end by itself, this ends the loop after five seconds with code 1, so
  // the comparison with 0 fails instead of the test hanging.
  QObject::connect(&giveUp, &QTimer::timeout, &giveUp, [] { QCoreApplication::exit(1); });
  giveUp.start(5000);
  // Returns 0 when the program has quit in the normal way, which means that the open secondary
  // windows did not keep it running.
  QCOMPARE(QApplication::exec(), 0);
  QVERIFY(!Form1->isVisible());
  if (menu) QVERIFY(!Form2->isVisible() && !Form3->isVisible() && !Form4->isVisible());
}

// A static object is built before main(), so its constructor runs before QTEST_MAIN creates the
// application.
static guitest::Offscreen offscreen;
// The test class is declared in this source file, not in a header, so the generated moc code has
// to be included below; without it the class would not link.
QTEST_MAIN(Form1Test)
#include "tst_form1.moc"
