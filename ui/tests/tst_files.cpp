// The file handlers as a user meets them: "Обзор" with the file dialog, loading at
// "Далее", "Экспорт", and the error box of every failure, against real files.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>
#include <csignal>
#include <functional>

#include "application.h"
#include "files/textcodec.h"
#include "files/textfiles.h"
#include "form1controls.h"
#include "guitest.h"
#include "support.h"
#include "textbox/textbox.h"
#include "unit1.h"

using namespace Qt::Literals::StringLiterals;
using tainor::testing::ForeignLock;
using tainor::testing::LockKind;
using tainor::testing::ReadBytes;
using tainor::testing::TempFolder;

namespace {

Form1Controls Ui1() { return Form1Controls(Form1); }

using guitest::Click;
using guitest::ClickRadio;

void ClickMenu(QAction* barItem, QAction* item) {
  guitest::ClickMenu(Ui1().MainMenu1, barItem, item);
}

void Pick(int index) { guitest::Pick(Ui1().ComboBox1, index); }

// Menu "Шифровка", then "Извлечь информацию из файла".
void ToFileSource() {
  ClickMenu(Ui1().N1->menuAction(), Ui1().N2);
  ClickRadio(Ui1().RadioButton2);
}

// The dialogs answer with this path, or cancel with nothing.
void AnswerDialogs(std::optional<QString> path) {
  guitest::FileDialogAnswers::Answer(std::move(path));
}

// "Обзор" answered with the path, then "Далее".
void LoadThroughDalee(const QString& path) {
  ToFileSource();
  AnswerDialogs(path);
  Click(Ui1().Button3);
  Click(Ui1().Button1);
}

// A result in the output box, as "Обработать" leaves it: Atbash of the typed text.
void ProcessTypedText(const QString& text) {
  ClickMenu(Ui1().N1->menuAction(), Ui1().N2);
  ClickRadio(Ui1().RadioButton1);
  Click(Ui1().Button1);
  Ui1().Memo1->setText(text);
  Pick(0);
  Click(Ui1().Button6);
}

// Acts on the modal dialog of type T as soon as its exec() runs (armed before the click
// that opens it); `seen` tells the test that it came. A dialog the act left open (a
// check failed) is cancelled, so that the test goes on to report it.
template <typename T>
void WhenModal(std::function<void(T*)> act, bool* seen, int tries = 300) {
  // Form1 lives for one test: a dialog that never came stops being looked for with it.
  QTimer::singleShot(10, Form1, [=] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      *seen = true;
      act(dialog);
      if (dialog->isVisible()) QMetaObject::invokeMethod(dialog, "reject");
    } else if (tries > 0) {
      WhenModal<T>(act, seen, tries - 1);
    }
  });
}

// Puts the name into the dialog's name field and confirms. The whole path goes in at
// once: typed key by key, each "/" would make the dialog's completion open a folder.
void TypeAndAccept(QFileDialog* dialog, const QString& name) {
  auto* edit = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
  QVERIFY(edit);
  edit->setText(name);
  QMetaObject::invokeMethod(dialog, "accept");
}

void Cancel(QFileDialog* dialog) { QMetaObject::invokeMethod(dialog, "reject"); }

QPushButton* AcceptButton(QFileDialog* dialog) {
  auto* box = dialog->findChild<QDialogButtonBox*>(u"buttonBox"_s);
  if (!box) return nullptr;
  for (QAbstractButton* button : box->buttons()) {
    if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
      return qobject_cast<QPushButton*>(button);
  }
  return nullptr;
}

// Goes to the folder, types the name into the name field key by key and clicks the
// accept button, as a user does.
void TypeNameAndAccept(QFileDialog* dialog, const QString& folder, const QString& name) {
  dialog->setDirectory(folder);
  auto* edit = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
  QVERIFY(edit);
  dialog->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(dialog));
  edit->setFocus();
  QTRY_VERIFY(edit->hasFocus());
  guitest::Type(edit, name);
  QCOMPARE(edit->text(), name);
  QPushButton* accept = AcceptButton(dialog);
  QVERIFY(accept);
  QVERIFY(accept->isEnabled());
  QTest::mouseClick(accept, Qt::LeftButton);
}

