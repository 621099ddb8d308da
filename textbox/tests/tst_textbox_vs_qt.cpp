// The text box beside QPlainTextEdit: the same text, the same keys, clicks and clipboard,
// and both must end alike, where the window's own rules do not decide otherwise (Return
// types CR LF, pasted lone breaks become CR LF, Backspace takes a whole character where
// Qt takes its last code point). Line breaks are given as LF, which both keep as one
// unit, so offsets match one for one.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <cmath>
#include <memory>

#include "guitest.h"
#include "textbox/textbox.h"

namespace {

// Puts the same text and input through two text boxes behind one small interface and compares what
// each ends with. Each test function builds one of either kind, runs the steps on the first and
// then on the second, and compares only after both are done. The results are turned into strings
// or string lists first, so a mismatch prints readable text and offsets. The boxes share the
// application's clipboard, and they get the same font and size so that pixel positions mean the
// same in both.
QFont Mono() {
  QFont mono(QStringLiteral("DejaVu Sans Mono"));
  mono.setPixelSize(10);
  return mono;
}

// Either box, driven the same way and read the same way.
struct Editor {
  virtual ~Editor() = default;
  virtual QWidget* widget() = 0;
  // Mouse events go here and key presses to widget(), since a scrolling box receives the two at
  // different widgets.
  virtual QWidget* view() = 0;
  // The anchor is the fixed end of the selection and the caret the moving one. Equal values select
  // nothing, and a caret before the anchor (2 and 0 in "abc") selects backwards.
  virtual void set(const QString& text, int anchor, int caret) = 0;
  virtual QString text() const = 0;
  virtual int anchor() const = 0;
  virtual int caret() const = 0;
  // Called from the derived constructors, not from an Editor constructor: widget() is pure virtual
  // there, and the box it returns is not built yet.
  void show() {
    widget()->setFont(Mono());
    widget()->resize(300, 120);
    widget()->show();
    // The window has to be active before setFocus(), because Qt gives keyboard focus only within
    // the active window.
    QApplication::setActiveWindow(widget());
    widget()->setFocus();
  }
};

struct Ours : Editor {
  tainor::TextBox box;
  Ours() { show(); }
  QWidget* widget() override { return &box; }
  QWidget* view() override { return box.viewport(); }
  void set(const QString& text, int anchor, int caret) override {
    // The text goes first, since the selection's offsets count in the new text.
    box.setText(text);
    box.setSelection(anchor, caret);
  }
  QString text() const override { return box.text(); }
  int anchor() const override { return static_cast<int>(box.anchorPosition()); }
  int caret() const override { return static_cast<int>(box.cursorPosition()); }
};

struct Qts : Editor {
  QPlainTextEdit box;
  Qts() {
    box.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    show();
  }
  QWidget* widget() override { return &box; }
  QWidget* view() override { return box.viewport(); }
  void set(const QString& text, int anchor, int caret) override {
    // setPlainText() also clears the undo history, so a Ctrl+Z in a row can only reach what that
    // row's keys did.
    box.setPlainText(text);
    QTextCursor cursor = box.textCursor();
    // Without a mode, setPosition() moves both ends; the next call keeps the anchor and moves only
    // the caret. The order therefore decides the direction of the selection.
    cursor.setPosition(anchor);
    cursor.setPosition(caret, QTextCursor::KeepAnchor);
    // textCursor() hands out a copy, so the box's own selection changes only here.
    box.setTextCursor(cursor);
  }
  // toPlainText() gives each paragraph break as a single LF, which keeps the offsets in step with
  // the text passed to set().
  QString text() const override { return box.toPlainText(); }
  int anchor() const override { return box.textCursor().anchor(); }
  int caret() const override { return box.textCursor().position(); }
};

using guitest::Press;

// Joins text, anchor and caret into one value, such as 'abc' 0..2. The ends are not sorted, so a
// backward selection (2..0) differs from a forward one over the same characters.
QString Shown(const Editor& e) {
  return QStringLiteral("'%1' %2..%3").arg(e.text()).arg(e.anchor()).arg(e.caret());
}

}  // namespace

class TextBoxVsQtTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this before every data row, so nothing copied in one row can be pasted in the
  // next.
  void init() { QGuiApplication::clipboard()->clear(); }
  void keys_data();
  void keys();
  void doubleAndTripleClicks_data();
  void doubleAndTripleClicks();
  void copiesTheSame();
  void screenReaderWordAt_data();
  void screenReaderWordAt();
};

