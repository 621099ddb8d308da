// The text box's document and layout without a widget: characters as Qt finds them,
// the undo steps, and a layout that is done in slices and after edits still the one a
// layout from scratch gives.
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTest>

#include "testenv.h"
#include "textbox/textdocument.h"
#include "textbox/textlayout.h"

using tainor::TextDocument;
using tainor::TextLayout;

namespace {

QFont Mono() {
  QFont mono(QStringLiteral("DejaVu Sans Mono"));
  mono.setPixelSize(10);
  return mono;
}

double Columns(int columns) {
  return columns * QFontMetricsF(Mono()).horizontalAdvance(QLatin1Char('a')) + 0.5;
}

std::vector<qsizetype> Fresh(const QString& text, double width) {
  TextDocument document;
  TextLayout layout(document);
  layout.setFont(Mono());
  layout.setWidth(width);
  document.setText(text);
  return layout.lineStarts();
}

using Stops = QList<qsizetype>;

}  // namespace

class TextModelTest : public QObject {
  Q_OBJECT

 private slots:
  void characters_data();
  void characters();
  void undoSteps();
  void lineBreakConversions_data();
  void lineBreakConversions();
  void marksBelongToTheirCharactersWord();
  void layoutInSlicesAndAfterEdits();
  void longWordsBreakBetweenCharacters_data();
  void longWordsBreakBetweenCharacters();
  void emojiFillTheirLines_data();
  void emojiFillTheirLines();
  void longTextLaysOutWhatIsAskedFirst();
};

void TextModelTest::lineBreakConversions_data() {
  QTest::addColumn<QString>("text");
  QTest::newRow("short") << QStringLiteral("\ra\r\nb\n\rc\n\nd\r\r\n\r");
  QTest::newRow("no break") << QStringLiteral("abc");
  // Long texts are converted in pieces: every kind of break falls on the cuts between them
  // at one of these lengths.
  const QString breaks = QStringLiteral("ab\r\ncd\re\nf\n\rg\r\r\n");
  for (int extra = 0; extra < 14; extra += 3) {
    QString text;
    while (text.size() < (qsizetype{1} << 21) + extra) text += breaks;
    text.truncate((qsizetype{1} << 21) + extra);
    QTest::addRow("2 Mi + %d", extra) << text;
  }
}

// CR LF for the box (a lone CR or LF becomes CR LF) and LF for other programs (CR LF and a
// lone CR become LF), as one character at a time would make them.
void TextModelTest::lineBreakConversions() {
  QFETCH(QString, text);
  QString crlf;
  QString lf;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const bool pair = text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
    if (text[i] == u'\r' || text[i] == u'\n') {
      crlf += QStringLiteral("\r\n");
      lf += u'\n';
      i += pair;
    } else {
      crlf += text[i];
      lf += text[i];
    }
  }
  QVERIFY(tainor::TextDocument::WithCrLf(text) == crlf);
  QVERIFY(tainor::TextDocument::WithLf(text) == lf);
  QVERIFY(tainor::TextDocument::WithCrLf(crlf).isSharedWith(crlf));
}

void TextModelTest::characters_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<Stops>("stops");
  QTest::newRow("a family joined by ZWJ")
      << QString::fromUtf16(u"a\U0001F468\u200D\U0001F469\u200D\U0001F467b") << Stops{0, 1, 9, 10};
  QTest::newRow("two flags") << QString::fromUtf16(u"\U0001F1FA\U0001F1E6\U0001F1EC\U0001F1E7")
                             << Stops{0, 4, 8};
  QTest::newRow("a skin tone") << QString::fromUtf16(u"\U0001F44D\U0001F3FDx") << Stops{0, 4, 5};
  QTest::newRow("letters with marks") << QStringLiteral("e\u0301\u0302a") << Stops{0, 3, 4};
  QTest::newRow("CR LF, lone CR, lone LF")
      << QStringLiteral("a\r\n\rb\nc") << Stops{0, 1, 3, 4, 5, 6, 7};
  QTest::newRow("a mark after a line break") << QStringLiteral("\n\u0301") << Stops{0, 1, 2};
  QTest::newRow("a lone surrogate half") << QStringLiteral(
                                                "a\xD83D"
                                                "b")
                                         << Stops{0, 1, 2, 3};
  QTest::newRow("a sign that takes the digit after it")
      << QString::fromUtf16(u"\u0600123") << Stops{0, 2, 3, 4};
  QTest::newRow("a sign outside the BMP") << QString::fromUtf16(u"\U000110BD1a") << Stops{0, 3, 4};
  QTest::newRow("Hangul syllable in jamo")
      << QStringLiteral("\u1100\u1161\u11A8x") << Stops{0, 3, 4};
}

