// The main window's long steps ("Обработать", loading at "Далее", "Экспорт") as a user meets
// them: while the work runs the window has already taken the handler's earlier steps and
// paints, and afterwards the result and the labels are what they always were; a key of a
// megabyte goes through to its error box, which shows it cut and copies it whole.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include "application.h"
#include "form1controls.h"
#include "guitest.h"
#include "platform/errorbox.h"
#include "platform/longstep.h"
#include "textbox/textbox.h"
#include "unit1.h"

namespace {

Form1Controls Ui1() { return Form1Controls(Form1); }

using guitest::Click;
using guitest::ClickRadio;

void ChooseEncrypt() { guitest::ClickMenu(Form1, QStringLiteral("N1"), QStringLiteral("N2")); }

void ToProcessingPanel() {
  ChooseEncrypt();
  ClickRadio(Ui1().RadioButton1);
  Click(Ui1().Button1);
}

// Letters of both alphabets, digits, signs and line breaks, to the given length.
QString LongText(qsizetype size) {
  const QString piece = QStringLiteral("Съешь же ещё этих мягких булок, 1234 Quick brown fox!\r\n");
  QString text;
  text.reserve(size + piece.size());
  while (text.size() < size) text += piece;
  text.truncate(size);
  return text;
}

// What the window shows, as a user would note it.
struct Shown {
  bool running = false;
  bool done = false;       // "Готово!"
  bool processOn = false;  // "Обработать"
  bool exportOn = false;   // "Экспорт"
  bool exported = false;   // "Экспорт завершен"
  qsizetype inputSize = 0;
  qsizetype outputSize = 0;
  bool operator==(const Shown&) const = default;
};

Shown Look() {
  const Form1Controls ui = Ui1();
  return {tainor::LongStepRunning(), ui.Label26->isVisible(), ui.Button6->isEnabled(),
          ui.Button4->isEnabled(),   ui.Label20->isVisible(), ui.Memo1->text().size(),
          ui.memo2->text().size()};
}

// Looks at the window from the event loop while the long step's work runs: its wait runs
// the timers, so this sees the window in the middle of the step.
std::optional<Shown> LookDuring(const std::function<void()>& step) {
  std::optional<Shown> seen;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, &look, [&] {
    if (!seen && tainor::LongStepRunning()) seen = Look();
  });
  look.start(0);
  step();
  return seen;
}

// Pastes through the box's context menu, as a user pastes a key that the key filter would
// not let through typed; the item is found by its name or by its shortcut (QLineEdit's
// items have no names), so this works on either kind of key box.
void PasteThroughMenu(QWidget* box, const QString& text) {
  QApplication::clipboard()->setText(text);
  bool pasted = false;
  QTimer pick;  // the menu may run a loop of its own or pop up and return
  QObject::connect(&pick, &QTimer::timeout, &pick, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || pasted) return;
    const QString shortcut =
        u'\t' + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    for (QAction* item : menu->actions()) {
      if (pasted || !item->isEnabled()) continue;
      if (item->objectName() == QLatin1String("edit-paste") || item->text().endsWith(shortcut)) {
        item->trigger();
        pasted = true;
      }
    }
    menu->close();
  });
  pick.start(5);
  const QPoint at = box->rect().center();
  QContextMenuEvent event(QContextMenuEvent::Keyboard, at, box->mapToGlobal(at));
  QApplication::sendEvent(box, &event);
  QTRY_VERIFY(pasted);
}

}  // namespace

class LongStepsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { tainor::SetUpApplication(*qApp); }
  void init() {
    tainor::CreateForms();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
  }
  void cleanup() { tainor::DestroyForms(); }

  void processingLandsAsBefore_data();
  void processingLandsAsBefore();
  void loadAndExportLandAsBefore();
  void megabyteKeyEndsInItsErrorBox();
};

void LongStepsTest::processingLandsAsBefore_data() {
  QTest::addColumn<int>("cipher");
  QTest::newRow("Атбаш") << 0;
  QTest::newRow("Цезаря") << 1;
  QTest::newRow("Цезаря (модификация)") << 2;
  QTest::newRow("Элементарной замены") << 3;
}

void LongStepsTest::processingLandsAsBefore() {
  QFETCH(int, cipher);
  const Form1Controls ui = Ui1();
  ToProcessingPanel();
  const QString text = LongText(4 * 1024 * 1024);
  ui.Memo1->setText(text);
  guitest::Pick(ui.ComboBox1, cipher);
  if (cipher == 2) QTest::keyClick(ui.Edit1, Qt::Key_7);
  QVERIFY(ui.Button6->isEnabled());
  const std::optional<Shown> during = LookDuring([&] { Click(ui.Button6); });
  // "Обработать" and "Экспорт" have been set before the cipher runs; the output box is still
  // empty and "Готово!" waits for the result.
  QVERIFY(during);
  QCOMPARE(*during, (Shown{true, false, false, true, false, text.size(), 0}));
  const std::u16string expected = tainor::ProcessText(
      text.toStdU16String(), static_cast<tainor::CipherKind>(cipher), Operation, u"7");
  QCOMPARE(Look(), (Shown{false, true, false, true, false, text.size(),
                          static_cast<qsizetype>(expected.size())}));
  QVERIFY(ui.memo2->text() == QString::fromStdU16String(expected));
  QVERIFY(tainor::s.empty());
}

