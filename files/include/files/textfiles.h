// Text files of the main window: loading a whole file into the input box's text and
// exporting the output box's text, over the text-file layer shared with the companion
// (textio/): its reader, its encodings and its safe writer. Both steps can be done in
// pieces (TextFileLoad, TextFileExport) and call nothing of the windows, so that a caller
// may run them off the window's thread or between its events.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>

namespace tainor {

// The longest text, in 16-bit characters, that the input box takes from a file: enough
// for every file the program writes, the square's output of a 16 Mi-character text (three
// characters for each) included. The limit protects memory, not the box (its cost per
// step does not grow with the text).
inline constexpr qsizetype kMemoCapacity = 64 * 1024 * 1024;

// Loading in pieces. The constructor opens the file under a shared lock and refuses one
// too long for the box from its size alone; each Step reads and decodes one piece. Throws
// "Cannot open file "<path>". <reason>" (the file's reason, "The file is not valid UTF-8
// text", "The file changed while it was read", the system's text for a lack of memory) or
// "Text exceeds memo capacity".
class TextFileLoad {
 public:
  explicit TextFileLoad(const QString& path);
  ~TextFileLoad();
  TextFileLoad(const TextFileLoad&) = delete;
  TextFileLoad& operator=(const TextFileLoad&) = delete;

  // Reads up to `bytes` more; false once the whole file is read and checked.
  bool Step(qint64 bytes = qint64{1} << 20);
  qint64 BytesRead() const;
  qint64 FileSize() const;  // at the opening
  // The text with CR LF line breaks, once Step has returned false.
  QString TakeText();
  // What became of an interrupted export of this file, finished before it was opened
  // (RecoverInterruptedExports' texts).
  QStringList Recovered() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Exporting in pieces: the constructor checks the target, chooses the encoding for the
// whole text to be written and opens the new file; Write encodes a piece of that text (a
// surrogate pair may be split across two), Commit puts the file in place. The text is
// written in the legacy code page without a mark where the code page has every one of its
// characters, else in UTF-8 with a mark (which both programs read back), so that no
// character is lost. Destruction without Commit leaves the former file as it was. Throws
// "Cannot create file "<path>". <reason>" or "Stream write error" (with where the former
// text is kept, where a failed write in place had to leave it elsewhere).
class TextFileExport {
 public:
  TextFileExport(const QString& path, QStringView text);
  ~TextFileExport();
  TextFileExport(const TextFileExport&) = delete;
  TextFileExport& operator=(const TextFileExport&) = delete;

  void Write(QStringView piece);
  void Commit();
  // What became of an interrupted export of this file, finished before this one began.
  QStringList Recovered() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// From now on SIGINT, SIGTERM and SIGHUP end the program without leaving the new file of
// an unfinished export behind, nor the copies an export in place keeps before it touches
// the file (a copy of a file already touched stays: it may be all that is left of it).
void RemoveUnfinishedExportsOnSignals();

// Finishes every export in place that a kill or a crash interrupted (from the journals in
// the user's cache folder) and says what became of each, one text a file: "Запись в файл
// "<path>" была прервана; она завершена: в файле новый текст.", "…; она отменена: в файле
// прежний текст.", "Запись в файл "<path>" была прервана, а файл с тех пор изменён; он
// оставлен как есть." or "Запись в файл "<path>" была прервана и пока не может быть
// завершена (<reason>). Прежний текст хранится в "<copy>", новый — в "<copy>".".
QStringList RecoverInterruptedExports();

// For tests: called before each step an export in place takes once the former text is
// copied, so that a test can end its process there (the text-file layer's hook).
void SetBeforeExportInPlaceStep(void (*hook)());

// The whole file as text with CR LF line breaks (TextFileLoad to the end).
QString LoadTextFile(const QString& path);

// Writes the text in the legacy code page without a mark (or, where the code page lacks
// one of its characters, in UTF-8 with a mark), without an added line break; an empty text
// gives an empty file (TextFileExport in one piece).
void ExportTextFile(const QString& path, const QString& text);

// The export name: ".txt" is appended unless it occurs anywhere in the path (folder
// names included, case-sensitive).
QString WithTxtExtension(const QString& path);

}  // namespace tainor
