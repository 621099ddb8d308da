// The thin layer over Qt: the error box, the one entry of every handler, and the event
// rules (text change, user picks, radio buttons) on real widgets.
#include <tainor/errors.h>
#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTimer>
#include <QWidget>
#include <stdexcept>

#include "guitest.h"
#include "platform/errorbox.h"
#include "platform/events.h"
#include "textbox/textbox.h"

class PlatformTest : public QObject {
  Q_OBJECT

 private slots:
  void fullStopRule_data();
  void fullStopRule();
  void longMessageShownCut_data();
  void longMessageShownCut();
  void copyServesTextAndBytes_data();
  void copyServesTextAndBytes();
  void errorBoxShowsTheHandlersError_data();
  void errorBoxShowsTheHandlersError();
  void errorBoxCopiesWholeOrWhatIsSelected_data();
  void errorBoxCopiesWholeOrWhatIsSelected();
  void nestedErrorEndsTheOuterHandler();
  void memoKeepsEveryCharacter_data();
  void memoKeepsEveryCharacter();
  void memoShowsLoneBreaksAsLines();
  void memoReadsEditedTextWithCrLf();
  void memoChangeRunsOncePerRealChange();
  void memoChangeRunsInsideTheStatement();
  void listRunsUserPicksOnly();
  void radioRunsWhenTheUserChecksIt();
};

void PlatformTest::fullStopRule_data() {
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("shown");
  QTest::newRow("full stop") << "Готово."
                             << "Готово.";
  QTest::newRow("exclamation mark") << "Готово!"
                                    << "Готово!";
  QTest::newRow("closing parenthesis") << "(abc)"
                                       << "(abc)";
  QTest::newRow("comma is below the full stop") << "a,"
                                                << "a,";
  QTest::newRow("latin letter") << "abc"
                                << "abc.";
  QTest::newRow("cyrillic letter") << "Ошибка"
                                   << "Ошибка.";
  QTest::newRow("digit") << "code 7"
                         << "code 7.";
  QTest::newRow("slash is just above it") << "a/"
                                          << "a/.";
  QTest::newRow("empty") << ""
                         << "";
}

void PlatformTest::fullStopRule() {
  QFETCH(QString, message);
  QFETCH(QString, shown);
  QCOMPARE(tainor::ErrorBoxText(message), shown);
}

void PlatformTest::longMessageShownCut_data() {
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("shown");
  const QString ellipsis(QChar(0x2026));
  const QString path = QStringLiteral("\"/") + QString(300, u'd') + QStringLiteral("/a.txt\".");
  QTest::newRow("a long path in a short message stays whole")
      << QStringLiteral("Cannot open file %1 Permission denied").arg(path)
      << QStringLiteral("Cannot open file %1 Permission denied").arg(path);
  const QString digits = QString(2000, u'7');
  QTest::newRow("a long key, cut in its middle")
      << QStringLiteral("''1%1 9'' is not a valid integer value.").arg(digits)
      << QStringLiteral("''1%1%2 9'' is not a valid integer value.")
             .arg(QString(36, u'7'), ellipsis + QString(40, u'7'));
  QString words;
  while (words.size() < 3000) words += QStringLiteral("слово ");
  QTest::newRow("many short words, the whole cut in its middle")
      << words << words.first(511) + ellipsis + words.last(512);
  const QString pairs = QString(600, u'\xD83D').replace(u'\xD83D', QStringLiteral("\U0001F600"));
  QTest::newRow("a surrogate pair is never split")
      << QString(900, u' ') + pairs
      << QString(900, u' ') + pairs.first(38) + ellipsis + pairs.last(40);
}

void PlatformTest::longMessageShownCut() {
  QFETCH(QString, message);
  QFETCH(QString, shown);
  QCOMPARE(tainor::ErrorBoxShownText(message), shown);
}