// Goes to the folder, clicks the file in the list and clicks the accept button.
void PickAndAccept(QFileDialog* dialog, const QString& folder, const QString& name) {
  dialog->setDirectory(folder);
  auto* view = dialog->findChild<QTreeView*>(u"treeView"_s);
  auto* files = dialog->findChild<QFileSystemModel*>();
  QVERIFY(view && files);
  QModelIndex index;
  QTRY_VERIFY((index = files->index(QDir(folder).filePath(name))).isValid() &&
              view->visualRect(index).isValid());
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
  QCOMPARE(view->selectionModel()->selectedRows(), QModelIndexList{index});
  auto* edit = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
  QVERIFY(edit);
  QCOMPARE(edit->text(), name);
  QVERIFY(AcceptButton(dialog)->isEnabled());
  QTest::mouseClick(AcceptButton(dialog), Qt::LeftButton);
}

void CheckDialog(QFileDialog* dialog, QFileDialog::AcceptMode mode) {
  QCOMPARE(dialog->acceptMode(), mode);
  QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
  QCOMPARE(dialog->nameFilters(), QStringList{u"Текстовые файлы (*.txt)"_s});
  QVERIFY(dialog->testOption(QFileDialog::HideNameFilterDetails));
  QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
  QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
  QCOMPARE(dialog->defaultSuffix(), QString());
  QVERIFY(dialog->isModal());
  QCOMPARE(dialog->parentWidget(), static_cast<QWidget*>(Form1));
}

void CheckChosen(bool chosen) {
  QCOMPARE(Ui1().Label14->isVisible(), chosen);
  QCOMPARE(Ui1().Label15->isVisible(), !chosen);
  QCOMPARE(Ui1().Button1->isEnabled(), chosen);
}

void CheckBox(const guitest::SeenBox& seen, const QString& text) {
  QCOMPARE(seen.count, 1);
  QCOMPARE(seen.title, u"TAINOR"_s);
  QCOMPARE(seen.icon, QMessageBox::Critical);
  QCOMPARE(seen.buttons, 1);
  QCOMPARE(seen.text, text);
}

QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray bytes;
  for (int v : values) bytes.append(static_cast<char>(v));
  return bytes;
}

}  // namespace

class FilesTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { tainor::SetUpApplication(*qApp); }
  void init();
  void cleanup();

  void typicalRoadThroughTheRealDialogs();
  void openDialogTakesTypedNamesAndCancel();
  void openDialogTakesANameAsTyped_data();
  void openDialogTakesANameAsTyped();
  void saveDialogTakesANameAsTyped_data();
  void saveDialogTakesANameAsTyped();
  void dialogColumnsFitTheirTexts();
  void dialogsWriteNoSharedSettings();
  void saveDialogReplacesWithoutAskingAndOffersAKeptName();
  void choosingTheSource_data();
  void choosingTheSource();
  void loading_data();
  void loading();
  void emptyFileRunsNoChangeHandler();
  void sameTextRunsNoChangeHandler();
  void loadingFailures_data();
  void loadingFailures();
  void exportNames_data();
  void exportNames();
  void exportKeepsEveryCharacter_data();
  void exportKeepsEveryCharacter();
  void exportAfterBackWritesAnEmptyFile();
  void exportFailures_data();
  void exportFailures();
  void shortWriteKeepsTheFormerFile();
  void interruptedExportIsFinishedAndTold();
};

void FilesTest::init() {
  tainor::CreateForms();
  Form1->show();
  QVERIFY(QTest::qWaitForWindowExposed(Form1));
}

void FilesTest::cleanup() {
  guitest::FileDialogAnswers::Stop();
  tainor::DestroyForms();
}

