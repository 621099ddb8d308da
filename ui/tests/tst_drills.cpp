// Fault drills: the worst a user, the disk or another program can do to the text files,
// the key box and the input box, run through the real main window and its handlers.
// None may crash, hang, lose a file or report a failure as success.
//
// Steps that need a file-size limit or another user's rights run in a child process
// (see ObserveInChild): there the limit or the lost privileges cannot leak into the next
// drill. The child reports what the window showed, and the parent checks it and the files.
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>

#include "application.h"
#include "files/textcodec.h"
#include "files/textfiles.h"
#include "form1controls.h"
#include "guitest.h"
#include "tainor/engine.h"
#include "textbox/textbox.h"
#include "unit1.h"

using namespace Qt::Literals::StringLiterals;

namespace {

Form1Controls Ui1() { return Form1Controls(Form1); }

using guitest::Click;
using guitest::ClickRadio;

// An item of the menu "К работе...".
void ClickMenu(QAction* item) { guitest::ClickMenu(Ui1().MainMenu1, Ui1().N1->menuAction(), item); }

void Pick(int index) { guitest::Pick(Ui1().ComboBox1, index); }

// The dialogs answer with this path, as if the user had picked it.
void AnswerDialogs(const QString& path) { guitest::FileDialogAnswers::Answer(path); }

// The menu item of the direction, "Извлечь информацию из файла", "Обзор" on the path.
void ChooseSourceFile(QAction* direction, const QString& path) {
  ClickMenu(direction);
  ClickRadio(Ui1().RadioButton2);
  AnswerDialogs(path);
  Click(Ui1().Button3);
}

// "Шифровка", "Ввести текст вручную", "Далее", then the text typed into the input box.
void TypeSource(const QString& text) {
  ClickMenu(Ui1().N2);
  ClickRadio(Ui1().RadioButton1);
  Click(Ui1().Button1);
  guitest::Type(Ui1().Memo1, text);
}

QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
  return file.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(file.write(bytes), bytes.size());
}

QStringList Names(const QString& folder) {
  return QDir(folder).entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// What the user sees after a step.
struct Seen {
  int boxes = 0;
  QString boxText;
  QString memo1;
  QString memo2;
  bool processingPanel = false;
  bool ready = false;     // "Готово!"
  bool exported = false;  // "Экспорт завершен"
  bool processEnabled = false;
  QString saveName;
};

QDataStream& operator<<(QDataStream& out, const Seen& s) {
  return out << s.boxes << s.boxText << s.memo1 << s.memo2 << s.processingPanel << s.ready
             << s.exported << s.processEnabled << s.saveName;
}

QDataStream& operator>>(QDataStream& in, Seen& s) {
  return in >> s.boxes >> s.boxText >> s.memo1 >> s.memo2 >> s.processingPanel >> s.ready >>
         s.exported >> s.processEnabled >> s.saveName;
}

// Runs the step with every error box answered, and looks at the window afterwards.
Seen Observe(const std::function<void()>& step) {
  Seen seen;
  {
    guitest::BoxAnswerer boxes;
    step();
    seen.boxes = boxes.seen.count;
    seen.boxText = boxes.seen.text;
  }
  seen.memo1 = Ui1().Memo1->text();
  seen.memo2 = Ui1().memo2->text();
  seen.processingPanel = Ui1().Panel3->isVisible();
  seen.ready = Ui1().Label26->isVisible();
  seen.exported = Ui1().Label20->isVisible();
  seen.processEnabled = Ui1().Button6->isEnabled();
  seen.saveName = Form1->SaveDialog1.FileName;
  return seen;
}

// A drill that needs a file-size limit or another user's rights runs in a child: the
// drill program started again with "--drill-child", so that the limit or the lost
// privileges cannot leak into the next drill. (A mere fork would not do: Qt paints with
// helper threads that a forked child lacks, and it hangs at the first paint.) The child
// builds the windows anew, does its steps and writes what it saw to its output.
std::optional<Seen> ObserveInChild(const QStringList& arguments) {
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(), QStringList{u"--drill-child"_s} + arguments);
  if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit ||
      child.exitCode() != 0) {
    child.kill();
    qWarning("drill child %s ended with code %d", qPrintable(arguments.join(u' ')),
             child.exitCode());
    return std::nullopt;
  }
  Seen seen;
  QDataStream in(child.readAllStandardOutput());
  in >> seen;
  if (in.status() != QDataStream::Ok) return std::nullopt;
  return seen;
}