void PlatformTest::copyServesTextAndBytes_data() {
  QTest::addColumn<QString>("text");
  QTest::newRow("latin") << QStringLiteral("abc");
  QTest::newRow("cyrillic with line breaks") << QStringLiteral("Съешь\r\nещё\r\n");
  QTest::newRow("a pair outside the 16-bit range") << QStringLiteral("a\U0001F600b");
  QTest::newRow("halves of pairs alone")
      << QStringLiteral("a") + QChar(0xD800) + u'b' + QChar(0xDC00) + QChar(0xDBFF);
  QTest::newRow("long") << QString(3 * 1024 * 1024, QChar(u'ж'));
  // Long texts are made into bytes in pieces: every kind of character, pairs and halves on
  // every side of where a piece may end.
  QString mixed;
  const QString unit = QStringLiteral("aж€\U0001F600") + QChar(0xD800) + u'b' + QChar(0xDC00);
  while (mixed.size() < 3 * 1024 * 1024 + 5) mixed += unit;
  for (int shift = 0; shift < 3; ++shift) {
    QTest::addRow("long, mixed, shifted by %d", shift) << mixed.sliced(shift);
  }
}

// The program's own paste takes the text back; another program (X11 asks for text/plain
// as UTF-8) gets the text's UTF-8 with LF line ends, a half of a pair alone as U+FFFD
// (Qt's own conversion writes "?" for one, or from 6.10 leaves it out).
void PlatformTest::copyServesTextAndBytes() {
  QFETCH(QString, text);
  tainor::TextBox box;
  box.setText(text);
  box.selectAll();
  box.copy();
  const QString forOthers = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QString whole = forOthers;
  for (qsizetype i = 0; i < whole.size(); ++i) {
    if (whole[i].isHighSurrogate() && i + 1 < whole.size() && whole[i + 1].isLowSurrogate()) {
      ++i;
    } else if (whole[i].isSurrogate()) {
      whole[i] = QChar(QChar::ReplacementCharacter);
    }
  }
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  QVERIFY(data);
  QVERIFY(data->hasText());
  QVERIFY(data->text() == forOthers);
  QVERIFY(data->data(QStringLiteral("text/plain")) == whole.toUtf8());
  QVERIFY(data->data(QStringLiteral("text/plain;charset=utf-8")) == whole.toUtf8());
  tainor::TextBox other;
  other.paste();
  QVERIFY(other.text() == text);
}

void PlatformTest::errorBoxShowsTheHandlersError_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("text");
  QTest::newRow("program error, 16-bit message") << 0 << "''абв'' is not a valid integer value.";
  QTest::newRow("standard library error") << 1 << "bad thing.";
}

void PlatformTest::errorBoxShowsTheHandlersError() {
  QFETCH(int, kind);
  QFETCH(QString, text);
  guitest::BoxAnswerer answerer;
  int steps = 0;
  tainor::RunHandler([&] {
    ++steps;
    if (kind == 0) throw tainor::Exception(u"''абв'' is not a valid integer value");
    throw std::runtime_error("bad thing");
  });
  QCOMPARE(steps, 1);  // what ran before the error stays done
  QCOMPARE(answerer.seen.count, 1);
  QCOMPARE(answerer.seen.title, QStringLiteral("TAINOR"));
  QCOMPARE(answerer.seen.icon, QMessageBox::Critical);
  QCOMPARE(answerer.seen.buttons, 1);
  QCOMPARE(answerer.seen.text, text);

  tainor::RunHandler([&] { ++steps; });  // the program runs on, no box
  QCOMPARE(steps, 2);
  QCOMPARE(answerer.seen.count, 1);
}

void PlatformTest::errorBoxCopiesWholeOrWhatIsSelected_data() {
  QTest::addColumn<QString>("message");
  QTest::newRow("short") << QStringLiteral("''абв'' is not a valid integer value");
  QTest::newRow("cut")
      << QStringLiteral("''%1'' is not a valid integer value").arg(QString(100000, QChar(u'7')));
}