void FilesTest::typicalRoadThroughTheRealDialogs() {
  TempFolder folder;
  const QString source = folder.Write("source.txt", "\xEF\xBB\xBF" + u"Привет\nмир"_s.toUtf8());
  guitest::BoxAnswerer boxes;
  ToFileSource();
  bool opened = false;
  WhenModal<QFileDialog>(
      [&](QFileDialog* dialog) {
        CheckDialog(dialog, QFileDialog::AcceptOpen);
        TypeAndAccept(dialog, source);
      },
      &opened);
  Click(Ui1().Button3);
  QVERIFY(opened);
  QCOMPARE(Form1->OpenDialog1.FileName, source);
  CheckChosen(true);

  Click(Ui1().Button1);
  QVERIFY(Ui1().Panel3->isVisible());
  QCOMPARE(Ui1().Memo1->text(), u"Привет\r\nмир"_s);
  Pick(1);  // "Цезаря"
  Click(Ui1().Button6);
  QVERIFY(Ui1().Label26->isVisible());
  QCOMPARE(Ui1().memo2->text(), u"Тулезх\r\nплу"_s);

  bool saved = false;
  WhenModal<QFileDialog>(
      [&](QFileDialog* dialog) {
        CheckDialog(dialog, QFileDialog::AcceptSave);
        TypeAndAccept(dialog, folder.Path("result"));
      },
      &saved);
  Click(Ui1().Button4);
  QVERIFY(saved);
  QCOMPARE(ReadBytes(folder.Path("result.txt")),
           Bytes({0xD2, 0xF3, 0xEB, 0xE5, 0xE7, 0xF5, 0x0D, 0x0A, 0xEF, 0xEB, 0xF3}));
  QVERIFY(Ui1().Label20->isVisible());
  QCOMPARE(Form1->SaveDialog1.FileName, QString());
  QCOMPARE(boxes.seen.count, 0);
}

void FilesTest::openDialogTakesTypedNamesAndCancel() {
  TempFolder folder;
  const QString file = folder.Write("a.txt", "x");
  ToFileSource();
  bool seen = false;
  // A typed name of a file that does not exist is confirmed, then found missing.
  WhenModal<QFileDialog>([&](QFileDialog* d) { TypeAndAccept(d, folder.Path("none.txt")); }, &seen);
  Click(Ui1().Button3);
  QVERIFY(seen);
  QCOMPARE(Form1->OpenDialog1.FileName, folder.Path("none.txt"));
  CheckChosen(false);

  seen = false;
  WhenModal<QFileDialog>([&](QFileDialog* d) { TypeAndAccept(d, file); }, &seen);
  Click(Ui1().Button3);
  QVERIFY(seen);
  CheckChosen(true);

  // Cancelling after a choice forgets nothing in the dialog but disables "Далее".
  seen = false;
  QString offered;
  WhenModal<QFileDialog>(
      [&](QFileDialog* d) {
        offered = d->selectedFiles().value(0);
        Cancel(d);
      },
      &seen);
  Click(Ui1().Button3);
  QVERIFY(seen);
  QCOMPARE(offered, file);
  QCOMPARE(Form1->OpenDialog1.FileName, file);
  CheckChosen(false);
}

void FilesTest::openDialogTakesANameAsTyped_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("picked");  // clicked in the list instead of typed
  QTest::newRow("quotes inside") << u"он сказал \"да\".txt"_s << false;
  QTest::newRow("quotes around a part") << u"\"да\".txt"_s << false;
  QTest::newRow("blanks around") << u" да .txt"_s << false;
  QTest::newRow("quotes, picked in the list") << u"он сказал \"да\".txt"_s << true;
  QTest::newRow("a listed name in quotes") << u"он сказал \"да.txt\".txt"_s << false;
  QTest::newRow("a listed name in quotes, picked") << u"он сказал \"да.txt\".txt"_s << true;
}

// Beside each file lies a decoy named after its quoted part (or "да"), listed too where that
// part ends in .txt: the file of the name is chosen, loaded at "Далее", and nothing else.
void FilesTest::openDialogTakesANameAsTyped() {
  QFETCH(QString, name);
  QFETCH(bool, picked);
  TempFolder folder;
  const QString quoted = name.section(u'"', 1, 1);
  folder.Write(quoted.isEmpty() ? u"да"_s : quoted, "decoy");
  const QString path = folder.Write(name, "\xEF\xBB\xBF" + name.toUtf8());
  ToFileSource();
  bool seen = false;
  WhenModal<QFileDialog>(
      [&](QFileDialog* d) {
        if (picked) {
          PickAndAccept(d, folder.path(), name);
        } else {
          TypeNameAndAccept(d, folder.path(), name);
        }
      },
      &seen);
  Click(Ui1().Button3);
  QVERIFY(seen);
  QCOMPARE(Form1->OpenDialog1.FileName, path);
  CheckChosen(true);
  Click(Ui1().Button1);
  QCOMPARE(Ui1().Memo1->text(), name);
}

void FilesTest::saveDialogTakesANameAsTyped_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("written");
  QTest::newRow("quotes inside") << u"отчёт \"v2\""_s << u"отчёт \"v2\".txt"_s;
  QTest::newRow("quotes around") << u"\"v2\""_s << u"\"v2\".txt"_s;
  QTest::newRow("an odd quote") << u"12\""_s << u"12\".txt"_s;
  QTest::newRow("blanks around") << u" v2 "_s << u" v2 .txt"_s;
}