// As root, becomes the user nobody for good, so that file permissions count.
bool DropRoot() {
  if (::geteuid() != 0) return true;
  const passwd* nobody = ::getpwnam("nobody");
  return nobody && ::setgroups(0, nullptr) == 0 && ::setgid(nobody->pw_gid) == 0 &&
         ::setuid(nobody->pw_uid) == 0;
}

// Lets files grow to this many bytes only; a write beyond is cut short instead of the
// process being killed.
bool LimitFileSize(qint64 bytes) {
  ::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// The source text of the export drill, typed.
const QString kExportSource = u"Шифр\r\nabc 12"_s;

// The child's side: `export <target> <room>` processes the typed text and exports it
// onto the target with room for that many bytes; `terminated <target>` is ended by
// SIGTERM in the middle of an export; `load <change> <path>` chooses the
// file with "Обзор", changes it as another program would (delete, folder, unreadable,
// pipe), then presses "Далее" and picks "Атбаш".
int RunChild(int argc, char** argv) {
  const QStringList arguments = [&] {
    QStringList list;
    for (int i = 2; i < argc; ++i) list << QString::fromLocal8Bit(argv[i]);
    return list;
  }();
  if (arguments.value(0) == u"load" && !DropRoot()) return 2;
  QApplication app(argc, argv);
  tainor::SetUpApplication(app);
  tainor::CreateForms();
  Form1->show();
  if (!QTest::qWaitForWindowExposed(Form1)) return 3;

  Seen seen;
  if (arguments.value(0) == u"export" && arguments.size() == 3) {
    TypeSource(kExportSource);
    Pick(0);  // "Атбаш"
    Click(Ui1().Button6);
    AnswerDialogs(arguments[1]);
    if (!LimitFileSize(arguments[2].toLongLong())) return 4;
    seen = Observe([] { Click(Ui1().Button4); });
  } else if (arguments.value(0) == u"terminated" && arguments.size() == 2) {
    // Ended by SIGTERM (a logout, say) while an export in place has kept its copies.
    tainor::TextFileExport file(arguments[1], kExportSource);
    file.Write(kExportSource);
    ::raise(SIGTERM);
    return 9;
  } else if (arguments.value(0) == u"load" && arguments.size() == 3) {
    const QString& change = arguments[1];
    const QString& path = arguments[2];
    const QByteArray native = QFile::encodeName(path);
    ChooseSourceFile(Ui1().N2, path);
    if (!Ui1().Button1->isEnabled()) return 5;
    const bool changed = change == u"unreadable" ? ::chmod(native.constData(), 0) == 0
                         : change == u"delete"   ? QFile::remove(path)
                         : change == u"folder"   ? QFile::remove(path) && QDir().mkdir(path)
                         : change == u"pipe"
                             ? QFile::remove(path) && ::mkfifo(native.constData(), 0644) == 0
                             : false;
    if (!changed) return 6;
    seen = Observe([] {
      Click(Ui1().Button1);
      Pick(0);  // "Атбаш"
    });
  } else {
    return 7;
  }
  guitest::FileDialogAnswers::Stop();
  tainor::DestroyForms();

  QByteArray report;
  {
    QDataStream out(&report, QIODevice::WriteOnly);
    out << seen;
  }
  QFile output;
  if (!output.open(stdout, QIODevice::WriteOnly) || output.write(report) != report.size()) return 8;
  return 0;
}

// Random bytes, the same on every run.
QByteArray RandomBytes(qsizetype size, std::uint64_t seed) {
  QByteArray bytes(size, Qt::Uninitialized);
  std::mt19937_64 random(seed);
  char* out = bytes.data();  // one detach, not one per byte
  for (qsizetype i = 0; i < size; i += 8) {
    const std::uint64_t value = random();
    for (qsizetype k = 0; k < 8 && i + k < size; ++k)
      out[i + k] = static_cast<char>(value >> 8 * k);
  }
  return bytes;
}

// True when every folder from the root down to this one may be entered by anyone.
bool SearchableByAll(const QString& folder) {
  for (QDir dir(folder);;) {
    struct stat status {};
    if (::stat(QFile::encodeName(dir.absolutePath()).constData(), &status) != 0 ||
        (status.st_mode & S_IXOTH) == 0)
      return false;
    if (dir.isRoot()) return true;
    dir.cdUp();
  }
}

}  // namespace

class DrillsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { tainor::SetUpApplication(*qApp); }
  void init();
  void cleanup();

  void exportOntoAFullDisk();
  void exportSurvivesAPowerCut();
  void exportEndedBySigtermLeavesNoCopies();
  void sourceChangedBetweenObzorAndDalee_data();
  void sourceChangedBetweenObzorAndDalee();
  void randomBytes_data();
  void randomBytes();
  void keyOfAHundredThousandDigits_data();
  void keyOfAHundredThousandDigits();
  void longInputBoxThroughEveryCipher();
};

void DrillsTest::init() {
  tainor::CreateForms();
  Form1->show();
  QVERIFY(QTest::qWaitForWindowExposed(Form1));
}

void DrillsTest::cleanup() {
  guitest::FileDialogAnswers::Stop();
  tainor::DestroyForms();
}

// The disk fills up after each possible number of bytes of the export, from none to all
// but the last: every time the former file stays whole, no half-written file is left
// beside it, and the user is told. With room for every byte the export succeeds.
void DrillsTest::exportOntoAFullDisk() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString target = folder.filePath(u"out.txt"_s);
  const QByteArray former = "the former export, which must survive";
  const QByteArray exported("\xC6\xF6\xEA\xEE\r\nzyx2' ");

  for (qsizetype room = 0; room <= exported.size(); ++room) {
    const QString row = u"room for %1 bytes"_s.arg(room);
    WriteBytes(target, former);
    const std::optional<Seen> seen = ObserveInChild({u"export"_s, target, QString::number(room)});
    QVERIFY2(seen, qPrintable(row));
    QCOMPARE(seen->memo2, u"Жцко\r\nzyx2' "_s);
    const bool fits = room == exported.size();
    QVERIFY2(seen->boxes == (fits ? 0 : 1), qPrintable(row));
    if (!fits) QCOMPARE(seen->boxText, u"Stream write error."_s);
    QVERIFY2(ReadBytes(target) == (fits ? exported : former), qPrintable(row));
    QCOMPARE(Names(folder.path()), QStringList{u"out.txt"_s});
    QCOMPARE(seen->exported, fits);
    QCOMPARE(seen->saveName, fits ? QString() : target);
  }
}

// The program ended by SIGTERM while it writes a file in place (one with a second name)
// leaves the file as it was and takes the copies it had kept of it in the user's folder
// with it.
void DrillsTest::exportEndedBySigtermLeavesNoCopies() {
  QTemporaryDir folder;
  QTemporaryDir cache;
  QVERIFY(folder.isValid() && cache.isValid());
  const QString target = folder.filePath(u"out.txt"_s);
  const QByteArray former = "the former export, which must survive";
  WriteBytes(target, former);
  QVERIFY(::link(QFile::encodeName(target).constData(),
                 QFile::encodeName(folder.filePath(u"second.txt"_s)).constData()) == 0);
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(u"XDG_CACHE_HOME"_s, cache.path());
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::ForwardedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {u"--drill-child"_s, u"terminated"_s, target});
  QVERIFY(child.waitForFinished(60000));
  QCOMPARE(child.exitStatus(), QProcess::CrashExit);
  QVERIFY(ReadBytes(target) == former);
  QCOMPARE(Names(cache.path() + u"/tainor"_s), QStringList{});
}

