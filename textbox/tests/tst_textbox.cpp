// The multi-line text box as a user meets it: editing keys, wrapping, the mouse,
// clipboard, undo, the read-only box, the context menu, input methods and the
// accessible text.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QLibraryInfo>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTranslator>
#include <atomic>
#include <cmath>
#include <thread>

#include "guitest.h"
#include "textbox/textbox.h"

namespace {

// A box in a font of equal advances, wide enough for `columns` letters a line.
struct Box {
  explicit Box(int columns = 20, int rows = 5) {
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(10);
    box.setFont(mono);
    box.show();
    const double advance = QFontMetricsF(mono).horizontalAdvance(QLatin1Char('a'));
    const int chrome = box.width() - box.viewport()->width();
    const int lineHeight = qCeil(QFontMetricsF(mono).height());
    // 4 px of room on each side and one for the caret.
    box.resize(chrome + 9 + static_cast<int>(std::ceil(columns * advance)),
               box.height() - box.viewport()->height() + 8 + rows * lineHeight);
    QApplication::setActiveWindow(&box);
    box.setFocus();
  }
  tainor::TextBox box;
};

using guitest::Press;

std::vector<qsizetype> Starts(std::initializer_list<qsizetype> starts) { return starts; }

// The line starts of a layout of the box's text from scratch.
std::vector<qsizetype> FreshLineStarts(const tainor::TextBox& box) {
  tainor::TextDocument document;
  tainor::TextLayout layout(document);
  layout.setFont(box.layout().font());
  layout.setWidth(box.layout().width());
  document.setText(box.text());
  return layout.lineStarts();
}

}  // namespace

class TextBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { QGuiApplication::clipboard()->clear(); }
  void editingKeys_data();
  void editingKeys();
  void wrapping_data();
  void wrapping();
  void surrogatePairsStayWhole();
  void endOfAWrappedLine();
  void editsKeepTheLayout();
  void longTextIsLaidOutInSlices();
  void copyGivesLinesWithLf();
  void pasteMakesLinesWithCrLf();
  void pasteFromAnotherProgram_data();
  void pasteFromAnotherProgram();
  void everyEditIsOneChange();
  void readOnlyRefusesEditsButCopies();
  void pageKeysAndScrollBar();
  void aNewWidthKeepsTheTopLine();
  void mouseSelects();
  void dragPastTheBottomScrolls();
  void dropFromAnotherProgram();
  void singleLineForm();
  void contextMenu();
  void contextMenuSpeaksTheDesktopsLanguage();
  void inputMethodCommits();
  void clickAtTheTopDoesNotScroll();
  void accessibleText();
  void accessibleBoundariesEverywhere_data();
  void accessibleBoundariesEverywhere();
  void accessibleEditing();
  void accessibleWordsAround();
};