void TextModelTest::characters() {
  QFETCH(QString, text);
  QFETCH(Stops, stops);
  TextDocument document;
  document.setText(text);
  Stops forward{0};
  for (qsizetype p = 0; p < text.size();) forward << (p = document.nextCharacter(p));
  QCOMPARE(forward, stops);
  Stops backward{text.size()};
  for (qsizetype p = text.size(); p > 0;) backward.prepend(p = document.previousCharacter(p));
  QCOMPARE(backward, stops);
}

// A mark is of the kind of the character it sits on: the diaeresis on a colon is
// punctuation, so the letter after it is a word of its own.
void TextModelTest::marksBelongToTheirCharactersWord() {
  using Span = std::pair<qsizetype, qsizetype>;
  TextDocument document;
  document.setText(QString::fromUtf16(u":\u0308A b"));
  QCOMPARE(document.wordAt(2), Span(2, 3));
  QCOMPARE(document.wordAt(0), Span(0, 2));
  QCOMPARE(document.nextWord(0), 2);
  QCOMPARE(document.previousWord(3), 2);
  document.setText(QString::fromUtf16(u"xe\u0301y, z"));
  QCOMPARE(document.wordAt(2), Span(0, 4));
  QCOMPARE(document.nextWord(0), 4);
  // A word looked for no further than a reach either way.
  document.setText(QString(100, QLatin1Char('a')));
  QCOMPARE(document.wordAt(50, 10), Span(40, 60));
}

// Each row of edits ends in one Ctrl+Z; what comes back shows how the steps were joined.
void TextModelTest::undoSteps() {
  using Edit = TextDocument::Edit;
  const struct {
    const char* name;
    QString start;
    std::vector<std::tuple<qsizetype, qsizetype, QString, Edit>> edits;
    QString afterUndo;
  } rows[] = {
      {"typed in a row", "", {{0, 0, "a", Edit::Typed}, {1, 0, "b", Edit::Typed}}, ""},
      {"typed elsewhere", "xy", {{0, 0, "a", Edit::Typed}, {2, 0, "b", Edit::Typed}}, "axy"},
      {"typing into a paste", "", {{0, 0, "pq", Edit::Replacing}, {2, 0, "c", Edit::Typed}}, ""},
      {"a paste after typing", "", {{0, 0, "a", Edit::Typed}, {1, 0, "pq", Edit::Replacing}}, "a"},
      {"typing after a line break",
       "",
       {{0, 0, "\r\n", Edit::Other}, {2, 0, "c", Edit::Typed}},
       "\r\n"},
      {"Backspace twice", "abc", {{2, 1, "", Edit::Deleting}, {1, 1, "", Edit::Deleting}}, "abc"},
      {"Delete twice", "abc", {{0, 1, "", Edit::Deleting}, {0, 1, "", Edit::Deleting}}, "abc"},
      {"deletes apart", "abcd", {{0, 1, "", Edit::Deleting}, {2, 1, "", Edit::Deleting}}, "bcd"},
      {"a word deleted", "ab cd", {{3, 2, "", Edit::Other}, {0, 3, "", Edit::Other}}, "ab "},
  };
  for (const auto& row : rows) {
    TextDocument document;
    document.setText(row.start);
    for (const auto& [position, length, with, kind] : row.edits) {
      QVERIFY(document.replace(position, length, with, kind));
    }
    TextDocument::Change change;
    qsizetype caret = 0;
    QVERIFY(document.undo(&change, &caret));
    QVERIFY2(document.text() == row.afterUndo, row.name);
  }
}

void TextModelTest::longWordsBreakBetweenCharacters_data() {
  QTest::addColumn<QString>("word");
  QTest::newRow("flags after a letter")
      << QString::fromUtf16(u"a") + QString::fromUtf16(u"\U0001F1FA\U0001F1E6").repeated(60);
  QTest::newRow("families and skin tones")
      << QString::fromUtf16(u"\U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F44D\U0001F3FD")
             .repeated(40);
  QTest::newRow("Hangul in jamo") << QString::fromUtf16(u"\u1100\u1161\u11A8").repeated(100);
}

// A word longer than the line breaks where a character ends, never inside one: each
// line is shaped alone, so half a flag would show as another flag, and the caret could
// not stand at the line's start. So in both forms, at any width.
void TextModelTest::longWordsBreakBetweenCharacters() {
  QFETCH(QString, word);
  for (const bool singleLine : {false, true}) {
    for (int columns = 2; columns < 30; columns += 3) {
      TextDocument document;
      TextLayout layout(document);
      layout.setFont(Mono());
      layout.setSingleLine(singleLine);
      layout.setWidth(Columns(columns));
      // (The single line's pieces are wider than a screen: the text too.)
      document.setText((word + QStringLiteral(" ")).repeated(singleLine ? 8 : 2));
      for (const qsizetype start : layout.lineStarts()) {
        QVERIFY2(document.snap(start) == start,
                 qPrintable(QStringLiteral("%1 columns, a line at %2").arg(columns).arg(start)));
      }
    }
  }
}