// A file system of its own on a loop device, cut off as a power cut would (the journal
// not flushed) right after "Экспорт завершен": mounted again, it holds the export, over a
// former file and as a new one.
void DrillsTest::exportSurvivesAPowerCut() {
  if (::geteuid() != 0) QSKIP("needs root to mount a file system");
  const auto run = [](const QString& command) {
    return std::system(qPrintable(command + u" >/dev/null 2>&1"_s)) == 0;
  };
  if (!run(u"command -v xfs_io mkfs.ext4 losetup"_s))
    QSKIP("needs xfs_io (xfsprogs), mkfs.ext4 (e2fsprogs) and losetup");
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString image = folder.filePath(u"disk.img"_s), mount = folder.filePath(u"mnt"_s);
  QVERIFY(QDir().mkdir(mount));
  if (!run(u"truncate -s 16M %1 && mkfs.ext4 -q %1"_s.arg(image))) QSKIP("cannot make ext4");
  if (!run(u"mount -o loop %1 %2"_s.arg(image, mount))) QSKIP("cannot mount a loop device here");
  const QString former = mount + u"/former.txt"_s, fresh = mount + u"/fresh.txt"_s;
  WriteBytes(former, "the former export");
  ::sync();
  TypeSource(kExportSource);
  Pick(0);  // "Атбаш"
  Click(Ui1().Button6);
  for (const QString& target : {former, fresh}) {
    AnswerDialogs(target);
    const Seen seen = Observe([] { Click(Ui1().Button4); });
    QVERIFY(seen.exported);
  }
  const bool cut = run(u"xfs_io -x -c shutdown "_s + mount);
  run(u"umount "_s + mount);
  if (!cut) QSKIP("the file system cannot be shut down here");
  QVERIFY(run(u"mount -o loop %1 %2"_s.arg(image, mount)));
  const QByteArray exported("\xC6\xF6\xEA\xEE\r\nzyx2' ");
  const QByteArray afterFormer = ReadBytes(former), afterFresh = ReadBytes(fresh);
  run(u"umount "_s + mount);
  QCOMPARE(afterFormer, exported);
  QCOMPARE(afterFresh, exported);
}

void DrillsTest::sourceChangedBetweenObzorAndDalee_data() {
  QTest::addColumn<QString>("change");
  QTest::addColumn<QString>("reason");
  QTest::newRow("deleted") << "delete"
                           << "No such file or directory";
  QTest::newRow("replaced by a folder") << "folder"
                                        << "Is a directory";
  QTest::newRow("made unreadable") << "unreadable"
                                   << "Permission denied";
  // Reading a pipe would wait for a writer that never comes.
  QTest::newRow("replaced by a named pipe") << "pipe"
                                            << "Not a regular file";
}

