/*
 * Runs loading and exporting on real files in temporary folders and compares the bytes on disk,
 * the exact messages and the names left in the folder. Outcome turns a thrown message into a
 * string, so a table can list successes and failures alike. Steps that need an unprivileged user,
 * a file-size limit or little memory run in a child through InChild; the child hands back a
 * string, and the parent does the asserting on it and on the files.
 */
#include "files/textfiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "files/filesystem.h"
#include "support.h"

namespace tainor {
namespace {

using testing::Describe;
using testing::ForeignLock;
using testing::InChild;
using testing::LockKind;
using testing::Outcome;
using testing::ReadBytes;
using testing::TempFolder;
using testing::Utf8;
using namespace Qt::Literals::StringLiterals;

// The path goes in as given, so a test with control characters passes the name already in its
// shown form. Reasons that come from the system match only in English, which main sets for the
// process.
std::string OpenError(const QString& path, const char* reason) {
  return "Cannot open file \"" + Utf8(path) + "\". " + reason;
}

std::string CreateError(const QString& path, const char* reason) {
  return "Cannot create file \"" + Utf8(path) + "\". " + reason;
}

const char* const kInUse = "The file is in use by another program";

TEST(FileExists, IsTrueForFilesOnly) {
  TempFolder folder;
  const QString file = folder.Write("a.txt", "x");
  folder.Write("empty.txt", "");
  QDir(folder.path()).mkdir("sub.txt");
  QFile::link(file, folder.Path("link.txt"));
  QFile::link(folder.Path("sub.txt"), folder.Path("folderlink.txt"));
  QFile::link(folder.Path("gone.txt"), folder.Path("dangling.txt"));
  // Links are followed, so a link counts as what it leads to. The row with 300 letters is longer
  // than a name may be, and the one ending in a NUL would name the existing file if the path were
  // cut at that character.
  const std::vector<std::pair<QString, bool>> cases = {
      {file, true},
      {folder.Path("empty.txt"), true},
      {folder.Path("sub.txt"), false},
      {folder.Path("missing.txt"), false},
      {folder.Path("a.txt/b.txt"), false},
      {folder.Path("link.txt"), true},
      {folder.Path("folderlink.txt"), false},
      {folder.Path("dangling.txt"), false},
      {folder.Path(QString(300, u'n')), false},
      {file + QChar(0), false},
      {QString(), false},
  };
  for (const auto& [path, exists] : cases) {
    EXPECT_EQ(FileExists(path), exists) << Utf8(path);
  }
}

TEST(FileExists, AsksTheFolderListingWhenTheFileCannotBeExamined) {
  TempFolder folder;
  // A folder that may be listed but not searched: the names are known, their attributes not.
  const std::string result = InChild(
      [&] {
        // Made inside the child, so that the unprivileged user owns the folder and may change its
        // mode.
        const QString hidden = folder.Path("hidden");
        QDir(folder.path()).mkdir("hidden");
        QFile(hidden + "/file.txt").open(QIODevice::WriteOnly);
        QDir(hidden).mkdir("sub");
        ::chmod(QFile::encodeName(hidden).constData(), 0444);
        // One digit per question, in order: the file, the folder and the missing name while the
        // listing can be read, then the file once more without it. The second digit shows that a
        // listed folder is not taken for a file.
        std::string seen;
        for (const char* name : {"file.txt", "sub", "missing.txt"}) {
          seen += FileExists(hidden + "/" + name) ? '1' : '0';
        }
        ::chmod(QFile::encodeName(hidden).constData(), 0);
        // Mode 0 forbids the listing too, so nothing is left to ask and even an existing file
        // counts as absent.
        seen += FileExists(hidden + "/file.txt") ? '1' : '0';
        ::chmod(QFile::encodeName(hidden).constData(), 0755);
        // The folder can be searched again by now, so TempFolder can remove it also when the tests
        // do not run as root.
        return seen;
      },
      true, folder.path());
  EXPECT_EQ(result, "1000");
}

TEST(LoadTextFile, ReadsTheWholeFileWithCrLfBreaks) {
  TempFolder folder;
  const QString path = folder.Write(
      "in.txt", QByteArray("\xEF\xBB\xBF") + QStringLiteral("Съешь\nещё\rэтих\r\n").toUtf8());
  // The mark is dropped, and a lone LF, a lone CR and a CR LF each become one CR LF.
  EXPECT_EQ(LoadTextFile(path), QStringLiteral("Съешь\r\nещё\r\nэтих\r\n"));
  EXPECT_EQ(LoadTextFile(folder.Write("empty.txt", "")), QString());
}

TEST(LoadTextFile, FailsWithTheReason) {
  TempFolder folder;
  QDir(folder.path()).mkdir("folder.txt");
  // D0 9F is a whole letter and FF can never occur in UTF-8. Since a mark precedes them, the code
  // page is not tried.
  const QString invalid = folder.Write("bad.txt", "\xEF\xBB\xBF\xD0\x9F\xFF");
  // A blocking open of a pipe without a writer would wait forever, so this row also shows that
  // loading does not hang.
  const QString pipe = folder.Path("pipe.txt");
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
  const std::vector<std::pair<QString, std::string>> cases = {
      {folder.Path("gone.txt"), OpenError(folder.Path("gone.txt"), "No such file or directory")},
      {folder.Path("folder.txt"), OpenError(folder.Path("folder.txt"), "Is a directory")},
      {invalid, OpenError(invalid, "The file is not valid UTF-8 text")},
      {pipe, OpenError(pipe, "Not a regular file")},
  };
  for (const auto& [path, message] : cases) {
    // The init-capture gives the structured binding a name of its own, since not every compiler
    // lets a lambda capture the binding itself.
    EXPECT_EQ(Outcome([&file = path] { LoadTextFile(file); }), message);
  }
}

// A name's control characters show as their symbols in both messages, whatever the step.
TEST(TextFiles, MessagesShowControlCharactersOfNamesVisibly) {
  TempFolder folder;
  const QString odd = folder.Path(u"no\nsuch\x1B[31mRED\t\x7F.txt"_s);
  // What the message must show: LF as \n, ESC as \e, tab as \t and DEL as \x7F, each as visible
  // characters.
  const QString shown = folder.Path(u"no\\nsuch\\e[31mRED\\t\\x7F.txt"_s);
  // Control characters without a short symbol become \x and two digits, as NUL does here. A
  // backslash that is already in the name is not doubled.
  EXPECT_EQ(ShownName(u"a\r\n\0b\x01\\c"_s), u"a\\r\\n\\x00b\\x01\\c"_s);
  EXPECT_EQ(Outcome([&] { LoadTextFile(odd); }), OpenError(shown, "No such file or directory"));
  const QString inMissing = folder.Path(u"no\nfolder/out.txt"_s);
  EXPECT_EQ(Outcome([&] { ExportTextFile(inMissing, u"x"_s); }),
            CreateError(folder.Path(u"no\\nfolder/out.txt"_s), "No such file or directory"));
}

TEST(LoadTextFile, RefusesTextLongerThanTheInputBoxHolds) {
  TempFolder folder;
  // The limit counts characters after the line breaks are made CR LF, and a text of exactly that
  // length still loads.
  const QByteArray full(kMemoCapacity, 'a');
  EXPECT_EQ(LoadTextFile(folder.Write("full.txt", full)).size(), kMemoCapacity);
  const std::vector<std::pair<const char*, QByteArray>> cases = {
      {"one character more", full + "a"},
      {"a lone LF that becomes CR LF", full.left(kMemoCapacity - 1) + "\n"},
      {"UTF-16", QByteArray("\xFF\xFE") + QByteArray(2 * kMemoCapacity + 2, 'a')},
  };
  // The second row holds exactly kMemoCapacity bytes, but its LF becomes two characters, one too
  // many. The third holds 2 * kMemoCapacity + 2 bytes after its mark, which is kMemoCapacity + 1
  // units of UTF-16.
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    const QString path = folder.Write("long.txt", bytes);
    EXPECT_EQ(Outcome([&] { LoadTextFile(path); }), "Text exceeds memo capacity");
  }
  // Far longer than any text that fits (a sparse file of zero bytes after the mark):
  // refused before it is read to the end.
  const QString huge = folder.Write("huge.txt", "\xEF\xBB\xBF");
  // UTF-8 takes at most three bytes per 16-bit unit, so eight times the capacity in bytes is more
  // than twice the capacity in text, whatever the bytes are.
  ASSERT_TRUE(QFile::resize(huge, 8 * qint64{kMemoCapacity}));
  EXPECT_EQ(Outcome([&] { LoadTextFile(huge); }), "Text exceeds memo capacity");
}

// Bytes this process has read so far, as the system counts them; -1 where it does not.
qint64 BytesReadSoFar() {
  QFile io(QStringLiteral("/proc/self/io"));
  if (!io.open(QIODevice::ReadOnly)) return -1;
  // rchar counts what read calls returned, also from the page cache. Reading this file adds a
  // little itself, which does not matter against the limit it is compared with.
  for (const QByteArray& line : io.readAll().split('\n')) {
    if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
  }
  return -1;
}

TEST(LoadTextFile, RefusesAHugeSparseFileWithoutReadingIt) {
  TempFolder folder;
  const QString path = folder.Write("sparse.txt", "");
  // 8 GiB in length, though truncate only sets the size and stores no data. The memory limit of
  // the child is a sixteenth of that.
  ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), qint64{8} << 30), 0);
  // In a child that may map only 512 MiB more: holding the whole file there fails.
  const std::string result = InChild(
      [&] {
        const qint64 before = BytesReadSoFar();
        const std::string outcome = Outcome([&] { LoadTextFile(path); });
        const qint64 read = BytesReadSoFar() - before;
        // The message is still checked where the system gives no count; only the check of the
        // amount read falls away.
        if (before < 0) return outcome;  // no count of read bytes here
        // The count is added only when too much was read: a good run equals the plain message, and
        // a bad one shows the number in the failure.
        return outcome +
               (read < 8 * kMemoCapacity ? "" : ", " + std::to_string(read) + " bytes read");
      },
      false, {}, 0, qint64{512} << 20);
  EXPECT_EQ(result, "Text exceeds memo capacity");
}

