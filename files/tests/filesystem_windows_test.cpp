// The window's names on Windows: every Unicode name is found, exported and loaded through
// the text-file layer's wide calls; a name UTF-8 cannot hold is refused, not changed.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "files/filesystem.h"
#include "files/textfiles.h"

namespace tainor {
namespace {

TEST(WindowsNames, EveryUnicodeNameIsFoundExportedAndLoaded) {
  const QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString text = QStringLiteral("Съешь же ещё этих булок\r\nвторая строка");
  for (const QString& name :
       {QStringLiteral("текст.txt"), QStringLiteral("😀 эмодзи 👨‍👩‍👧.txt"),
        QStringLiteral("中文 ü ß.txt")}) {
    const QString path = folder.filePath(name);
    EXPECT_FALSE(FileExists(path)) << name.toStdString();
    ExportTextFile(path, text);
    EXPECT_TRUE(FileExists(path)) << name.toStdString();
    EXPECT_EQ(LoadTextFile(path), text) << name.toStdString();
    EXPECT_EQ(NativeName(path), std::optional(path.toUtf8()));
  }
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 3)
      << "nothing beside the files";
  EXPECT_FALSE(FileExists(folder.path())) << "a folder is not a file";
  EXPECT_FALSE(NativeName(folder.filePath(QString(QChar(0xD800)) + QStringLiteral(".txt"))));
  EXPECT_FALSE(NativeName(folder.filePath(QStringLiteral("a") + QChar(0) + QStringLiteral("b"))));
}

}  // namespace
}  // namespace tainor