// The message takes no focus, a click into it neither: the keyboard stays on the button,
// where Ctrl+C copies the whole message, or what the mouse selected of it.
void PlatformTest::errorBoxCopiesWholeOrWhatIsSelected() {
  QFETCH(QString, message);
  QString whole = QStringLiteral("<nothing>");
  QString part = QStringLiteral("<nothing>");
  QString selected;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    answer.stop();
    const auto close = qScopeGuard([&] { box->accept(); });
    QLabel* text = nullptr;
    for (QLabel* label : box->findChildren<QLabel*>()) {
      if (label->isVisible() && !label->text().isEmpty()) text = label;
    }
    QVERIFY(text);
    QCOMPARE(text->focusPolicy(), Qt::NoFocus);
    box->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(box));
    QWidget* button = QApplication::focusWidget();
    QVERIFY(qobject_cast<QPushButton*>(button));
    QTest::mouseClick(text, Qt::LeftButton, {}, text->rect().center());
    QCOMPARE(QApplication::focusWidget(), button);
    QApplication::clipboard()->clear();
    QTest::keyClick(button, Qt::Key_C, Qt::ControlModifier);
    whole = QApplication::clipboard()->text();

    const int line = text->fontMetrics().height() / 2 + text->contentsMargins().top() + 1;
    QTest::mousePress(text, Qt::LeftButton, {}, QPoint(2, line));
    QTest::mouseMove(text, QPoint(text->width() / 2, line));
    QTest::mouseRelease(text, Qt::LeftButton, {}, QPoint(text->width() / 2, line));
    QVERIFY(text->hasSelectedText());
    selected = text->selectedText();
    QCOMPARE(QApplication::focusWidget(), button);
    QTest::keyClick(button, Qt::Key_C, Qt::ControlModifier);
    part = QApplication::clipboard()->text();
  });
  answer.start(10);
  tainor::RunHandler([&] { throw tainor::Exception(message.toStdU16String()); });
  QVERIFY(whole == tainor::ErrorBoxText(message));
  QVERIFY(!selected.isEmpty());
  QVERIFY(part == selected);
}

// A change handler that fails inside a statement of another handler ends that handler
// right there, as if the statement itself had failed; one box shows it.
void PlatformTest::nestedErrorEndsTheOuterHandler() {
  tainor::TextBox memo;
  tainor::OnTextChange(&memo, [] { throw tainor::Exception(u"change failed"); });
  guitest::BoxAnswerer answerer;
  bool afterTheStatement = false;
  tainor::RunHandler([&] {
    tainor::SetEditText(&memo, QStringLiteral("x"));
    afterTheStatement = true;
  });
  QVERIFY(!afterTheStatement);
  QCOMPARE(memo.text(), QStringLiteral("x"));
  QCOMPARE(answerer.seen.count, 1);
  QCOMPARE(answerer.seen.text, QStringLiteral("change failed."));
}

void PlatformTest::memoKeepsEveryCharacter_data() {
  QTest::addColumn<QString>("text");
  QTest::newRow("lines with CR LF") << QStringLiteral("one\r\ntwo\r\n\r\nthree");
  QTest::newRow("CR LF at the end") << QStringLiteral("one\r\n");
  QTest::newRow("only line breaks") << QStringLiteral("\r\n\r\n");
  QTest::newRow("lone CR") << QStringLiteral("a\rb");
  QTest::newRow("lone LF") << QStringLiteral("a\nb\n");
  QTest::newRow("LF CR") << QStringLiteral("a\n\rb");
  QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b");
  QTest::newRow("line separator") << QStringLiteral("a\u2028b");
  QTest::newRow("no-break space, tab, blank") << QStringLiteral("a\u00a0b\tc d ");
  QTest::newRow("surrogate pair") << QString::fromUtf16(u"x\U0001F600y");
  QTest::newRow("blank only") << QStringLiteral(" ");
}

void PlatformTest::memoKeepsEveryCharacter() {
  QFETCH(QString, text);
  tainor::TextBox memo;
  memo.setText(text);
  QCOMPARE(memo.text(), text);
}

// A lone CR or LF of a result shows as a line break, like CR LF.
void PlatformTest::memoShowsLoneBreaksAsLines() {
  tainor::TextBox memo;
  memo.resize(200, 100);
  memo.setText(QStringLiteral("a\rb\nc\r\nd"));
  QCOMPARE(memo.lineCount(), 4);
  QCOMPARE(memo.lineStart(3), 7);
}