// The file was there at "Обзор" and is gone, a folder, unreadable or a pipe at "Далее":
// the error box names the file and the reason, and the processing panel opens with an
// empty input box that no cipher can process.
void DrillsTest::sourceChangedBetweenObzorAndDalee() {
  QFETCH(QString, change);
  QFETCH(QString, reason);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString path = folder.filePath(u"in.txt"_s);
  WriteBytes(path, "abc");
  // The child runs as nobody when we are root: the folder and the file become its own,
  // and every folder above must let it pass, or the file would be out of reach for the
  // wrong reason.
  if (::geteuid() == 0) {
    const passwd* nobody = ::getpwnam("nobody");
    QVERIFY(nobody);
    for (const QString& name : {folder.path(), path})
      QCOMPARE(::chown(QFile::encodeName(name).constData(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  QVERIFY(SearchableByAll(QFileInfo(folder.path()).absolutePath()));

  const std::optional<Seen> seen = ObserveInChild({u"load"_s, change, path});
  QVERIFY(seen);
  QCOMPARE(seen->boxes, 1);
  QCOMPARE(seen->boxText, u"Cannot open file \"%1\". %2."_s.arg(path, reason));
  QVERIFY(seen->processingPanel);
  QCOMPARE(seen->memo1, QString());
  QVERIFY(!seen->processEnabled);
}

void DrillsTest::randomBytes_data() {
  QTest::addColumn<QByteArray>("mark");
  QTest::addColumn<qsizetype>("size");
  QTest::addColumn<QString>("error");  // empty: the text loads
  const QString tooLong = u"Text exceeds memo capacity."_s;
  const QString notUtf8 = u"Cannot open file \"%1\". The file is not valid UTF-8 text."_s;
  // One character more than the capacity, at least.
  const qsizetype beyond = tainor::kMemoCapacity + 1;
  QTest::newRow("beyond the capacity, no mark") << QByteArray() << beyond << tooLong;
  QTest::newRow("beyond the capacity after FF FE")
      << QByteArray("\xFF\xFE") << 2 * beyond + 2 << tooLong;
  QTest::newRow("beyond the capacity after FE FF")
      << QByteArray("\xFE\xFF") << 2 * beyond + 2 << tooLong;
  QTest::newRow("the capacity after EF BB BF") << QByteArray("\xEF\xBB\xBF") << beyond << notUtf8;
  // A MiB loads whatever it holds.
  constexpr qsizetype kMiB = 1024 * 1024;
  QTest::newRow("a MiB, no mark") << QByteArray() << kMiB << QString();
  QTest::newRow("a MiB after FF FE") << QByteArray("\xFF\xFE") << kMiB << QString();
  QTest::newRow("a MiB after FE FF") << QByteArray("\xFE\xFF") << kMiB << QString();
  QTest::newRow("a MiB after EF BB BF") << QByteArray("\xEF\xBB\xBF") << kMiB << notUtf8;
}

// A file of random bytes loads as its text or fails with a message, never anything
// else; what loads can be processed.
void DrillsTest::randomBytes() {
  QFETCH(QByteArray, mark);
  QFETCH(qsizetype, size);
  QFETCH(QString, error);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString path = folder.filePath(u"random.txt"_s);
  QByteArray bytes = RandomBytes(size, 20261222);
  bytes.replace(0, mark.size(), mark);
  WriteBytes(path, bytes);
  ChooseSourceFile(Ui1().N2, path);
  const Seen seen = Observe([] { Click(Ui1().Button1); });
  QVERIFY(seen.processingPanel);
  if (!error.isEmpty()) {
    QCOMPARE(seen.boxes, 1);
    QCOMPARE(seen.boxText, error.contains(u"%1") ? error.arg(path) : error);
    QCOMPARE(seen.memo1, QString());
    return;
  }
  QCOMPARE(seen.boxes, 0);
  const std::optional<QString> decoded = tainor::DecodeText(bytes);
  QVERIFY(decoded);
  QCOMPARE(seen.memo1, tainor::NormalizeLineBreaks(*decoded));
  const Seen processed = Observe([] {
    Pick(1);  // "Цезаря"
    Click(Ui1().Button6);
  });
  QCOMPARE(processed.boxes, 0);
  QVERIFY(processed.memo2 == QString::fromStdU16String(tainor::ProcessText(
                                 seen.memo1.toStdU16String(), tainor::CipherKind::Caesar,
                                 tainor::Operation::Encrypt, u"")));
}

void DrillsTest::keyOfAHundredThousandDigits_data() {
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("result");  // empty: the conversion fails
  QTest::newRow("leading zeros, then 7") << QString(99999, u'0') + u'7' << u"Стею"_s;
  QTest::newRow("nines") << QString(100000, u'9') << QString();
}

// A key pasted through the key box's context menu is not filtered. A long run of
// leading zeros is still the number after them; anything larger fails with the whole
// key in the message, and the output box keeps what it had.
void DrillsTest::keyOfAHundredThousandDigits() {
  QFETCH(QString, key);
  QFETCH(QString, result);
  TypeSource(u"Ключ"_s);
  Pick(2);  // "Цезаря (модификация)"
  QApplication::clipboard()->setText(key);
  Ui1().Edit1->setFocus();
  Ui1().Edit1->paste();  // what the context menu's "Paste" does
  QCOMPARE(Ui1().Edit1->text(), key);
  QVERIFY(Ui1().Button6->isEnabled());

  const Seen seen = Observe([] { Click(Ui1().Button6); });
  QCOMPARE(seen.ready, !result.isEmpty());  // "Готово!" only over a result
  QVERIFY(!seen.processEnabled);
  QVERIFY(Ui1().Button4->isEnabled());
  QCOMPARE(Ui1().Edit1->text(), key);
  if (result.isEmpty()) {
    QCOMPARE(seen.boxes, 1);
    QVERIFY(seen.boxText == u"''"_s + key + u"'' is not a valid integer value."_s);
    QCOMPARE(seen.memo2, QString());
  } else {
    QCOMPARE(seen.boxes, 0);
    QCOMPARE(seen.memo2, result);
  }
}

// The input box filled with a long text from a file (the capacity itself is loaded in
// the file tests), then every cipher in both directions: each result is the engine's
// for that text, the input box keeps its text, and no error box comes.
void DrillsTest::longInputBoxThroughEveryCipher() {
  // Lines of every alphabet and of characters in none, cut to a Mi characters exactly.
  constexpr qsizetype kLength = 1024 * 1024;
  const QString line =
      u"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя"
      u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
      u"1!`~3#№+5%-7&?9)]|<.'2@[{4$;=6^:8*}0(\\/,> \"_\t\u0404\u00E9\u4E2D"_s;
  QString text;
  while (text.size() < kLength) text += line + u"\r\n"_s;
  text.truncate(kLength);
  if (text.endsWith(u'\r')) text.back() = u'.';
  QByteArray file("\xFF\xFE");
  for (const QChar c : text)
    file.append(static_cast<char>(c.unicode() & 0xFF)).append(static_cast<char>(c.unicode() >> 8));
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString path = folder.filePath(u"full.txt"_s);
  WriteBytes(path, file);

  const std::u16string source = text.toStdU16String();
  for (const auto& [menuItem, operation] : {std::pair{Ui1().N2, tainor::Operation::Encrypt},
                                            std::pair{Ui1().N3, tainor::Operation::Decrypt}}) {
    ChooseSourceFile(menuItem, path);
    Click(Ui1().Button1);
    QCOMPARE(Ui1().Memo1->text(), text);
    // The keyed cipher last: leaving it empties the key box, which disables "Обработать".
    for (int kind : {0, 1, 3, 2}) {
      const Seen seen = Observe([kind] {
        Pick(kind);
        if (kind == 2) QTest::keyClick(Ui1().Edit1, Qt::Key_7);
        Click(Ui1().Button6);
      });
      const QString expected = QString::fromStdU16String(
          tainor::ProcessText(source, static_cast<tainor::CipherKind>(kind), operation, u"7"));
      QVERIFY2(seen.boxes == 0, qPrintable(seen.boxText));
      QVERIFY(seen.ready);
      QVERIFY2(seen.memo2 == expected, qPrintable(u"cipher %1"_s.arg(kind)));
      QVERIFY(seen.memo1 == text);
    }
  }
}

int main(int argc, char** argv) {
  // English system texts and no display, whoever runs the drills.
  testenv::UseEnglishSystemTexts();
  testenv::UseOffscreenUnlessTold();
  if (argc > 1 && qstrcmp(argv[1], "--drill-child") == 0) return RunChild(argc, argv);
  QApplication app(argc, argv);
  DrillsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_drills.moc"