// The decoy v2.txt stays as it was; the file of the typed name is written.
void FilesTest::saveDialogTakesANameAsTyped() {
  QFETCH(QString, typed);
  QFETCH(QString, written);
  TempFolder folder;
  folder.Write(u"v2.txt"_s, "decoy");
  folder.Write(u"v2"_s, "decoy");
  ProcessTypedText(u"abc"_s);
  guitest::BoxAnswerer boxes;
  bool seen = false;
  WhenModal<QFileDialog>([&](QFileDialog* d) { TypeNameAndAccept(d, folder.path(), typed); },
                         &seen);
  Click(Ui1().Button4);
  QVERIFY(seen);
  QCOMPARE(boxes.seen.count, 0);
  QVERIFY(Ui1().Label20->isVisible());
  QCOMPARE(ReadBytes(folder.Path(written)), QByteArray("zyx"));
  QCOMPARE(ReadBytes(folder.Path(u"v2.txt"_s)), QByteArray("decoy"));
  QCOMPARE(ReadBytes(folder.Path(u"v2"_s)), QByteArray("decoy"));
  QCOMPARE(folder.Names().size(), 3);
}

// Every header, size, type and date shows whole, and the columns fit the list.
void FilesTest::dialogColumnsFitTheirTexts() {
  TempFolder folder;
  folder.Write(u"a.txt"_s, QByteArray(123456, 'a'));
  folder.Write(u"b.txt"_s, "b");
  QDir(folder.path()).mkdir(u"folder"_s);
  ToFileSource();
  bool seen = false;
  WhenModal<QFileDialog>(
      [&](QFileDialog* d) {
        d->setDirectory(folder.path());
        auto* view = d->findChild<QTreeView*>(u"treeView"_s);
        QVERIFY(view);
        QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 3);
        const QHeaderView* header = view->header();
        int total = 0;
        for (int column = 0; column < header->count(); ++column) {
          total += header->sectionSize(column);
          if (column == 0) continue;  // long names are cut short, as anywhere
          QVERIFY2(header->sectionSizeHint(column) <= header->sectionSize(column),
                   qPrintable(u"header %1"_s.arg(column)));
          QVERIFY2(static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column) <=
                       header->sectionSize(column),
                   qPrintable(u"column %1"_s.arg(column)));
        }
        QVERIFY(total <= view->viewport()->width());
        Cancel(d);
      },
      &seen);
  Click(Ui1().Button3);
  QVERIFY(seen);
}

// Qt's dialog keeps its history in QtProject.conf, which all Qt programs share; this
// program keeps nothing between runs.
void FilesTest::dialogsWriteNoSharedSettings() {
  const QString shared = qEnvironmentVariable("XDG_CONFIG_HOME") + u"/QtProject.conf"_s;
  TempFolder folder;
  ToFileSource();
  bool seen = false;
  WhenModal<QFileDialog>([&](QFileDialog* d) { TypeNameAndAccept(d, folder.path(), u"x"_s); },
                         &seen);
  Click(Ui1().Button3);
  QVERIFY(seen);
  ProcessTypedText(u"abc"_s);
  seen = false;
  WhenModal<QFileDialog>([&](QFileDialog* d) { Cancel(d); }, &seen);
  Click(Ui1().Button4);
  QVERIFY(seen);
  QVERIFY(!QFile::exists(shared));
}