void TextBoxTest::editingKeys_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("anchor");
  QTest::addColumn<int>("caret");
  QTest::addColumn<QString>("keys");
  QTest::addColumn<QString>("result");
  QTest::addColumn<int>("resultAnchor");
  QTest::addColumn<int>("resultCaret");
  const QString pair = QString::fromUtf16(u"a\U0001F600b");
  const QString mark = QStringLiteral("xe\u0301y");
  const QString words = QStringLiteral("one two  three");
  const QString lines = QStringLiteral("ab\r\ncd");
  // clang-format off
  QTest::newRow("Right over a surrogate pair") << pair << 1 << 1 << "Right" << pair << 3 << 3;
  QTest::newRow("Left over a surrogate pair") << pair << 3 << 3 << "Left" << pair << 1 << 1;
  QTest::newRow("Delete takes the pair") << pair << 1 << 1 << "Del" << "ab" << 1 << 1;
  QTest::newRow("Backspace takes the pair") << pair << 3 << 3 << "Backspace" << "ab" << 1 << 1;
  QTest::newRow("Left over a letter with its mark") << mark << 3 << 3 << "Left" << mark << 1 << 1;
  QTest::newRow("Backspace takes the mark with its letter") << mark << 3 << 3 << "Backspace"
      << "xy" << 1 << 1;
  QTest::newRow("Delete takes the letter with its mark") << mark << 1 << 1 << "Del" << "xy" << 1 << 1;
  QTest::newRow("Right over CR LF") << lines << 2 << 2 << "Right" << lines << 4 << 4;
  QTest::newRow("Backspace takes CR LF") << lines << 4 << 4 << "Backspace" << "abcd" << 2 << 2;
  QTest::newRow("Delete takes a lone CR") << "a\rb" << 1 << 1 << "Del" << "ab" << 1 << 1;
  QTest::newRow("Shift+Right selects") << "abc" << 0 << 0 << "Shift+Right Shift+Right" << "abc"
      << 0 << 2;
  QTest::newRow("Left drops the selection at its start") << "abc" << 0 << 2 << "Left" << "abc"
      << 0 << 0;
  QTest::newRow("Right drops the selection at its end") << "abc" << 2 << 0 << "Right" << "abc"
      << 2 << 2;
  QTest::newRow("Ctrl+Right to the next words") << words << 0 << 0 << "Ctrl+Right Ctrl+Right"
      << words << 9 << 9;
  QTest::newRow("Ctrl+Left to the word starts") << words << 14 << 14 << "Ctrl+Left Ctrl+Left"
      << words << 4 << 4;
  QTest::newRow("Ctrl+Shift+Left selects a word") << words << 14 << 14 << "Ctrl+Shift+Left"
      << words << 14 << 9;
  QTest::newRow("Home and End of a line") << lines << 5 << 5 << "Home" << lines << 4 << 4;
  QTest::newRow("End of the first line") << lines << 0 << 0 << "End" << lines << 2 << 2;
  QTest::newRow("Shift+End selects to the line end") << lines << 0 << 0 << "Shift+End" << lines
      << 0 << 2;
  QTest::newRow("Ctrl+End and Ctrl+Home") << lines << 1 << 1 << "Ctrl+End" << lines << 6 << 6;
  QTest::newRow("Ctrl+Shift+Home selects to the start") << lines << 5 << 5 << "Ctrl+Shift+Home"
      << lines << 5 << 0;
  QTest::newRow("Down keeps the column") << "abcd\r\nef\r\nghij" << 3 << 3 << "Down" 
      << "abcd\r\nef\r\nghij" << 8 << 8;
  QTest::newRow("Down, Down back to the column") << "abcd\r\nef\r\nghij" << 3 << 3 << "Down Down"
      << "abcd\r\nef\r\nghij" << 13 << 13;
  QTest::newRow("Up on the first line stays") << lines << 1 << 1 << "Up" << lines << 1 << 1;
  QTest::newRow("Shift+Down selects") << lines << 1 << 1 << "Shift+Down" << lines << 1 << 5;
  QTest::newRow("typing replaces the selection") << "abc" << 0 << 2 << "'x'" << "xc" << 1 << 1;
  QTest::newRow("typing a letter with U+00A0") << "ab" << 1 << 1 << "'\u00a0'" << "a\u00a0b"
      << 2 << 2;
  QTest::newRow("Return types CR LF") << "ab" << 1 << 1 << "Return" << "a\r\nb" << 3 << 3;
  QTest::newRow("Enter types CR LF") << "ab" << 2 << 2 << "Enter" << "ab\r\n" << 4 << 4;
  QTest::newRow("Ctrl+Backspace deletes the word before") << "one two" << 7 << 7
      << "Ctrl+Backspace" << "one " << 4 << 4;
  QTest::newRow("Ctrl+Del deletes to the next word") << "one two" << 0 << 0 << "Ctrl+Del"
      << "two" << 0 << 0;
  QTest::newRow("Backspace at the start does nothing") << "ab" << 0 << 0 << "Backspace" << "ab"
      << 0 << 0;
  QTest::newRow("Del at the end does nothing") << "ab" << 2 << 2 << "Del" << "ab" << 2 << 2;
  QTest::newRow("Ctrl+A, Del") << "abc" << 1 << 1 << "Ctrl+A Del" << "" << 0 << 0;
  QTest::newRow("undo brings back the text, the caret after it") << "abc" << 0 << 3
      << "'x' Ctrl+Z" << "abc" << 3 << 3;
  QTest::newRow("typed letters are one undo step") << "" << 0 << 0 << "'abc' Ctrl+Z" << "" << 0 << 0;
  QTest::newRow("typing on where it ended is the same step") << "" << 0 << 0
      << "'ab' Left Right 'c' Ctrl+Z" << "" << 0 << 0;
  QTest::newRow("typing elsewhere is a new step") << "ab" << 2 << 2 << "'x' Home 'y' Ctrl+Z"
      << "abx" << 0 << 0;
  QTest::newRow("Backspaces in a row are one step") << "abcd" << 4 << 4
      << "Backspace Backspace Ctrl+Z" << "abcd" << 4 << 4;
  QTest::newRow("Return is a step of its own") << "" << 0 << 0 << "'ab' Return 'cd' Ctrl+Z Ctrl+Z"
      << "ab" << 2 << 2;
  QTest::newRow("typing over a selection is one step") << "abcd" << 1 << 3 << "'xy' Ctrl+Z"
      << "abcd" << 3 << 3;
  QTest::newRow("redo with Ctrl+Shift+Z") << "" << 0 << 0 << "'abc' Ctrl+Z Ctrl+Shift+Z"
      << "abc" << 3 << 3;
  QTest::newRow("redo with Ctrl+Y") << "ab" << 2 << 2 << "Backspace Ctrl+Z Ctrl+Y" << "a" << 1 << 1;
  QTest::newRow("a new edit drops the redo") << "ab" << 2 << 2 << "Backspace Ctrl+Z 'c' Ctrl+Y"
      << "abc" << 3 << 3;
  QTest::newRow("cut and paste") << "abc" << 0 << 1 << "Ctrl+X End Ctrl+V" << "bca" << 3 << 3;
  QTest::newRow("Shift+Del cuts, Shift+Ins pastes") << "abc" << 0 << 1 << "Shift+Del End Shift+Ins"
      << "bca" << 3 << 3;
  QTest::newRow("Ctrl+Ins copies") << "abc" << 0 << 2 << "Ctrl+Ins End Ctrl+V" << "abcab" << 5 << 5;
  QTest::newRow("control characters type nothing") << "ab" << 1 << 1 << "Ctrl+B Ctrl+Shift+V"
      << "ab" << 1 << 1;
  // clang-format on
}