TEST(LoadTextFile, SharesTheFileWithReadersOnly) {
  TempFolder folder;
  const QString path = folder.Write("in.txt", "abc");
  for (const LockKind kind : {LockKind::kShared, LockKind::kRecordRead}) {
    SCOPED_TRACE(Describe(kind));
    // Held until the end of this round; the destructor lets go before the next kind is tried.
    ForeignLock reader(path, kind);
    EXPECT_EQ(LoadTextFile(path), QStringLiteral("abc"));
  }
  // A lock for writing, of either family, makes loading fail at once instead of waiting for it.
  for (const LockKind kind : {LockKind::kExclusive, LockKind::kRecordWrite}) {
    SCOPED_TRACE(Describe(kind));
    ForeignLock writer(path, kind);
    EXPECT_EQ(Outcome([&] { LoadTextFile(path); }), OpenError(path, kInUse));
  }
}

TEST(LoadTextFile, FailsWithoutReadPermission) {
  TempFolder folder;
  const std::string result = InChild(
      [&] {
        const QString path = folder.Path("secret.txt");
        // The child creates the file, so the user it has become owns it. Mode 0200 then denies
        // reading even to the owner; root would not be stopped by it.
        QFile(path).open(QIODevice::WriteOnly);
        ::chmod(QFile::encodeName(path).constData(), 0200);
        return Outcome([&] { LoadTextFile(path); });
      },
      true, folder.path());
  EXPECT_EQ(result, OpenError(folder.Path("secret.txt"), "Permission denied"));
}