// Keys are separated by blanks, and text to type stands in single quotes. Offsets count UTF-16
// units, so an emoji outside the BMP takes two for each code point.
void TextBoxVsQtTest::keys_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("anchor");
  QTest::addColumn<int>("caret");
  QTest::addColumn<QString>("keys");
  // Offsets used below: 11 is the comma, 13 the start of "foo", 17 the start of "bar" after the
  // hyphen, 24 the end.
  const QString words = QStringLiteral("hello world, foo-bar baz");
  // Offset 5 is the start of the third paragraph, before its two blanks (the breaks are at 3, 4
  // and 11), and 13 is the end.
  const QString paragraphs = QStringLiteral("a b\n\n  cd  \nx");
  // Three emoji of two units and two joiners of one make 8 units, so the family runs from 1 to 9,
  // and "b" follows at 9.
  const QString family = QString::fromUtf16(u"a\U0001F468\u200D\U0001F469\u200D\U0001F467b");
  // Each flag is a pair of two-unit code points: the first runs from 1 to 5, the second from 5 to
  // 9. A step that stopped at 3 would split a flag.
  const QString flag = QString::fromUtf16(u"a\U0001F1FA\U0001F1E6\U0001F1EC\U0001F1E7b");
  const QString tone = QString::fromUtf16(u"a\U0001F44D\U0001F3FDb");
  // The blank is at offset 4. The line reads from right to left, so moving right lowers the
  // offset.
  const QString hebrew = QStringLiteral("שלום עולם");
  const QString arabic = QStringLiteral("مرحبا بالعالم");
  // clang-format off
  const struct { const char* name; QString text; int anchor; int caret; QString keys; } rows[] = {
    {"Ctrl+Right once", words, 0, 0, "Ctrl+Right"},
    {"Ctrl+Right stops before the comma", words, 0, 0, "Ctrl+Right Ctrl+Right"},
    {"Ctrl+Right over the comma and blank", words, 0, 0, "Ctrl+Right Ctrl+Right Ctrl+Right"},
    {"Ctrl+Right stops at the hyphen", words, 13, 13, "Ctrl+Right"},
    {"Ctrl+Right after the hyphen", words, 13, 13, "Ctrl+Right Ctrl+Right"},
    {"Ctrl+Right to the end", words, 17, 17, "Ctrl+Right Ctrl+Right Ctrl+Right"},
    {"Ctrl+Left from the end", words, 24, 24, "Ctrl+Left Ctrl+Left"},
    {"Ctrl+Left over the punctuation", words, 24, 24, "Ctrl+Left Ctrl+Left Ctrl+Left Ctrl+Left"},
    {"Ctrl+Left to the start", words, 11, 11, "Ctrl+Left Ctrl+Left Ctrl+Left"},
    {"Ctrl+Shift+Right selects words", words, 0, 0, "Ctrl+Shift+Right Ctrl+Shift+Right"},
    {"Ctrl+Right through paragraphs", paragraphs, 0, 0,
     "Ctrl+Right Ctrl+Right Ctrl+Right Ctrl+Right Ctrl+Right"},
    {"Ctrl+Right past blanks at a paragraph's start", paragraphs, 5, 5, "Ctrl+Right Ctrl+Right"},
    {"Ctrl+Left through paragraphs", paragraphs, 13, 13,
     "Ctrl+Left Ctrl+Left Ctrl+Left Ctrl+Left Ctrl+Left"},
    {"Ctrl+Del twice", "hello world, foo", 0, 0, "Ctrl+Del Ctrl+Del"},
    {"Ctrl+Backspace twice", "hello world, foo", 16, 16, "Ctrl+Backspace Ctrl+Backspace"},
    {"Ctrl+Backspace at a paragraph's start", "ab\ncd", 3, 3, "Ctrl+Backspace"},
    {"Right over a family", family, 1, 1, "Right"},
    {"Left over a family", family, 9, 9, "Left"},
    {"Delete takes the family", family, 1, 1, "Del"},
    {"Right over a flag", flag, 1, 1, "Right"},
    {"Right over two flags", flag, 1, 1, "Right Right"},
    {"Delete takes a flag", flag, 1, 1, "Del"},
    {"Right over a skin tone", tone, 1, 1, "Right"},
    {"Left over a digit a sign takes", QString::fromUtf16(u"\u0600123"), 4, 4, "Left Left Left"},
    {"Left over a Kaithi number", QString::fromUtf16(u"\U000110BD1a"), 4, 4, "Left Left"},
    {"Shift+Right selects a family", family, 1, 1, "Shift+Right"},
    {"Right in a Hebrew line goes back", hebrew, 4, 4, "Right Right"},
    {"Left in a Hebrew line goes on", hebrew, 0, 0, "Left Left"},
    {"Ctrl+Left in a Hebrew line goes on", hebrew, 0, 0, "Ctrl+Left"},
    {"Left in an Arabic line goes on", arabic, 0, 0, "Left Left Left"},
    {"typing in a Hebrew line", hebrew, 4, 4, "'x'"},
    {"Home and End", "ab cd\nef", 7, 7, "Home Shift+End"},
    {"End of the first paragraph", "ab cd\nef", 1, 1, "End"},
    {"Down keeps the column", "abcd\nef\nghij", 3, 3, "Down Down"},
    {"Up on the first line", "ab\ncd", 1, 1, "Up"},
    {"Down on the last line", "ab\ncd", 4, 4, "Down"},
    {"Shift+Down and Shift+Up", "abcd\nef\nghij", 1, 1, "Shift+Down Shift+Down Shift+Up"},
    {"Left drops the selection at its start", "abc", 0, 2, "Left"},
    {"Right drops the selection at its end", "abc", 2, 0, "Right"},
    {"Ctrl+A, Del", "abc", 1, 1, "Ctrl+A Del"},
    {"Ctrl+Shift+End", "ab\ncd", 1, 1, "Ctrl+Shift+End"},
    {"typing on where it ended is one step", "", 0, 0, "'ab' Left Right 'c' Ctrl+Z"},
    {"typed words are one step", "", 0, 0, "'ab cd' Ctrl+Z"},
    {"typing elsewhere is a step of its own", "abcdef", 0, 0, "'x' Ctrl+Home 'y' Ctrl+Z"},
    {"Backspaces in a row are one step", "abcdef", 6, 6, "Backspace Backspace Ctrl+Z"},
    {"Deletes in a row are one step", "abcdef", 0, 0, "Del Del Ctrl+Z"},
    {"Delete and Backspace are one step", "abcdef", 3, 3, "Del Backspace Ctrl+Z"},
    {"typing after Backspace is its own step", "abcdef", 3, 3, "Backspace 'x' Ctrl+Z"},
    {"Backspace after typing is its own step", "abcdef", 3, 3, "'x' Backspace Ctrl+Z"},
    {"typing over a selection is one step", "abcdef", 1, 3, "'xy' Ctrl+Z"},
    {"and its undo and redo", "abcdef", 1, 3, "'xy' Ctrl+Z Ctrl+Y"},
    {"a word deleted is its own step", "abc def ghi", 11, 11, "Ctrl+Backspace Ctrl+Backspace Ctrl+Z"},
    {"a selection deleted is its own step", "abcdef", 0, 3, "Del Del Ctrl+Z"},
    {"undo after Ctrl+A, Del", "abcdef", 6, 6, "Ctrl+A Del Ctrl+Z"},
    {"redo puts the caret after the text", "abcdef", 6, 6, "'x' Ctrl+Z Ctrl+Y"},
    {"a new edit drops the redo", "ab", 0, 0, "'x' Ctrl+Z 'y' Ctrl+Z Ctrl+Y"},
    {"cut and paste", "abc", 0, 1, "Ctrl+X End Ctrl+V"},
    {"typing goes on into a paste", "ab", 2, 2, "Shift+Home Ctrl+C End Ctrl+V 'cd' Ctrl+Z"},
  };
  // clang-format on
  for (const auto& row : rows) {
    // The values must follow the order and types of the addColumn() calls, or Qt Test stops on the
    // mismatch.
    QTest::newRow(row.name) << row.text << row.anchor << row.caret << row.keys;
  }
}

