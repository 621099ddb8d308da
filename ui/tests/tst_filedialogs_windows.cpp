// Windows' own file dialogs as the main window uses them, driven through their windows as a
// user drives them: the name the user types or the one offered is what the program gets,
// with nothing asked and nothing added, and cancel changes nothing. (Qt's own dialog, on
// every other system, is tested through the main window in tst_files.)
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include "files/filedialogs.h"
#include "guitest.h"

using namespace Qt::Literals::StringLiterals;
using Kind = tainor::FileDialog::Kind;

class FileDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void answers_data();
  void answers();
};

void FileDialogsTest::answers_data() {
  QTest::addColumn<bool>("save");         // else the open dialog
  QTest::addColumn<QString>("kept");      // the name the dialog keeps from before, if any
  QTest::addColumn<bool>("cancelled");    // else confirmed with...
  QTest::addColumn<QString>("typed");     // ...this name typed, or the offered one if empty
  QTest::addColumn<bool>("chosen");       // what Execute() returns
  QTest::addColumn<QString>("fileName");  // and what it keeps then
  // The folder holds a.txt and sub/kept.txt.
  QTest::newRow("open: a listed file")
      << false << u""_s << false << u"a.txt"_s << true << u"a.txt"_s;
  QTest::newRow("open: the name of no file")
      << false << u""_s << false << u"нет.txt"_s << true << u"нет.txt"_s;
  QTest::newRow("open: no extension added")
      << false << u""_s << false << u"письмо"_s << true << u"письмо"_s;
  QTest::newRow("save: an existing file, asked nothing")
      << true << u""_s << false << u"a.txt"_s << true << u"a.txt"_s;
  QTest::newRow("save: no extension added")
      << true << u""_s << false << u"письмо.md"_s << true << u"письмо.md"_s;
  QTest::newRow("open: the kept name, offered in its folder")
      << false << u"sub/kept.txt"_s << false << u""_s << true << u"sub/kept.txt"_s;
  QTest::newRow("save: the kept name, offered in its folder")
      << true << u"sub/kept.txt"_s << false << u""_s << true << u"sub/kept.txt"_s;
  QTest::newRow("open: cancelled, the kept name stays")
      << false << u"sub/kept.txt"_s << true << u""_s << false << u"sub/kept.txt"_s;
  QTest::newRow("save: cancelled, nothing kept")
      << true << u""_s << true << u""_s << false << u""_s;
}

void FileDialogsTest::answers() {
  QFETCH(bool, save);
  QFETCH(QString, kept);
  QFETCH(bool, cancelled);
  QFETCH(QString, typed);
  QFETCH(bool, chosen);
  QFETCH(QString, fileName);
  if (save && !typed.isEmpty() && !typed.endsWith(u".txt"_s) && testenv::UnderWine()) {
    QSKIP(
        "under Wine, whose save dialog adds the file type's extension to every typed name "
        "(Windows adds none where the program gives no default extension)");
  }
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QDir files(folder.path());
  QVERIFY(files.mkdir(u"sub"_s));
  for (const QString& name : {u"a.txt"_s, u"sub/kept.txt"_s}) {
    QFile file(files.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  const auto path = [&](const QString& name) {
    return name.isEmpty() ? QString() : files.filePath(name);
  };

  QWidget owner;
  owner.show();
  tainor::FileDialog dialog(save ? Kind::Save : Kind::Open, &owner);
  dialog.FileName = path(kept);
  guitest::FileDialogAnswers::Answer(cancelled ? std::nullopt
                                               : std::optional<QString>(path(typed)));
  const bool result = dialog.Execute();
  guitest::FileDialogAnswers::Stop();

  QCOMPARE(result, chosen);
  QCOMPARE(dialog.FileName, path(fileName));
  // One dialog, which offered the kept name and listed text files alone, by description.
  const QList<guitest::FileDialogAnswers::Shown> seen = guitest::FileDialogAnswers::Seen();
  QCOMPARE(seen.size(), 1);
  QCOMPARE(seen[0].offeredName, kept.section(u'/', -1));
  QCOMPARE(seen[0].fileTypes, QStringList{u"Текстовые файлы"_s});
  QVERIFY(!seen[0].title.isEmpty());
}

GUITEST_MAIN(FileDialogsTest)
#include "tst_filedialogs_windows.moc"