void TextBoxTest::editingKeys() {
  QFETCH(QString, text);
  QFETCH(int, anchor);
  QFETCH(int, caret);
  QFETCH(QString, keys);
  QFETCH(QString, result);
  QFETCH(int, resultAnchor);
  QFETCH(int, resultCaret);
  Box b;
  b.box.setText(text);
  b.box.setSelection(anchor, caret);
  Press(&b.box, keys);
  QCOMPARE(b.box.text(), result);
  QCOMPARE(b.box.anchorPosition(), resultAnchor);
  QCOMPARE(b.box.cursorPosition(), resultCaret);
}

void TextBoxTest::wrapping_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("columns");
  QTest::addColumn<std::vector<qsizetype>>("starts");
  QTest::newRow("after the blank") << "aaaa bbbb" << 6 << Starts({0, 5});
  QTest::newRow("the whole line fits") << "aaaa bbbb" << 9 << Starts({0});
  QTest::newRow("a word longer than the line") << "aaaaaaaaaa" << 4 << Starts({0, 4, 8});
  QTest::newRow("long word after a short one") << "ab cdefghij" << 4 << Starts({0, 3, 7});
  QTest::newRow("blanks hang at the line end") << "aaaa      bb" << 6 << Starts({0, 10});
  QTest::newRow("several blanks, break after the last") << "aa  bb  cc" << 7 << Starts({0, 8});
  QTest::newRow("no break at U+00A0") << "aaa\u00a0bbb ccc" << 5 << Starts({0, 5, 8});
  QTest::newRow("no break after a hyphen") << "aa-bbbb" << 4 << Starts({0, 4});
  QTest::newRow("CR LF") << "ab\r\ncd" << 10 << Starts({0, 4});
  QTest::newRow("lone CR") << "ab\rcd" << 10 << Starts({0, 3});
  QTest::newRow("lone LF") << "ab\ncd" << 10 << Starts({0, 3});
  QTest::newRow("LF CR is two breaks") << "ab\n\rcd" << 10 << Starts({0, 3, 4});
  QTest::newRow("U+2029") << "ab\u2029cd" << 10 << Starts({0, 3});
  QTest::newRow("an empty last line") << "ab\r\n" << 10 << Starts({0, 4});
  QTest::newRow("empty lines") << "\r\n\r\n" << 10 << Starts({0, 2, 4});
  QTest::newRow("empty text") << "" << 10 << Starts({0});
  QTest::newRow("a line break right at the width") << "abcd\r\nef" << 4 << Starts({0, 6});
  QTest::newRow("combining marks take no room")
      << "e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301" << 4 << Starts({0, 8});
  QTest::newRow("a mark stays with its letter at a break")
      << "aaa e\u0301e\u0301" << 4 << Starts({0, 4});
}

void TextBoxTest::wrapping() {
  QFETCH(QString, text);
  QFETCH(int, columns);
  QFETCH(std::vector<qsizetype>, starts);
  Box b(columns);
  b.box.setText(text);
  QCOMPARE(b.box.layout().lineStarts(), starts);
}

void TextBoxTest::surrogatePairsStayWhole() {
  Box b(5);
  QString text;
  for (int i = 0; i < 40; ++i) text += QString::fromUtf16(u"\U0001D400");
  b.box.setText(text);
  const std::vector<qsizetype> starts = b.box.layout().lineStarts();
  QVERIFY(starts.size() > 1);
  for (const qsizetype start : starts) QCOMPARE(start % 2, 0);
  b.box.setCursorPosition(1);  // inside a pair: the caret goes behind it
  QCOMPARE(b.box.cursorPosition(), 2);
}

// End on a soft-wrapped line stops before the blank the line breaks after, so what is
// typed there stays on the line; after a word cut at the width the end of a line and the
// start of the next are one offset, and End shows the caret on the line it was on.
void TextBoxTest::endOfAWrappedLine() {
  Box b(6);
  b.box.setText(QStringLiteral("aaaa bbbb cc"));
  Press(&b.box, "End");
  QCOMPARE(b.box.cursorPosition(), 4);
  QCOMPARE(b.box.lineOfCursor(), 0);
  Press(&b.box, "Home");
  QCOMPARE(b.box.cursorPosition(), 0);
  Press(&b.box, "Down End");
  QCOMPARE(b.box.cursorPosition(), 9);
  QCOMPARE(b.box.lineOfCursor(), 1);
  Press(&b.box, "Right Right");
  QCOMPARE(b.box.lineOfCursor(), 2);
  b.box.setText(QStringLiteral("aaaaaaaaaaaa"));
  Press(&b.box, "End");
  QCOMPARE(b.box.cursorPosition(), 6);
  QCOMPARE(b.box.lineOfCursor(), 0);
  Press(&b.box, "Right");
  QCOMPARE(b.box.lineOfCursor(), 1);
}

// Edits update the line starts from the edited line on; they must match a layout of the
// whole text from scratch.
void TextBoxTest::editsKeepTheLayout() {
  Box b(8);
  b.box.setText(QStringLiteral("one two three four five six seven eight nine ten\r\nab"));
  const QStringList steps = {"Ctrl+Home 'x'",
                             "Ctrl+Home Del Del Del Del",
                             "End Backspace",
                             "Ctrl+End Return 'zz zz zz'",
                             "Ctrl+Home Shift+Down Shift+Down Del",
                             "Ctrl+Z",
                             "Ctrl+Y",
                             "Ctrl+A 'aaaaaaaaaaaaaaaaaaaaa'",
                             "Ctrl+Home 'b'",
                             "Ctrl+Home ' '"};
  for (const QString& step : steps) {
    Press(&b.box, step);
    QCOMPARE(b.box.layout().lineStarts(), FreshLineStarts(b.box));
  }
  b.box.resize(b.box.width() + 30, b.box.height());  // a new width lays out again
  QCOMPARE(b.box.layout().lineStarts(), FreshLineStarts(b.box));
}