TEST(WithTxtExtension, AppendsTxtUnlessThePathHoldsIt) {
  // ".txt" counts anywhere in the path and only in lower case: "notes.txt.bak" and a file in the
  // folder "a.txt" stay as they are, while "RESULT.TXT" gets the ending.
  const std::vector<std::pair<QString, QString>> cases = {
      {u"/home/u/result"_s, u"/home/u/result.txt"_s},
      {u"/home/u/result.doc"_s, u"/home/u/result.doc.txt"_s},
      {u"/home/u/result.txt"_s, u"/home/u/result.txt"_s},
      {u"/home/u/RESULT.TXT"_s, u"/home/u/RESULT.TXT.txt"_s},
      {u"/home/u/notes.txt.bak"_s, u"/home/u/notes.txt.bak"_s},
      {u"/home/u/a.txt/result"_s, u"/home/u/a.txt/result"_s},
      {u"/home/u/result.tx"_s, u"/home/u/result.tx.txt"_s},
  };
  for (const auto& [path, expected] : cases) {
    EXPECT_EQ(WithTxtExtension(path), expected);
  }
}

// The code page without a mark where it has every character, else UTF-8 with a mark; the
// whole text decides, also where the character comes in a later piece.
TEST(ExportTextFile, WritesTheCodePageOrUtf8WithoutLosingACharacter) {
  struct Row {
    const char* name;
    QString text;
    QByteArray bytes;
    QString loaded;  // what loading the file gives back
  };
  // 5000 letters and a surrogate pair make 5002 units. The first piece of 4096 holds only letters
  // the code page has; the emoji comes in the other 906, when the mark must already have been
  // written.
  const QString late = QString(5000, u'ж') + u"\U0001F600"_s;
  // A lone surrogate has no place in either encoding: the text goes out as UTF-8 with U+FFFD,
  // bytes EF BF BD, in its stead. An empty text lacks nothing in the code page, so its file has no
  // mark and no bytes.
  const Row rows[] = {
      {"Russian", u"Тест № 1 — да\r\n"_s, QByteArray("\xD2\xE5\xF1\xF2 \xB9 1 \x97 \xE4\xE0\r\n"),
       u"Тест № 1 — да\r\n"_s},
      {"a Chinese letter", u"Тест 中\r\n"_s, QByteArray("\xEF\xBB\xBF") + u"Тест 中\r\n"_s.toUtf8(),
       u"Тест 中\r\n"_s},
      {"a Kazakh letter", u"Қ"_s, QByteArray("\xEF\xBB\xBF\xD2\x9A"), u"Қ"_s},
      {"an emoji after the first piece", late, QByteArray("\xEF\xBB\xBF") + late.toUtf8(), late},
      {"a lone surrogate", QString(QChar(0xD800)), QByteArray("\xEF\xBB\xBF\xEF\xBF\xBD"),
       u"\uFFFD"_s},
      {"empty", QString(), QByteArray(), QString()},
  };
  TempFolder folder;
  const QString path = folder.Path("out.txt");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    {
      // The block ends the export object before the file is read back. Every row writes to the
      // same path, so from the second on a former file is replaced.
      TextFileExport file(path, row.text);
      // first() must not be asked for more than the text has, hence the min for the short rows.
      file.Write(QStringView(row.text).first(std::min<qsizetype>(row.text.size(), 4096)));
      if (row.text.size() > 4096) file.Write(QStringView(row.text).sliced(4096));
      file.Commit();
    }
    EXPECT_EQ(ReadBytes(path), row.bytes);
    EXPECT_EQ(LoadTextFile(path), row.loaded);
  }
  EXPECT_EQ(folder.Names(), QStringList{"out.txt"});
}