// The file's text arrives in the input box once and whole, and the export writes the
// output box's text; meanwhile the window shows the steps taken before the work.
void LongStepsTest::loadAndExportLandAsBefore() {
  const Form1Controls ui = Ui1();
  QTemporaryDir folder;
  const QString source = folder.filePath(QStringLiteral("source.txt"));
  const QString text = LongText(4 * 1024 * 1024);
  {
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\xEF\xBB\xBF" + text.toUtf8());
  }
  ChooseEncrypt();
  ClickRadio(ui.RadioButton2);
  guitest::FileDialogAnswers::Answer(source);
  Click(ui.Button3);
  guitest::FileDialogAnswers::Stop();
  int changes = 0;
  QObject::connect(ui.Memo1, &tainor::TextBox::textChanged, [&] { ++changes; });
  const std::optional<Shown> loading = LookDuring([&] { Click(ui.Button1); });
  QVERIFY(loading);
  QVERIFY(loading->running);
  QCOMPARE(loading->inputSize, 0);
  QVERIFY(ui.Panel3->isVisible());  // shown before the file is read
  QCOMPARE(changes, 1);
  QVERIFY(ui.Memo1->text() == text);

  guitest::Pick(ui.ComboBox1, 0);
  Click(ui.Button6);
  const QString result = ui.memo2->text();
  const QString target = folder.filePath(QStringLiteral("result"));
  guitest::FileDialogAnswers::Answer(target);
  const std::optional<Shown> exporting = LookDuring([&] { Click(ui.Button4); });
  guitest::FileDialogAnswers::Stop();
  QVERIFY(exporting);
  QVERIFY(exporting->running);
  QVERIFY(!exporting->exported);  // "Экспорт завершен" comes after the writing
  QVERIFY(ui.Label20->isVisible());
  QFile written(target + QStringLiteral(".txt"));
  QVERIFY(written.open(QIODevice::ReadOnly));
  QCOMPARE(written.size(), result.size());  // one byte a character in the legacy code page
}

// The key box's text reaches the engine whole; its conversion error comes at the same
// point as a short key's, and the box shows the key cut in its middle, copying it whole.
void LongStepsTest::megabyteKeyEndsInItsErrorBox() {
  const Form1Controls ui = Ui1();
  ToProcessingPanel();
  ui.Memo1->setText(QStringLiteral("abc"));
  guitest::Pick(ui.ComboBox1, 2);
  QTest::keyClick(ui.Edit1, Qt::Key_1);
  Click(ui.Button6);
  QCOMPARE(ui.memo2->text(), QStringLiteral("bcd"));

  QString key;
  for (int i = 0; key.size() < 1024 * 1024; ++i) key += QChar(char16_t(u'0' + i % 10));
  key += u'x';  // no number: the conversion fails
  auto* keyBox = Form1->findChild<QWidget*>(QStringLiteral("Edit1"));
  QVERIFY(keyBox);
  keyBox->setFocus();
  ui.Edit1->selectAll();  // (a typed Ctrl+A is a character the key box refuses)
  PasteThroughMenu(keyBox, key);
  QVERIFY(ui.Button6->isEnabled());

  const QString message = QStringLiteral("''%1'' is not a valid integer value.").arg(key);
  QString whole;
  QString shown;
  QString copied;
  int boxes = 0;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    ++boxes;
    whole = box->text();
    for (const QLabel* label : box->findChildren<QLabel*>()) {
      if (label->isVisible() && !label->text().isEmpty()) shown = label->text();
    }
    QApplication::clipboard()->clear();
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    copied = QApplication::clipboard()->text();
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
  });
  answer.start(10);
  Click(ui.Button6);
  answer.stop();
  QCOMPARE(boxes, 1);
  QVERIFY(whole == message);
  QCOMPARE(shown, tainor::ErrorBoxShownText(message));
  QVERIFY(shown.size() <= tainor::kErrorBoxRun + 40);
  QVERIFY(shown.startsWith(QStringLiteral("''0123456789")));
  QVERIFY(shown.contains(QChar(0x2026)));
  QVERIFY(shown.endsWith(key.right(4) + QStringLiteral("'' is not a valid integer value.")));
  QVERIFY(copied.contains(message));
  // As after a short key's error: the earlier steps stay taken, the output box as it was,
  // and no "Готово!".
  QVERIFY(!ui.Label26->isVisible());
  QVERIFY(!ui.Button6->isEnabled());
  QVERIFY(ui.Button4->isEnabled());
  QCOMPARE(ui.memo2->text(), QStringLiteral("bcd"));
  QVERIFY(tainor::s == u"abc");
}

GUITEST_MAIN(LongStepsTest)
#include "tst_longsteps.moc"