// A long text shows its first lines at once; the rest is laid out in idle time, the scroll
// bar settling as it goes, and an edit meanwhile leaves the layout right.
void TextBoxTest::longTextIsLaidOutInSlices() {
  Box b(30);
  QString text;
  while (text.size() < 4 * 1024 * 1024) text += QStringLiteral("the quick brown fox jumps ");
  b.box.setText(text);
  QVERIFY(!b.box.layout().isComplete());
  QVERIFY(b.box.layout().knownLineCount() < 100);
  QScrollBar* bar = b.box.verticalScrollBar();
  QVERIFY(bar->maximum() > 100000);  // a guess from the lines known
  Press(&b.box, "Ctrl+Home 'x'");
  QTRY_VERIFY_WITH_TIMEOUT(b.box.layout().isComplete(), 20000);
  QCOMPARE(b.box.layout().lineStarts(), FreshLineStarts(b.box));
  QCOMPARE(bar->maximum(), b.box.lineCount() - 5);
}

// Other programs get the lines with LF, as the desktop's programs write them; nothing else
// changes.
void TextBoxTest::copyGivesLinesWithLf() {
  Box b(6);
  const QString text =
      QStringLiteral("a long line that wraps\r\nlone\rCR and\nLF\u2029 \u00a0end\r\n");
  b.box.setText(text);
  Press(&b.box, "Ctrl+A Ctrl+C");
  QCOMPARE(QGuiApplication::clipboard()->text(),
           QStringLiteral("a long line that wraps\nlone\nCR and\nLF\u2029 \u00a0end\n"));
  b.box.setSelection(2, 11);  // across a wrap: no line break is added
  Press(&b.box, "Ctrl+C");
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("long line"));
}

// Lines from other programs come with LF; they become lines as Return makes them.
void TextBoxTest::pasteMakesLinesWithCrLf() {
  Box b;
  QGuiApplication::clipboard()->setText(QStringLiteral("a\nb\rc\r\nd"));
  Press(&b.box, "Ctrl+V");
  QCOMPARE(b.box.text(), QStringLiteral("a\r\nb\r\nc\r\nd"));
}

void TextBoxTest::pasteFromAnotherProgram_data() {
  QTest::addColumn<bool>("primary");
  QTest::newRow("the clipboard, Ctrl+V") << false;
  QTest::newRow("PRIMARY, the middle button") << true;
}

// A copy of another program (xclip), long enough to come in pieces (INCR), pasted whole
// while the window's events go on (the paste's wait runs the read on a thread of its own,
// as the window's long steps do), as one undo step that typed text after it joins. Needs X11
// (run_on_x11.sh gives the test a display); skipped elsewhere.
void TextBoxTest::pasteFromAnotherProgram() {
  QFETCH(bool, primary);
  if (QGuiApplication::platformName() != u"xcb") QSKIP("needs X11");
  if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) QSKIP("needs xclip");
  QString copied;
  while (copied.size() < 3 * 1024 * 1024) copied += QString::fromUtf16(u"Съешь ещё 😀 булок\n");
  copied += u"end";
  QProcess xclip;
  xclip.start(QStringLiteral("xclip"),
              {QStringLiteral("-selection"),
               primary ? QStringLiteral("primary") : QStringLiteral("clipboard"),
               QStringLiteral("-i"), QStringLiteral("-quiet")});
  QVERIFY(xclip.waitForStarted());
  xclip.write(copied.toUtf8());
  xclip.closeWriteChannel();
  // Until xclip owns it (a former owner's news may come first).
  QClipboard* clipboard = QGuiApplication::clipboard();
  const QClipboard::Mode mode = primary ? QClipboard::Selection : QClipboard::Clipboard;
  QTRY_VERIFY_WITH_TIMEOUT(!(primary ? clipboard->ownsSelection() : clipboard->ownsClipboard()) &&
                               clipboard->mimeData(mode) && clipboard->mimeData(mode)->hasText(),
                           10000);

  Box b;
  b.box.setText(QStringLiteral("old"));
  int waits = 0;
  b.box.setPasteWait([&](const std::function<void()>& work) {
    ++waits;
    std::atomic<bool> done = false;
    std::thread reader([&] {
      work();
      done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    reader.join();
  });
  const QString pasted = tainor::TextDocument::WithCrLf(copied);
  if (primary) {
    // At the end of "old": the click's place.
    QTest::mouseClick(b.box.viewport(), Qt::MiddleButton, {},
                      QPoint(b.box.viewport()->width() - 5, 8));
    QCOMPARE(b.box.text().size(), pasted.size() + 3);
    QVERIFY(b.box.text() == QStringLiteral("old") + pasted);
  } else {
    Press(&b.box, "Ctrl+A Ctrl+V");
    QCOMPARE(b.box.text().size(), pasted.size());
    QVERIFY(b.box.text() == pasted);
  }
  QCOMPARE(waits, 1);
  Press(&b.box, "'x' Ctrl+Z");
  QCOMPARE(b.box.text(), QStringLiteral("old"));
  Press(&b.box, "Ctrl+Y");
  QVERIFY(b.box.text().endsWith(u"endx"));
  xclip.kill();
  xclip.waitForFinished();
}

void TextBoxTest::everyEditIsOneChange() {
  Box b;
  QStringList seen;
  connect(&b.box, &tainor::TextBox::textChanged, &b.box, [&] { seen << b.box.text(); });
  QGuiApplication::clipboard()->setText(QStringLiteral("pq"));
  Press(&b.box, "'ab' Ctrl+V Ctrl+Shift+Left Ctrl+X Ctrl+Z Ctrl+Y Backspace Return");
  QCOMPARE(seen, (QStringList{"a", "ab", "abpq", "", "abpq", "", "\r\n"}));
  seen.clear();
  Press(&b.box, "Ctrl+A Ctrl+C Ctrl+V Left Right Ctrl+Home Ctrl+A");  // the same text, moves
  QCOMPARE(seen, QStringList{});
}

void TextBoxTest::readOnlyRefusesEditsButCopies() {
  Box b;
  b.box.setReadOnly(true);
  b.box.setText(QStringLiteral("fixed\r\ntext"));
  QSignalSpy changes(&b.box, &tainor::TextBox::textChanged);
  QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
  Press(&b.box, "'x' Backspace Del Return Ctrl+V Shift+Ins Ctrl+A Ctrl+X Del Ctrl+Z");
  QCOMPARE(b.box.text(), QStringLiteral("fixed\r\ntext"));
  QCOMPARE(changes.count(), 0);
  Press(&b.box, "Ctrl+Home Shift+End Ctrl+C");
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("fixed"));
  QCOMPARE(b.box.inputMethodQuery(Qt::ImEnabled).toBool(), false);
}