void FilesTest::saveDialogReplacesWithoutAskingAndOffersAKeptName() {
  TempFolder folder;
  const QString target = folder.Write("out.txt", "former, longer content");
  QDir(folder.path()).mkdir("a.txt");
  ProcessTypedText(u"abc"_s);
  guitest::BoxAnswerer boxes;

  // An existing file is replaced with no question in between.
  bool seen = false;
  WhenModal<QFileDialog>([&](QFileDialog* d) { TypeAndAccept(d, target); }, &seen);
  Click(Ui1().Button4);
  QVERIFY(seen);
  QCOMPARE(boxes.seen.count, 0);
  QCOMPARE(ReadBytes(target), QByteArray("zyx"));
  QVERIFY(Ui1().Label20->isVisible());

  // Cancelling changes nothing.
  Ui1().Label20->hide();
  seen = false;
  WhenModal<QFileDialog>([&](QFileDialog* d) { Cancel(d); }, &seen);
  Click(Ui1().Button4);
  QVERIFY(seen);
  QVERIFY(!Ui1().Label20->isVisible());
  QCOMPARE(ReadBytes(target), QByteArray("zyx"));
  QCOMPARE(boxes.seen.count, 0);

  // After a failure the dialog offers the same name again: "a" stands for a.txt, a folder.
  Form1->SaveDialog1.FileName = folder.Path("a.txt");
  AnswerDialogs(folder.Path("a"));
  Click(Ui1().Button4);
  QCOMPARE(boxes.seen.count, 1);
  guitest::FileDialogAnswers::Stop();
  seen = false;
  QString offered;
  WhenModal<QFileDialog>(
      [&](QFileDialog* d) {
        offered = d->findChild<QLineEdit*>(u"fileNameEdit"_s)->text();
        QCOMPARE(QDir(d->directory()).absolutePath(), QDir(folder.path()).absolutePath());
        Cancel(d);
      },
      &seen);
  Click(Ui1().Button4);
  QVERIFY(seen);
  QCOMPARE(offered, u"a.txt"_s);
}

void FilesTest::choosingTheSource_data() {
  QTest::addColumn<QString>("name");  // empty: the dialog is cancelled
  QTest::addColumn<bool>("chosen");
  QTest::newRow("a file") << "a.txt" << true;
  QTest::newRow("a file of another name") << "notes.doc" << true;
  QTest::newRow("a folder") << "folder.txt" << false;
  QTest::newRow("a missing file") << "missing.txt" << false;
  QTest::newRow("cancelled") << "" << false;
}

void FilesTest::choosingTheSource() {
  QFETCH(QString, name);
  QFETCH(bool, chosen);
  TempFolder folder;
  folder.Write("a.txt", "x");
  folder.Write("notes.doc", "x");
  QDir(folder.path()).mkdir("folder.txt");
  ToFileSource();
  // A choice before shows that the result replaces it.
  AnswerDialogs(chosen ? folder.Path("missing.txt") : folder.Path("a.txt"));
  Click(Ui1().Button3);
  CheckChosen(!chosen);
  AnswerDialogs(name.isEmpty() ? std::nullopt : std::optional<QString>(folder.Path(name)));
  Click(Ui1().Button3);
  CheckChosen(chosen);
  // Nothing is read at the choice.
  QCOMPARE(Ui1().Memo1->text(), QString());
}

void FilesTest::loading_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("text");
  const QString russian = u"Съешь же ещё этих мягких\r\nфранцузских булок"_s;
  QByteArray utf16le("\xFF\xFE"), utf16be("\xFE\xFF");
  for (const QChar c : russian) {
    utf16le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    utf16be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
  }
  QTest::newRow("UTF-16 little-endian") << utf16le << russian;
  QTest::newRow("UTF-16 big-endian") << utf16be << russian;
  QTest::newRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBF") + russian.toUtf8() << russian;
  QTest::newRow("code page") << Bytes({0xD1, 0xFA, 0xE5, 0xF8, 0xFC, 0x20, 0xA8, 0xB8})
                             << u"Съешь Ёё"_s;
  QTest::newRow("UTF-8 without a mark, as Notepad saves it")
      << (russian + u" — №5 中 \U0001F600"_s).toUtf8() << russian + u" — №5 中 \U0001F600"_s;
  QTest::newRow("code page that starts as UTF-8 would")
      << u"Съешь"_s.toUtf8() + Bytes({0xA8, 0xB8}) << u"РЎСЉРµС€СЊЁё"_s;
  // Read in pieces: the byte that is not UTF-8 comes after the first piece was decoded so.
  QTest::newRow("code page past the first piece")
      << QString(3 << 19, u'ж').toUtf8() + Bytes({0xC0, 0xE0})
      << u"Р¶"_s.repeated(3 << 19) + u"Аа"_s;
  QTest::newRow("line breaks") << QByteArray("a\nb\rc\r\nd\n\re") << u"a\r\nb\r\nc\r\nd\r\n\r\ne"_s;
}