void TextBoxVsQtTest::keys() {
  QFETCH(QString, text);
  QFETCH(int, anchor);
  QFETCH(int, caret);
  QFETCH(QString, keys);
  Ours ours;
  Qts qt;
  for (Editor* e : std::initializer_list<Editor*>{&ours, &qt}) {
    // Cleared for each box too: otherwise a paste in the second could succeed with what the first
    // one cut, and hide a cut that did nothing.
    QGuiApplication::clipboard()->clear();
    e->set(text, anchor, caret);
    Press(e->widget(), keys);
  }
  QCOMPARE(Shown(ours), Shown(qt));
}

// Where a double-click or a triple-click lands, in characters from the line's start.
void TextBoxVsQtTest::doubleAndTripleClicks_data() {
  QTest::addColumn<double>("column");
  QTest::addColumn<int>("clicks");
  // The whole part is the character hit, the fraction how far into it. 4.9 is near the right edge
  // of the "o" in "hello", 5.5 the middle of the blank, 11.5 the comma, 16.5 the hyphen; 3.0 falls
  // between the two l's, and 30.0 lies past the 24 characters of the line.
  for (const double column : {0.5, 3.0, 4.9, 5.5, 6.2, 10.5, 10.9, 11.5, 12.5, 16.5, 20.9, 30.0}) {
    QTest::addRow("double-click at %.1f", column) << column << 2;
  }
  QTest::newRow("triple-click") << 3.0 << 3;
  QTest::newRow("triple-click past the end") << 30.0 << 3;
}