TEST(ExportTextFile, ReplacesAFormerFileKeepingItsPermissions) {
  TempFolder folder;
  // Longer than the new text, so any former bytes left after it would show.
  const QString path = folder.Write("out.txt", QByteArray(1000, 'x'));
  ::chmod(QFile::encodeName(path).constData(), 0640);
  ExportTextFile(path, QStringLiteral("ab"));
  EXPECT_EQ(ReadBytes(path), QByteArray("ab"));
  struct stat status {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
  // The mask drops the file type and keeps the permission bits with set-id and sticky. A new file
  // with default permissions would not give 0640.
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(folder.Names(), QStringList{"out.txt"});
}

TEST(ExportTextFile, ReplacesFilesWithTheLongestNames) {
  // The longest names a folder takes; a temporary name made from them would not fit.
  const std::vector<QString> names = {QString(250, u'n') + ".txt", QString(251, u'n') + ".txt",
                                      QString(125, u'ж') + ".txt"};
  for (const QString& name : names) {
    SCOPED_TRACE(QFile::encodeName(name).size());
    // A new folder for each name, so that Names() must give exactly that one.
    TempFolder folder;
    const QString path = folder.Write(name, "former");
    EXPECT_EQ(Outcome([&] { ExportTextFile(path, "new"); }), "ok");
    EXPECT_EQ(ReadBytes(path), QByteArray("new"));
    EXPECT_EQ(folder.Names(), QStringList{name});
  }
}

TEST(ExportTextFile, ReplacesTheFileThatALinkNames) {
  TempFolder folder;
  const QString real = folder.Write("real.txt", "former");
  ASSERT_TRUE(QFile::link(real, folder.Path("link.txt")));
  ExportTextFile(folder.Path("link.txt"), "new");
  EXPECT_EQ(ReadBytes(real), QByteArray("new"));
  // Putting a new file in the link's own place would have made it a plain file and left real.txt
  // with the former text.
  EXPECT_TRUE(QFileInfo(folder.Path("link.txt")).isSymLink());
  EXPECT_EQ(folder.Names(), (QStringList{"link.txt", "real.txt"}));
}

TEST(ExportTextFile, FailsToCreateWithTheReason) {
  TempFolder folder;
  QDir(folder.path()).mkdir("a.txt");
  const QString longName = folder.Path(QString(300, u'n') + ".txt");
  const std::vector<std::pair<QString, std::string>> cases = {
      {folder.Path("a.txt"), CreateError(folder.Path("a.txt"), "Is a directory")},
      {folder.Path("none/out.txt"),
       CreateError(folder.Path("none/out.txt"), "No such file or directory")},
      {longName, CreateError(longName, "File name too long")},
  };
  for (const auto& [path, message] : cases) {
    EXPECT_EQ(Outcome([&file = path] { ExportTextFile(file, "abc"); }), message);
  }
  // Only the folder made above remains: a refused export leaves no file behind.
  EXPECT_EQ(folder.Names(), QStringList{"a.txt"});
}

TEST(ExportTextFile, LeavesALockedFileAlone) {
  TempFolder folder;
  const QString path = folder.Write("out.txt", "former");
  // Unlike loading, an export is refused also by locks for reading, since another program may be
  // in the middle of the file.
  for (const LockKind kind :
       {LockKind::kShared, LockKind::kExclusive, LockKind::kRecordRead, LockKind::kRecordWrite}) {
    SCOPED_TRACE(Describe(kind));
    ForeignLock other(path, kind);
    EXPECT_EQ(Outcome([&] { ExportTextFile(path, "new"); }), CreateError(path, kInUse));
    // These locks are advisory, so the test can read the file while it is locked.
    EXPECT_EQ(ReadBytes(path), QByteArray("former"));
  }
  EXPECT_EQ(folder.Names(), QStringList{"out.txt"});
}

// As an unprivileged user: a file is replaced where its folder takes a new file, written
// in place where the folder takes none but the file may be written, and refused otherwise.
TEST(ExportTextFile, FollowsThePermissionsOfFileAndFolder) {
  TempFolder folder;
  struct Case {
    const char* name;  // in the folder "open" (0755) or "closed" (0555)
    mode_t mode;       // of the former file; 0: there is none
    const char* outcome;
  };
  // Two rows need care. "open/readonly.txt" is refused although its folder would allow a new file
  // to take its place, so the file's own mode counts. "closed/writable.txt" succeeds although
  // nothing can be created beside it, so it must be written in place.
  const std::vector<Case> cases = {
      {"open/readonly.txt", 0444, "Permission denied"},
      {"open/writable.txt", 0644, "ok"},
      {"closed/new.txt", 0, "Permission denied"},
      {"closed/readonly.txt", 0444, "Permission denied"},
      {"closed/writable.txt", 0644, "ok"},
  };
  const std::string result = InChild(
      [&] {
        for (const char* sub : {"open", "closed"}) QDir(folder.path()).mkdir(sub);
        for (const Case& c : cases) {
          if (c.mode == 0) continue;
          const QString path = folder.Path(c.name);
          QFile file(path);
          // 6 is the length of "former". A failure here is returned as text, because a gtest
          // assertion in the child would not reach the parent's results.
          if (!file.open(QIODevice::WriteOnly) || file.write("former") != 6)
            return std::string("<no file>");
          file.close();
          ::chmod(QFile::encodeName(path).constData(), c.mode);
        }
        ::chmod(QFile::encodeName(folder.Path("closed")).constData(), 0555);
        std::string seen;
        for (const Case& c : cases) {
          // The inner parentheses join ": " to a std::string first; a plain pointer and a literal
          // could not be added.
          seen +=
              c.name + (": " + Outcome([&] { ExportTextFile(folder.Path(c.name), "new"); })) + "\n";
        }
        ::chmod(QFile::encodeName(folder.Path("closed")).constData(), 0755);
        return seen;
      },
      true, folder.path());
  // Built in the same order and form as the child's lines. Only the failures are wrapped in the
  // message with the path.
  std::string expected;
  for (const Case& c : cases) {
    const std::string outcome = c.outcome;
    expected += c.name +
                (": " + (outcome == "ok" ? outcome : CreateError(folder.Path(c.name), c.outcome))) +
                "\n";
  }
  EXPECT_EQ(result, expected);
  for (const Case& c : cases) {
    if (c.mode == 0) continue;
    EXPECT_EQ(ReadBytes(folder.Path(c.name)),
              QByteArray(std::string(c.outcome) == "ok" ? "new" : "former"))
        << c.name;
  }
  // Nothing left behind, nothing made where it was refused.
  EXPECT_EQ(QDir(folder.Path("open")).entryList(QDir::Files | QDir::Hidden),
            (QStringList{"readonly.txt", "writable.txt"}));
  // Hidden files are listed too, since a temporary file may have a name with a leading dot.
  // "new.txt" must not appear.
  EXPECT_EQ(QDir(folder.Path("closed")).entryList(QDir::Files | QDir::Hidden),
            (QStringList{"readonly.txt", "writable.txt"}));
}

// In a sticky folder only a file's owner may replace it, and its owner cannot be given
// to a new file anyway: another user's file that the user may write is written in place,
// keeping its owner; the user's own is replaced.
TEST(ExportTextFile, WritesAnotherUsersFileInPlaceInAStickyFolder) {
  // Only root can leave a file of its own for a child that then runs as another user.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to own a file the test user may write";
  TempFolder folder;
  ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 01777), 0);
  // Written by the parent, so root owns it; mode 0666 is what lets the child write to it.
  const QString others = folder.Write("others.txt", "former");
  ASSERT_EQ(::chmod(QFile::encodeName(others).constData(), 0666), 0);
  const QString own = folder.Path("own.txt");
  // No folder is given to InChild here: handing it over would change the ownership that this test
  // is about.
  const std::string result = InChild(
      [&] {
        return Outcome([&] { ExportTextFile(others, "new"); }) + "\n" +
               Outcome([&] { ExportTextFile(own, "new"); });
      },
      true);
  EXPECT_EQ(result, "ok\nok");
  EXPECT_EQ(ReadBytes(others), QByteArray("new"));
  // An unprivileged process cannot give a file to root, so an owner of 0 shows that the former
  // file itself was written and not exchanged.
  EXPECT_EQ(QFileInfo(others).ownerId(), 0u);
  EXPECT_EQ(ReadBytes(own), QByteArray("new"));
  EXPECT_EQ(folder.Names(), (QStringList{"others.txt", "own.txt"}));
}