void PlatformTest::memoReadsEditedTextWithCrLf() {
  tainor::TextBox memo;
  memo.show();
  QTest::keyClicks(&memo, QStringLiteral("ab"));
  QTest::keyClick(&memo, Qt::Key_Return);
  QTest::keyClicks(&memo, QStringLiteral("c\u00a0d"));
  QCOMPARE(memo.text(), QStringLiteral("ab\r\nc\u00a0d"));

  // Lone breaks of a text stay what they are when the user edits elsewhere.
  memo.setText(QStringLiteral("a\rb"));
  QTest::keyClick(&memo, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(&memo, Qt::Key_X);
  QCOMPARE(memo.text(), QStringLiteral("a\rbx"));
}

void PlatformTest::memoChangeRunsOncePerRealChange() {
  tainor::TextBox memo;
  memo.show();
  int runs = 0;
  tainor::OnTextChange(&memo, [&] { ++runs; });

  memo.setText(QString());
  QCOMPARE(runs, 0);  // empty to empty
  memo.setText(QStringLiteral("abc\r\ndef"));
  QCOMPARE(runs, 1);
  memo.setText(QStringLiteral("abc\r\ndef"));
  QCOMPARE(runs, 1);  // the same text again

  QTest::keyClick(&memo, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(&memo, QStringLiteral("gh"));
  QCOMPARE(runs, 3);  // each typed character
  QTest::keyClick(&memo, Qt::Key_Backspace);
  QCOMPARE(runs, 4);
  QTest::keyClick(&memo, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(&memo, Qt::Key_Z);  // replacing the selection is one change
  QCOMPARE(runs, 5);
  QCOMPARE(memo.text(), QStringLiteral("z"));
  QTest::keyClick(&memo, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(&memo, Qt::Key_Z);  // the same character over itself: no change
  QCOMPARE(runs, 5);
  QTest::keyClick(&memo, Qt::Key_Right);
  QTest::keyClick(&memo, Qt::Key_Delete);  // nothing after the caret
  QCOMPARE(runs, 5);
  memo.setText(QString());
  QCOMPARE(runs, 6);
}

void PlatformTest::memoChangeRunsInsideTheStatement() {
  tainor::TextBox memo;
  QStringList seen;
  tainor::OnTextChange(&memo, [&] { seen << memo.text(); });
  memo.setText(QStringLiteral("new\rtext"));
  seen << QStringLiteral("after");
  QCOMPARE(seen, (QStringList{QStringLiteral("new\rtext"), QStringLiteral("after")}));
}

void PlatformTest::listRunsUserPicksOnly() {
  QComboBox list;
  list.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
  list.setCurrentIndex(-1);
  list.show();
  QVERIFY(QTest::qWaitForWindowExposed(&list));
  QList<int> picks;
  tainor::OnUserPick(&list, [&] { picks << list.currentIndex(); });

  list.setCurrentIndex(1);
  list.setCurrentIndex(-1);
  QCOMPARE(picks, QList<int>{});

  list.setFocus();
  QTest::keyClick(&list, Qt::Key_Down);  // the user moves to the first item
  QCOMPARE(picks, QList<int>{0});

  // Picking in the popup, the already chosen item included. (A click in the popup is
  // ignored for a moment after it opens; Return picks the highlighted item at once.)
  for (const int row : {2, 2}) {
    list.showPopup();
    QAbstractItemView* view = list.view();
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    view->setCurrentIndex(view->model()->index(row, 0));
    QTest::keyClick(view, Qt::Key_Return);
  }
  QCOMPARE(picks, (QList<int>{0, 2, 2}));
}

void PlatformTest::radioRunsWhenTheUserChecksIt() {
  QWidget panel;
  auto* first = new QRadioButton(QStringLiteral("first"), &panel);
  auto* second = new QRadioButton(QStringLiteral("second"), &panel);
  second->move(0, 30);
  panel.show();
  QStringList runs;
  tainor::OnUserCheck(first, [&] { runs << QStringLiteral("first"); });
  tainor::OnUserCheck(second, [&] { runs << QStringLiteral("second"); });
  // Only the indicator and the text take clicks.
  const auto click = [](QRadioButton* radio) {
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
  };

  click(first);
  click(first);  // already checked: nothing
  QCOMPARE(runs, QStringList{QStringLiteral("first")});
  click(second);
  QVERIFY(!first->isChecked());
  QCOMPARE(runs, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));

  tainor::Uncheck(second);
  QVERIFY(!first->isChecked());
  QVERIFY(!second->isChecked());
  QCOMPARE(runs.size(), 2);
  click(second);  // unchecked from the program, so checking it again runs the handler
  QCOMPARE(runs.size(), 3);
  QVERIFY(second->autoExclusive());
  click(first);
  QVERIFY(!second->isChecked());  // still one group
}

static guitest::Offscreen offscreen;
QTEST_MAIN(PlatformTest)
#include "tst_platform.moc"