void FilesTest::loading() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, text);
  TempFolder folder;
  LoadThroughDalee(folder.Write("in.txt", bytes));
  QCOMPARE(Ui1().Memo1->text(), text);
  QVERIFY(!Ui1().Button6->isEnabled());  // no cipher chosen yet
  Pick(0);
  QVERIFY(Ui1().Button6->isEnabled());
}

void FilesTest::emptyFileRunsNoChangeHandler() {
  TempFolder folder;
  ToFileSource();
  AnswerDialogs(folder.Write("empty.txt", ""));
  Click(Ui1().Button3);
  QSignalSpy changes(Ui1().Memo1, &tainor::TextBox::textChanged);
  Click(Ui1().Button1);
  QCOMPARE(changes.count(), 0);
  QCOMPARE(Ui1().Memo1->text(), QString());
  Pick(0);
  QVERIFY(!Ui1().Button6->isEnabled());
}

void FilesTest::sameTextRunsNoChangeHandler() {
  // "Готово!" is hidden by Memo1Change only: it stays when the file holds the box's text.
  TempFolder folder;
  const QString path = folder.Write("in.txt", "abc");
  LoadThroughDalee(path);
  Pick(0);
  Click(Ui1().Button6);
  QVERIFY(Ui1().Label26->isVisible());
  Form1->LoadSourceFile();
  QVERIFY(Ui1().Label26->isVisible());
  folder.Write("in.txt", "abcd");
  Form1->LoadSourceFile();
  QVERIFY(!Ui1().Label26->isVisible());
  QCOMPARE(Ui1().Memo1->text(), u"abcd"_s);
}

void FilesTest::loadingFailures_data() {
  QTest::addColumn<QString>("failure");
  QTest::addColumn<QString>("message");  // %1: the file's path
  QTest::newRow("removed after Обзор") << "removed"
                                       << "Cannot open file \"%1\". No such file or directory.";
  QTest::newRow("invalid UTF-8 after the mark")
      << "invalid"
      << "Cannot open file \"%1\". The file is not valid UTF-8 text.";
  QTest::newRow("longer than the input box holds") << "long"
                                                   << "Text exceeds memo capacity.";
  QTest::newRow("opened for writing elsewhere")
      << "locked"
      << "Cannot open file \"%1\". The file is in use by another program.";
  QTest::newRow("record-locked for writing elsewhere")
      << "record-locked"
      << "Cannot open file \"%1\". The file is in use by another program.";
}

void FilesTest::loadingFailures() {
  QFETCH(QString, failure);
  QFETCH(QString, message);
  TempFolder folder;
  const QString path =
      folder.Write("in.txt", failure == "invalid" ? QByteArray("\xEF\xBB\xBF\xD0\x9F\xD0")
                             : failure == "long"  ? QByteArray(tainor::kMemoCapacity + 1, 'a')
                                                  : QByteArray("abc"));
  ToFileSource();
  AnswerDialogs(path);
  Click(Ui1().Button3);
  CheckChosen(true);
  if (failure == "removed") QVERIFY(QFile::remove(path));
  std::optional<ForeignLock> writer;
  if (failure == "locked") writer.emplace(path, LockKind::kExclusive);
  if (failure == "record-locked") writer.emplace(path, LockKind::kRecordWrite);
  guitest::BoxAnswerer boxes;
  Click(Ui1().Button1);
  CheckBox(boxes.seen, message.contains("%1") ? message.arg(path) : message);
  QVERIFY(Ui1().Panel3->isVisible());
  QVERIFY(!Ui1().Panel2->isVisible());
  QCOMPARE(Ui1().Memo1->text(), QString());
  Pick(0);
  QVERIFY(!Ui1().Button6->isEnabled());
}

void FilesTest::exportNames_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("written");
  QTest::newRow("result") << "result"
                          << "result.txt";
  QTest::newRow("result.doc") << "result.doc"
                              << "result.doc.txt";
  QTest::newRow("result.txt") << "result.txt"
                              << "result.txt";
  QTest::newRow("RESULT.TXT") << "RESULT.TXT"
                              << "RESULT.TXT.txt";
  QTest::newRow("notes.txt.bak") << "notes.txt.bak"
                                 << "notes.txt.bak";
  QTest::newRow("in a folder a.txt") << "a.txt/result"
                                     << "a.txt/result";
}