TEST(ExportTextFile, ShortWriteKeepsTheFormerFile) {
  TempFolder folder;
  const QString former = folder.Write("former.txt", "former content");
  const QString fresh = folder.Path("fresh.txt");
  // One byte per letter in the code page makes 100000 bytes, far over the limit of 4096, so the
  // write fails partway.
  const QString text(100000, u'ж');
  for (const QString& path : {former, fresh}) {
    SCOPED_TRACE(Utf8(path));
    const std::string result =
        InChild([&] { return Outcome([&] { ExportTextFile(path, text); }); }, false, {}, 4096);
    // The message ends here: had a copy of the former text been set aside, its name would follow.
    EXPECT_EQ(result, "Stream write error");
  }
  EXPECT_EQ(ReadBytes(former), QByteArray("former content"));
  // The failed export to "fresh.txt" leaves neither that file nor a temporary one.
  EXPECT_EQ(folder.Names(), QStringList{"former.txt"});
  // Under the limit the same export goes through.
  const std::string small =
      InChild([&] { return Outcome([&] { ExportTextFile(former, "ж"); }); }, false, {}, 4096);
  EXPECT_EQ(small, "ok");
  EXPECT_EQ(ReadBytes(former), QByteArray("\xE6"));
}

}  // namespace
}  // namespace tainor