void TextBoxTest::pageKeysAndScrollBar() {
  Box b(10, 4);
  QStringList lines;
  for (int i = 0; i < 40; ++i) lines << QStringLiteral("line %1").arg(i, 2, 10, QLatin1Char('0'));
  b.box.setText(lines.join(QStringLiteral("\r\n")));
  QScrollBar* bar = b.box.verticalScrollBar();
  QCOMPARE(bar->maximum(), 36);
  QCOMPARE(bar->pageStep(), 4);
  Press(&b.box, "PgDown");
  QCOMPARE(b.box.lineOfCursor(), 4);
  QCOMPARE(b.box.firstVisibleLine(), 4);
  Press(&b.box, "Shift+PgDown");
  QCOMPARE(b.box.lineOfCursor(), 8);
  QCOMPARE(b.box.anchorPosition(), b.box.lineStart(4));
  Press(&b.box, "Ctrl+End");
  QCOMPARE(b.box.firstVisibleLine(), 36);
  QCOMPARE(bar->value(), 36);
  Press(&b.box, "PgUp");
  QCOMPARE(b.box.lineOfCursor(), 35);
  QCOMPARE(b.box.firstVisibleLine(), 32);
  bar->setValue(10);  // the scroll bar moves the view, not the caret
  QCOMPARE(b.box.firstVisibleLine(), 10);
  QCOMPARE(b.box.lineOfCursor(), 35);
}

// Narrower or wider, the box still shows at its top the text it showed there (scrolled to
// the end, or midway), and the scroll bar says so.
void TextBoxTest::aNewWidthKeepsTheTopLine() {
  Box b(20, 4);
  b.box.setText(QStringLiteral("alpha beta gamma delta ").repeated(200));
  for (const char* scroll : {"Ctrl+End", "Ctrl+Home PgDown PgDown PgDown PgDown"}) {
    Press(&b.box, scroll);
    for (const int change : {-60, +90, -30}) {
      const qsizetype top = b.box.lineStart(b.box.firstVisibleLine());
      b.box.resize(b.box.width() + change, b.box.height());
      const qsizetype line = b.box.firstVisibleLine();
      QVERIFY2(b.box.lineStart(line) <= top && top < b.box.lineStart(line + 1),
               qPrintable(QStringLiteral("%1, %2 px: the top at %3, was %4")
                              .arg(scroll)
                              .arg(change)
                              .arg(b.box.lineStart(line))
                              .arg(top)));
      QCOMPARE(b.box.verticalScrollBar()->value(), line);
    }
  }
}

void TextBoxTest::mouseSelects() {
  Box b(20);
  b.box.setText(QStringLiteral("alpha beta gamma\r\nsecond line"));
  QWidget* view = b.box.viewport();
  const double advance = QFontMetricsF(b.box.font()).horizontalAdvance(QLatin1Char('a'));
  const int row = qCeil(QFontMetricsF(b.box.font()).height());
  const auto at = [&](double column, int line) {
    return QPoint(4 + qRound(column * advance), 4 + line * row + row / 2);
  };
  QTest::mouseClick(view, Qt::LeftButton, {}, at(7.2, 0));
  QCOMPARE(b.box.cursorPosition(), 7);
  QCOMPARE(b.box.hasSelectedText(), false);
  QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, at(3.1, 1));
  QCOMPARE(b.box.selectedText(), QStringLiteral("eta gamma\r\nsec"));
  QTest::mouseDClick(view, Qt::LeftButton, {}, at(8, 0));
  QCOMPARE(b.box.selectedText(), QStringLiteral("beta"));
  QTest::mouseClick(view, Qt::LeftButton, {}, at(30, 1));  // right of the line's end
  QCOMPARE(b.box.cursorPosition(), b.box.text().size());
  QTest::mousePress(view, Qt::LeftButton, {}, at(1, 0));
  QTest::mouseMove(view, at(5, 1));
  QTest::mouseRelease(view, Qt::LeftButton, {}, at(5, 1));
  QCOMPARE(b.box.selectedText(), QStringLiteral("lpha beta gamma\r\nsecon"));
}