void FilesTest::exportNames() {
  QFETCH(QString, typed);
  QFETCH(QString, written);
  TempFolder folder;
  QDir(folder.path()).mkdir("a.txt");
  ProcessTypedText(u"abc"_s);
  AnswerDialogs(folder.Path(typed));
  Click(Ui1().Button4);
  QCOMPARE(ReadBytes(folder.Path(written)), QByteArray("zyx"));
  QVERIFY(Ui1().Label20->isVisible());
  QCOMPARE(Form1->SaveDialog1.FileName, QString());
  QStringList names = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
  names += QDir(folder.Path("a.txt")).entryList(QDir::Files | QDir::Hidden);
  QCOMPARE(names.size(), 1);
}

void FilesTest::exportKeepsEveryCharacter_data() {
  QTest::addColumn<QString>("source");
  QTest::addColumn<bool>("utf8");
  QTest::newRow("Russian: the code page") << u"Ёж, съешь №5 — да\r\n"_s << false;
  QTest::newRow("an emoji: UTF-8 with its mark") << u"Ёж \U0001F600"_s << true;
  QTest::newRow("Chinese") << u"Ёж 中文"_s << true;
  QTest::newRow("Kazakh letters") << u"Қазақ тілі"_s << true;
}

// Loaded from UTF-8, exported, loaded back: the same text. The code page where it has every
// character, else UTF-8 with a mark.
void FilesTest::exportKeepsEveryCharacter() {
  QFETCH(QString, source);
  QFETCH(bool, utf8);
  TempFolder folder;
  LoadThroughDalee(folder.Write("in.txt", "\xEF\xBB\xBF" + source.toUtf8()));
  Pick(0);
  Click(Ui1().Button6);
  const QString result = Ui1().memo2->text();
  const QString target = folder.Write("out.txt", QByteArray(100, 'x'));
  AnswerDialogs(target);
  Click(Ui1().Button4);
  QVERIFY(Ui1().Label20->isVisible());
  QCOMPARE(ReadBytes(target),
           utf8 ? "\xEF\xBB\xBF" + result.toUtf8() : tainor::EncodeLegacy(result));
  Click(Ui1().Button5);  // "Назад"
  LoadThroughDalee(target);
  QCOMPARE(Ui1().Memo1->text(), result);
}

void FilesTest::exportAfterBackWritesAnEmptyFile() {
  TempFolder folder;
  ProcessTypedText(u"abc"_s);
  Click(Ui1().Button5);  // "Назад": the output box is emptied, "Экспорт" stays enabled
  ClickRadio(Ui1().RadioButton1);
  Click(Ui1().Button1);
  QVERIFY(Ui1().Button4->isEnabled());
  const QString target = folder.Write("out.txt", "former");
  AnswerDialogs(target);
  Click(Ui1().Button4);
  QCOMPARE(ReadBytes(target), QByteArray());
  QVERIFY(Ui1().Label20->isVisible());
}

void FilesTest::exportFailures_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("reason");
  // The dialog opens a folder whose name is typed; "a" stands for a.txt, a folder.
  QTest::newRow("a folder of that name") << "a"
                                         << "Is a directory";
  QTest::newRow("a missing folder") << "none/out"
                                    << "No such file or directory";
  // The dialog takes a name of 255 bytes at most; ".txt" makes this one too long.
  QTest::newRow("a name too long") << QString(253, u'n') << "File name too long";
  QTest::newRow("a file open elsewhere") << "open.txt"
                                         << "The file is in use by another program";
  // Held open by a reader, the pipe can be opened for writing; only its kind stops it.
  QTest::newRow("a pipe held open") << "pipe.txt"
                                    << "Not a regular file";
}