namespace tainor {
namespace {

// Out of memory is a file message like the others, never the allocator's own text.
TEST(LoadTextFile, ReportsALackOfMemoryAsAFileMessage) {
#if defined(__SANITIZE_ADDRESS__)
  // GCC tells of AddressSanitizer by the macro and Clang by __has_feature. The second question is
  // nested, as a preprocessor without __has_feature could not parse it in the same condition.
  GTEST_SKIP() << "AddressSanitizer's allocator ends the process instead of failing an allocation";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "AddressSanitizer's allocator ends the process instead of failing an allocation";
#endif
#endif
  TempFolder folder;
  const QString path = folder.Path("large.txt");
  ASSERT_TRUE(QFile(path).open(QIODevice::WriteOnly));
  // As 16-bit text the file needs at least 96 MiB, more than the 64 MiB of headroom. Its length
  // has to stay within kMemoCapacity, or the text would be refused as too long before memory runs
  // out.
  ASSERT_TRUE(QFile::resize(path, 48 << 20));  // 48 Mi characters of the code page
  const std::string outcome =
      InChild([&] { return Outcome([&] { LoadTextFile(path); }); }, false, {}, 0, 64 << 20);
  EXPECT_EQ(outcome, OpenError(path, "Cannot allocate memory"));
}

// Read in pieces, a file truncated by another program between them is refused.
TEST(TextFileLoad, RefusesAFileChangedWhileItIsRead) {
  TempFolder folder;
  const QString path = folder.Write("text.txt", QByteArray(300000, 'a'));
  TextFileLoad load(path);
  ASSERT_TRUE(load.Step(100000));
  EXPECT_EQ(load.BytesRead(), 100000);
  // 100000 bytes are read and the file now ends at 150000 instead of 300000. The next step still
  // finds data, and the early end shows only after it.
  ASSERT_TRUE(QFile::resize(path, 150000));
  EXPECT_EQ(Outcome([&] {
              while (load.Step()) {
              }
            }),
            OpenError(path, "The file changed while it was read"));
}

// A name that is not valid in the file system's encoding reaches the window with U+FFFD
// for its bytes: an existing file so named is that file, and a new name that cannot be
// told from others is refused rather than written under other bytes.
TEST(TextFiles, NamesThatAreNotUtf8AreTheFileSystemsBytes) {
  TempFolder folder;
  const QByteArray native = QFile::encodeName(folder.path()) + "/\xFF.txt";
  {
    // Made through POSIX calls, since FF is not valid UTF-8 and a QString cannot carry that byte
    // to QFile.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "former", 6), 6);
    ::close(fd);
  }
  const QString shown = QFile::decodeName(native);
  // Makes sure that the name really lost its byte; otherwise the checks below would pass without
  // testing anything.
  ASSERT_TRUE(shown.contains(QChar::ReplacementCharacter));
  EXPECT_TRUE(FileExists(shown));
  EXPECT_EQ(LoadTextFile(shown), u"former"_s);
  ExportTextFile(shown, u"new"_s);
  const int fd = ::open(native.constData(), O_RDONLY);
  // Zeroed and longer than the three bytes expected, so the text read is terminated for
  // EXPECT_STREQ.
  char bytes[8] = {};
  EXPECT_EQ(::read(fd, bytes, sizeof bytes), 3);
  ::close(fd);
  EXPECT_STREQ(bytes, "new");

  const QString fresh = QFile::decodeName(QFile::encodeName(folder.path()) + "/\xFE-new.txt");
  EXPECT_EQ(Outcome([&] { ExportTextFile(fresh, u"new"_s); }),
            CreateError(fresh, "The name cannot be represented in the file system's encoding"));
  // Neither candidate may exist: not a file named with a real U+FFFD, bytes EF BF BD, nor one with
  // the byte FE.
  EXPECT_NE(
      ::access((QFile::encodeName(folder.path()) + "/\xEF\xBF\xBD-new.txt").constData(), F_OK), 0);
  EXPECT_NE(::access((QFile::encodeName(folder.path()) + "/\xFE-new.txt").constData(), F_OK), 0);
  ::unlink(native.constData());  // Qt cannot name it to remove the folder
}

}  // namespace
}  // namespace tainor