void TextBoxTest::dragPastTheBottomScrolls() {
  Box b(10, 3);
  QStringList lines;
  for (int i = 0; i < 30; ++i) lines << QStringLiteral("line %1").arg(i);
  b.box.setText(lines.join(QStringLiteral("\r\n")));
  QWidget* view = b.box.viewport();
  QTest::mousePress(view, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseMove(view, QPoint(5, view->height() + 20));
  QTRY_VERIFY(b.box.firstVisibleLine() >= 5);
  QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(5, view->height() + 20));
  const qsizetype top = b.box.firstVisibleLine();
  QVERIFY(b.box.lineOfCursor() >= top + 2);
  QCOMPARE(b.box.anchorPosition(), 0);
  QTest::qWait(150);
  QCOMPARE(b.box.firstVisibleLine(), top);  // released: the scrolling stops
}

// The single-line form (the key box): the text kept exactly, shown as one line scrolled
// sideways to the caret, Home and End to the text's ends, Return and Up and Down left to
// the window, and a megabyte pasted whole.
void TextBoxTest::singleLineForm() {
  tainor::TextBox box;
  box.setSingleLine(true);
  box.resize(151, 21);
  box.show();
  QApplication::setActiveWindow(&box);
  box.setFocus();
  box.setText(QStringLiteral("12\r\n34 56"));
  QCOMPARE(box.text(), QStringLiteral("12\r\n34 56"));
  QCOMPARE(box.lineCount(), 1);
  QVERIFY(!box.verticalScrollBar()->isVisible());
  Press(&box, "End");
  QCOMPARE(box.cursorPosition(), 9);
  Press(&box, "Home Shift+End");
  QCOMPARE(box.selectedText(), box.text());
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Up, Qt::Key_Down, Qt::Key_PageDown}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&box, &press);
    QVERIFY(!press.isAccepted());
  }
  QCOMPARE(box.text(), QStringLiteral("12\r\n34 56"));
  QString key;
  while (key.size() < 1024 * 1024) key += QStringLiteral("0123456789");
  QGuiApplication::clipboard()->setText(key);
  Press(&box, "Ctrl+A Ctrl+V");
  QCOMPARE(box.text(), key);
  QCOMPARE(box.cursorPosition(), key.size());
  const QRect last = box.characterRectangle(key.size() - 1);
  QVERIFY(box.viewport()->rect().contains(last));  // scrolled to the caret
  QVERIFY(box.characterRectangle(0).isEmpty());    // the start out of view
  Press(&box, "Home");
  QVERIFY(box.viewport()->rect().contains(box.characterRectangle(0)));
  QCOMPARE(box.positionAtPoint(box.characterRectangle(3).center()), 3);
}

// Text dropped from another program goes in where it is dropped, its lines with CR LF, as
// one change and one undo step; the read-only box takes none.
void TextBoxTest::dropFromAnotherProgram() {
  Box b(20);
  b.box.setText(QStringLiteral("alpha beta"));
  QSignalSpy changes(&b.box, &tainor::TextBox::textChanged);
  const double advance = QFontMetricsF(b.box.font()).horizontalAdvance(QLatin1Char('a'));
  const QPoint at(4 + qRound(6 * advance), 8);
  QMimeData data;
  data.setText(QStringLiteral("x\ny "));
  const auto drop = [&] {
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(b.box.viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(b.box.viewport(), &move);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(b.box.viewport(), &dropped);
    return dropped.isAccepted();
  };
  QVERIFY(drop());
  QCOMPARE(b.box.text(), QStringLiteral("alpha x\r\ny beta"));
  QCOMPARE(changes.count(), 1);
  Press(&b.box, "Ctrl+Z");
  QCOMPARE(b.box.text(), QStringLiteral("alpha beta"));
  b.box.setReadOnly(true);
  QVERIFY(!drop());
  QCOMPARE(b.box.text(), QStringLiteral("alpha beta"));
}

void TextBoxTest::contextMenu() {
  Box b;
  b.box.setText(QStringLiteral("abc def"));
  b.box.setSelection(0, 3);
  std::unique_ptr<QMenu> menu(b.box.createStandardContextMenu());
  QStringList names;
  QStringList enabled;
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    names << action->objectName();
    if (action->isEnabled()) enabled << action->objectName();
  }
  QCOMPARE(names, (QStringList{"edit-undo", "edit-redo", "edit-cut", "edit-copy", "edit-paste",
                               "edit-delete", "select-all"}));
  QCOMPARE(enabled, (QStringList{"edit-cut", "edit-copy", "edit-delete", "select-all"}));
  const auto trigger = [&](const char* name) {
    std::unique_ptr<QMenu> fresh(b.box.createStandardContextMenu());
    fresh->findChild<QAction*>(QString::fromLatin1(name))->trigger();
  };
  trigger("edit-cut");
  QCOMPARE(b.box.text(), QStringLiteral(" def"));
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("abc"));
  trigger("edit-paste");
  QCOMPARE(b.box.text(), QStringLiteral("abc def"));
  trigger("edit-undo");
  QCOMPARE(b.box.text(), QStringLiteral(" def"));
  trigger("edit-redo");
  trigger("select-all");
  QCOMPARE(b.box.selectedText(), QStringLiteral("abc def"));
  trigger("edit-delete");
  QCOMPARE(b.box.text(), QString());

  b.box.setText(QStringLiteral("fixed"));
  b.box.setReadOnly(true);
  b.box.selectAll();
  std::unique_ptr<QMenu> readOnly(b.box.createStandardContextMenu());
  names.clear();
  for (QAction* action : readOnly->actions()) {
    if (!action->isSeparator()) names << action->objectName();
  }
  QCOMPARE(names, (QStringList{"edit-copy", "select-all"}));

  // The right button opens it at the pointer.
  QTest::mouseClick(b.box.viewport(), Qt::RightButton);
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10),
                          b.box.viewport()->mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(b.box.viewport(), &event);
  QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
  QApplication::activePopupWidget()->close();
}