void FilesTest::exportFailures() {
  QFETCH(QString, typed);
  QFETCH(QString, reason);
  TempFolder folder;
  QDir(folder.path()).mkdir("a.txt");
  const QString open = folder.Write("open.txt", "former");
  ForeignLock reader(open, LockKind::kShared);
  const QByteArray pipe = QFile::encodeName(folder.Path("pipe.txt"));
  QCOMPARE(::mkfifo(pipe.constData(), 0644), 0);
  const int pipeReader = ::open(pipe.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  QVERIFY(pipeReader >= 0);
  const auto closePipe = qScopeGuard([&] { ::close(pipeReader); });
  ProcessTypedText(u"abc"_s);
  // A former export's "Экспорт завершен" does not stand for this one.
  AnswerDialogs(folder.Path("done.txt"));
  Click(Ui1().Button4);
  QVERIFY(Ui1().Label20->isVisible());
  AnswerDialogs(folder.Path(typed));
  guitest::BoxAnswerer boxes;
  Click(Ui1().Button4);
  const QString name = tainor::WithTxtExtension(folder.Path(typed));
  CheckBox(boxes.seen, u"Cannot create file \"%1\". %2."_s.arg(name, reason));
  QVERIFY(!Ui1().Label20->isVisible());
  QCOMPARE(Form1->SaveDialog1.FileName, name);
  QCOMPARE(ReadBytes(open), QByteArray("former"));
  struct stat status {};
  QCOMPARE(::stat(pipe.constData(), &status), 0);
  QVERIFY(S_ISFIFO(status.st_mode));
  QCOMPARE(folder.Names(), (QStringList{u"a.txt"_s, u"done.txt"_s, u"open.txt"_s, u"pipe.txt"_s}));
}

void FilesTest::shortWriteKeepsTheFormerFile() {
  TempFolder folder;
  const QString target = folder.Write("out.txt", "former");
  ProcessTypedText(QString(20000, u'ж'));
  AnswerDialogs(target);
  guitest::BoxAnswerer boxes;
  // A file-size limit stands in for a full disk; only the soft limit is lowered, so it
  // goes back up afterwards.
  rlimit before{};
  QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto formerSignal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  small.rlim_cur = 4096;
  QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
  Click(Ui1().Button4);
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, formerSignal);
  CheckBox(boxes.seen, u"Stream write error."_s);
  QCOMPARE(ReadBytes(target), QByteArray("former"));
  QCOMPARE(folder.Names(), QStringList{u"out.txt"_s});
  QVERIFY(!Ui1().Label20->isVisible());
  QCOMPARE(Form1->SaveDialog1.FileName, target);
}

// An export in place (the file has a second name) killed amid writing the file: at start,
// and at the next export to that file, the window finishes it and says so in a box; the
// export then goes on as ever, and nothing is left in the cache folder.
void FilesTest::interruptedExportIsFinishedAndTold() {
  TempFolder folder;
  const QString target = folder.Write("out.txt", QByteArray(200000, 'f'));
  QCOMPARE(::link(QFile::encodeName(target).constData(),
                  QFile::encodeName(folder.Path("second.txt")).constData()),
           0);
  const QByteArray cache = QFile::encodeName(folder.Path("cache"));
  qputenv("XDG_CACHE_HOME", cache);
  const auto restore = qScopeGuard([] { qunsetenv("XDG_CACHE_HOME"); });
  const QString told =
      u"Запись в файл \"%1\" была прервана; она завершена: в файле новый текст."_s.arg(target);
  auto interrupted = [&] {
    folder.Write("out.txt", QByteArray(200000, 'f'));  // over the same file: both names
    const pid_t child = ::fork();
    if (child == 0) {
      tainor::SetBeforeExportInPlaceStep([] {
        static int steps = 0;
        if (++steps == 10) ::raise(SIGKILL);  // past the journal, amid the file's pieces
      });
      tainor::ExportTextFile(target, QString(300000, u'n'));
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    QVERIFY(ReadBytes(target) != QByteArray(300000, 'n'));
  };
  interrupted();
  QCOMPARE(tainor::RecoverInterruptedExports(), QStringList{told});
  QCOMPARE(ReadBytes(folder.Path("second.txt")), QByteArray(300000, 'n'));

  interrupted();
  ProcessTypedText(u"abc"_s);
  AnswerDialogs(target);
  guitest::BoxAnswerer boxes;
  Click(Ui1().Button4);
  QCOMPARE(boxes.seen.count, 1);
  QCOMPARE(boxes.seen.title, u"TAINOR"_s);
  QCOMPARE(boxes.seen.icon, QMessageBox::Information);
  QCOMPARE(boxes.seen.text, told);
  QVERIFY(Ui1().Label20->isVisible());
  QCOMPARE(ReadBytes(folder.Path("second.txt")), QByteArray("zyx"));
  QCOMPARE(QDir(folder.Path("cache/tainor")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
           QStringList());
}

int main(int argc, char** argv) {
  // English system texts and no display, whoever runs the test, and a user settings folder
  // of the test's own, where a shared settings file would show up.
  testenv::UseEnglishSystemTexts();
  testenv::UseOffscreenUnlessTold();
  QTemporaryDir settings;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
  QApplication app(argc, argv);
  FilesTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_files.moc"