void TextModelTest::emojiFillTheirLines_data() {
  QTest::addColumn<QString>("emoji");
  QTest::newRow("a flag") << QString::fromUtf16(u"\U0001F1FA\U0001F1E6");
  QTest::newRow("a family") << QString::fromUtf16(
      u"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
  QTest::newRow("a skin tone") << QString::fromUtf16(u"\U0001F44D\U0001F3FD");
  QTest::newRow("a couple with a heart")
      << QString::fromUtf16(u"\U0001F469\u200D\u2764\uFE0F\u200D\U0001F468");
}

// An emoji made of several (a flag, a family, a skin tone) is as wide as Qt draws it,
// not as its parts drawn apart: a line of them is as full as a line of letters (with
// or without a font that has them).
void TextModelTest::emojiFillTheirLines() {
  QFETCH(QString, emoji);
  TextDocument document;
  TextLayout layout(document);
  layout.setFont(Mono());
  layout.setWidth(Columns(40));
  document.setText(emoji.repeated(100));
  const double emojiWidth = QFontMetricsF(Mono()).horizontalAdvance(emoji);
  QVERIFY(layout.lineCount() > 2);
  for (qsizetype line = 0; line + 1 < layout.lineCount(); ++line) {
    const double filled = layout.shaped(line).lineAt(0).naturalTextWidth();
    QVERIFY2(
        filled > layout.width() - emojiWidth - 1 && filled <= layout.width(),
        qPrintable(QStringLiteral("line %1: %2 of %3").arg(line).arg(filled).arg(layout.width())));
  }
}

void TextModelTest::layoutInSlicesAndAfterEdits() {
  QString text;
  for (int i = 0; i < 400; ++i) {
    text += QStringLiteral("word%1 ").arg(i % 7);
    if (i % 37 == 0) text += QStringLiteral("\r\n");
  }
  TextDocument document;
  TextLayout layout(document);
  layout.setFont(Mono());
  layout.setWidth(Columns(12));
  document.setText(text);
  QVERIFY(!layout.isComplete());
  layout.lineStart(3);  // only what is asked for
  QVERIFY(layout.knownLineCount() < 10);
  // Edits while the rest is not laid out yet, before and after the frontier.
  document.replace(5, 0, QStringLiteral("xx yy"), TextDocument::Edit::Typed);
  document.replace(2000, 3, QString(), TextDocument::Edit::Other);
  while (layout.layoutSome(100)) {
    const qsizetype known = layout.knownLineCount();
    const std::vector<qsizetype> fresh = Fresh(document.text(), layout.width());
    for (qsizetype line = 0; line < known; ++line) QCOMPARE(layout.lineStart(line), fresh[line]);
  }
  QVERIFY(layout.isComplete());
  QCOMPARE(layout.lineStarts(), Fresh(document.text(), layout.width()));
  document.replace(100, 40, QStringLiteral("a longer piece of words\r\n"),
                   TextDocument::Edit::Other);
  QCOMPARE(layout.lineStarts(), Fresh(document.text(), layout.width()));
  layout.setWidth(Columns(30));
  QCOMPARE(layout.lineStarts(), Fresh(document.text(), layout.width()));
  QCOMPARE(layout.estimatedLineCount(), layout.lineCount());
}

// A long text: the lines asked for cost their own length, and the guess at the count
// settles as the slices go.
void TextModelTest::longTextLaysOutWhatIsAskedFirst() {
  QString text;
  while (text.size() < 4 * 1024 * 1024) text += QStringLiteral("the quick brown fox jumps ");
  TextDocument document;
  TextLayout layout(document);
  layout.setFont(Mono());
  layout.setWidth(Columns(40));
  document.setText(text);
  layout.lineStart(20);
  QVERIFY(layout.knownLineCount() <= 22);
  const qsizetype guess = layout.estimatedLineCount();
  const qsizetype real = Fresh(text, layout.width()).size();
  QVERIFY2(std::abs(guess - real) < real / 20, qPrintable(QString::number(guess)));
  while (layout.layoutSome(1024 * 1024)) {
  }
  QCOMPARE(layout.lineCount(), real);
}

int main(int argc, char** argv) {
  testenv::UseOffscreenUnlessTold();
  QGuiApplication app(argc, argv);
  TextModelTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "tst_textmodel.moc"