void TextBoxTest::contextMenuSpeaksTheDesktopsLanguage() {
  QTranslator russian;
  QVERIFY(russian.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
  QCoreApplication::installTranslator(&russian);
  Box b;
  std::unique_ptr<QMenu> menu(b.box.createStandardContextMenu());
  QCoreApplication::removeTranslator(&russian);
  const QString copy = menu->findChild<QAction*>(QStringLiteral("edit-copy"))->text();
  const QString all = menu->findChild<QAction*>(QStringLiteral("select-all"))->text();
  QVERIFY2(copy.startsWith(QStringLiteral("&Копировать")), qPrintable(copy));
  QVERIFY2(all.startsWith(QStringLiteral("Выделить всё")), qPrintable(all));
}

void TextBoxTest::inputMethodCommits() {
  Box b;
  QSignalSpy changes(&b.box, &tainor::TextBox::textChanged);
  QInputMethodEvent compose(QStringLiteral("e"), {});
  QApplication::sendEvent(&b.box, &compose);
  QCOMPARE(b.box.text(), QString());  // being composed, not yet text
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("é"));
  QApplication::sendEvent(&b.box, &commit);
  QCOMPARE(b.box.text(), QStringLiteral("é"));
  QCOMPARE(b.box.cursorPosition(), 1);
  QCOMPARE(changes.count(), 1);
  QCOMPARE(b.box.inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("é"));
  QCOMPARE(b.box.inputMethodQuery(Qt::ImCursorPosition).toInt(), 1);
  // A click while composing takes the composition as typed, then moves the caret.
  QInputMethodEvent composing(QStringLiteral("ü"), {});
  QApplication::sendEvent(&b.box, &composing);
  QTest::mouseClick(b.box.viewport(), Qt::LeftButton, {}, QPoint(5, 8));
  QCOMPARE(b.box.text(), QStringLiteral("éü"));
  QCOMPARE(b.box.cursorPosition(), 0);
  QCOMPARE(changes.count(), 2);
}

// A click in the margin above the first visible line of a scrolled box is on that line:
// the view stays where it is.
void TextBoxTest::clickAtTheTopDoesNotScroll() {
  Box b(10, 3);
  QStringList lines;
  for (int i = 0; i < 30; ++i) lines << QStringLiteral("line %1").arg(i);
  b.box.setText(lines.join(QStringLiteral("\r\n")));
  b.box.verticalScrollBar()->setValue(10);
  QTest::mouseClick(b.box.viewport(), Qt::LeftButton, {}, QPoint(6, 1));
  QCOMPARE(b.box.firstVisibleLine(), 10);
  QCOMPARE(b.box.lineOfCursor(), 10);
}

void TextBoxTest::accessibleText() {
  Box b;
  b.box.setText(QStringLiteral("ab\r\ncd"));
  b.box.setSelection(1, 4);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&b.box);
  QVERIFY(accessible);
  QAccessibleTextInterface* text = accessible->textInterface();
  QVERIFY(text);
  QCOMPARE(text->characterCount(), 6);
  QCOMPARE(text->text(1, 5), QStringLiteral("b\r\nc"));
  QCOMPARE(text->cursorPosition(), 4);
  int start = 0;
  int end = 0;
  text->selection(0, &start, &end);
  QCOMPARE(start, 1);
  QCOMPARE(end, 4);
  // Places on the screen and back, for magnifiers and pointer reading.
  const QRect c = text->characterRect(4);
  QVERIFY(!c.isEmpty());
  QCOMPARE(text->offsetAtPoint(QPoint(c.left() + 1, c.center().y())), 4);
  QVERIFY(text->characterRect(5).left() > c.left());
  QVERIFY(accessible->state().multiLine);
  QVERIFY(accessible->state().editable);
}

void TextBoxTest::accessibleBoundariesEverywhere_data() {
  QTest::addColumn<int>("type");
  QTest::newRow("characters") << int(QAccessible::CharBoundary);
  QTest::newRow("words") << int(QAccessible::WordBoundary);
  QTest::newRow("sentences") << int(QAccessible::SentenceBoundary);
  QTest::newRow("paragraphs") << int(QAccessible::ParagraphBoundary);
  QTest::newRow("lines") << int(QAccessible::LineBoundary);
  QTest::newRow("no boundary") << int(QAccessible::NoBoundary);
}