void TextBoxVsQtTest::doubleAndTripleClicks() {
  QFETCH(double, column);
  QFETCH(int, clicks);
  Ours ours;
  Qts qt;
  const double advance = QFontMetricsF(Mono()).horizontalAdvance(QLatin1Char('a'));
  const int row = qCeil(QFontMetricsF(Mono()).height());
  for (Editor* e : std::initializer_list<Editor*>{&ours, &qt}) {
    // The second line is there so that a triple-click shows where the selection of the first one
    // stops.
    e->set(QStringLiteral("hello world, foo-bar baz\nsecond line"), 0, 0);
    // Takes the text to start 4 pixels inside the view and aims at the middle of the first row.
    // With an advance of 6, column 5.5 gives x = 4 + 33 = 37.
    const QPoint at(4 + qRound(column * advance), 4 + row / 2);
    QTest::mouseDClick(e->view(), Qt::LeftButton, {}, at);
    // A triple-click is the double-click above plus one more click at the same point.
    if (clicks == 3) QTest::mouseClick(e->view(), Qt::LeftButton, {}, at);
  }
  QCOMPARE(Shown(ours), Shown(qt));
}

// Copies go to other programs with LF, from both (Qt's box also turns U+00A0 into a blank,
// where ours keeps it, so there is none here).
void TextBoxVsQtTest::copiesTheSame() {
  Ours ours;
  Qts qt;
  // Filled with two copies for each box: entries 0 and 1 are from ours, 2 and 3 from Qt's.
  QStringList copies;
  for (Editor* e : std::initializer_list<Editor*>{&ours, &qt}) {
    e->set(QStringLiteral("one\ntwo  three\n\nfour"), 0, 0);
    Press(e->widget(), "Ctrl+A Ctrl+C");
    copies << QGuiApplication::clipboard()->text();
    // Ctrl+Home drops the selection left by Ctrl+A, so the two word steps start from offset 0.
    Press(e->widget(), "Ctrl+Home Ctrl+Shift+Right Ctrl+Shift+Right Ctrl+C");
    copies << QGuiApplication::clipboard()->text();
  }
  QCOMPARE(copies.mid(0, 2), copies.mid(2, 2));
}

// The word a screen reader is told at every offset, the end included, as Qt's box tells it.
void TextBoxVsQtTest::screenReaderWordAt_data() {
  QTest::addColumn<QString>("text");
  QTest::newRow("words and punctuation") << QStringLiteral("hello world, foo-bar  baz.");
  // Has an empty paragraph, and a last one that begins and ends with a blank.
  QTest::newRow("paragraphs") << QStringLiteral("one two\nthree\n\n four ");
  QTest::newRow("Cyrillic") << QStringLiteral("Съешь же ещё этих мягких");
}

void TextBoxVsQtTest::screenReaderWordAt() {
  QFETCH(QString, text);
  Ours ours;
  Qts qt;
  QStringList told[2];
  // Points at the list of the box being asked and moves on after each, so told[0] is ours and
  // told[1] Qt's.
  QStringList* into = told;
  for (Editor* e : std::initializer_list<Editor*>{&ours, &qt}) {
    e->set(text, 0, 0);
    // The interface belongs to Qt's accessibility cache and is not deleted here.
    QAccessibleTextInterface* words =
        QAccessible::queryAccessibleInterface(e->widget())->textInterface();
    QVERIFY(words);
    // Runs one past the last character: the 26 characters of the first row give 27 entries.
    for (int offset = 0; offset <= text.size(); ++offset) {
      // Reset for every offset, so a call that leaves them untouched shows 0 and not the previous
      // word's range.
      int start = 0;
      int end = 0;
      const QString word = words->textAtOffset(offset, QAccessible::WordBoundary, &start, &end);
      *into << QStringLiteral("%1: '%2' %3..%4").arg(offset).arg(word).arg(start).arg(end);
    }
    ++into;
  }
  // Comparing lists reports the first index that differs, which is also the offset, as there is
  // one entry for each.
  QCOMPARE(told[0], told[1]);
}

// A static object, so it is constructed before main() and thus before QTEST_MAIN creates the
// QApplication, which chooses its platform plugin at that moment.
static guitest::Offscreen offscreen;
QTEST_MAIN(TextBoxVsQtTest)
#include "tst_textbox_vs_qt.moc"