// Every offset, the end included, gives the piece at, before and after it; walking on
// piece by piece from the start reaches the end and reads every character once (words
// without the blanks and breaks between them, which belong to no word); one run of
// attributes covers the whole text.
void TextBoxTest::accessibleBoundariesEverywhere() {
  QFETCH(int, type);
  const auto boundary = static_cast<QAccessible::TextBoundaryType>(type);
  Box b(8);
  const QString text = QStringLiteral("abc def. Ghi, jkl\r\n\r\nmno pqr stu vwx yz");
  b.box.setText(text);
  QAccessibleTextInterface* a = QAccessible::queryAccessibleInterface(&b.box)->textInterface();
  const int n = static_cast<int>(text.size());
  for (int offset = 0; offset <= n; ++offset) {
    int start = -1;
    int end = -1;
    const QString at = a->textAtOffset(offset, boundary, &start, &end);
    QVERIFY(0 <= start && start <= end && end <= n);
    QCOMPARE(at, text.mid(start, end - start));
    // A word ends where the blanks after it start, and is the word told there too (and
    // inside CR LF, the one told before it).
    const bool words = boundary == QAccessible::WordBoundary;
    const int from = words ? int(b.box.document().snapBack(offset)) : offset;
    QVERIFY2(offset == n || (start <= from && (from < end || (words && from == end))) ||
                 boundary == QAccessible::NoBoundary,
             qPrintable(QStringLiteral("%1: %2..%3").arg(offset).arg(start).arg(end)));
    const QString before = a->textBeforeOffset(offset, boundary, &start, &end);
    QCOMPARE(before, text.mid(start, end - start));
    QVERIFY(end <= std::max(offset, 0));
    const QString after = a->textAfterOffset(offset, boundary, &start, &end);
    QCOMPARE(after, text.mid(start, end - start));
    QVERIFY(start >= std::min(offset, n));
    a->attributes(offset, &start, &end);
    QCOMPARE(start, 0);
    QCOMPARE(end, n);
  }
  QString read;
  int start = 0;
  int end = 0;
  read = a->textAtOffset(0, boundary, &start, &end);
  for (int steps = 0; end < n && steps <= n; ++steps)
    read += a->textAfterOffset(start, boundary, &start, &end);
  QString whole = text;
  if (boundary == QAccessible::WordBoundary)
    whole.remove(QRegularExpression(QStringLiteral("\\s")));
  QCOMPARE(read, whole);
}

// The words told at, before and after an offset: the word under the cursor as Qt's boxes
// tell it, and the words next to it past blanks and line ends (Ctrl+Right at a line's end
// is told the next line's first word).
void TextBoxTest::accessibleWordsAround() {
  Box b;
  b.box.setText(QStringLiteral("hello world\r\n\r\n  next, line"));
  QAccessibleTextInterface* a = QAccessible::queryAccessibleInterface(&b.box)->textInterface();
  const struct {
    int offset;
    const char* at;
    const char* before;
    const char* after;
  } rows[] = {
      {0, "hello", "", "world"}, {5, "hello", "", "world"}, {11, "world", "hello", "next"},
      {13, "", "world", "next"}, {15, "", "world", "next"}, {17, "next", "world", ","},
      {21, ",", "next", "line"}, {27, "line", ",", ""},
  };
  for (const auto& row : rows) {
    int start = 0;
    int end = 0;
    const QString told =
        a->textAtOffset(row.offset, QAccessible::WordBoundary, &start, &end) + QLatin1Char('|') +
        a->textBeforeOffset(row.offset, QAccessible::WordBoundary, &start, &end) +
        QLatin1Char('|') + a->textAfterOffset(row.offset, QAccessible::WordBoundary, &start, &end);
    QCOMPARE(told, QStringLiteral("%1|%2|%3").arg(row.at, row.before, row.after));
  }
}

// A screen reader edits through the editable text, each edit one change and one undo step.
// (What it hears of changes, caret moves and selections is checked through AT-SPI by the
// desktop test: events are sent only where a screen reader listens.)
void TextBoxTest::accessibleEditing() {
  Box b;
  b.box.setText(QStringLiteral("a"));
  QSignalSpy changes(&b.box, &tainor::TextBox::textChanged);
  QAccessibleEditableTextInterface* edit =
      QAccessible::queryAccessibleInterface(&b.box)->editableTextInterface();
  QVERIFY(edit);
  edit->insertText(0, QStringLiteral("x"));
  edit->replaceText(0, 1, QStringLiteral("yz"));
  edit->deleteText(1, 2);
  QCOMPARE(b.box.text(), QStringLiteral("ya"));
  QCOMPARE(changes.count(), 3);
  Press(&b.box, "Ctrl+Z");
  QCOMPARE(b.box.text(), QStringLiteral("yza"));
  b.box.setReadOnly(true);
  edit->insertText(0, QStringLiteral("x"));
  QCOMPARE(b.box.text(), QStringLiteral("yza"));
}

static guitest::Offscreen offscreen;
QTEST_MAIN(TextBoxTest)
#include "tst_textbox.moc"
