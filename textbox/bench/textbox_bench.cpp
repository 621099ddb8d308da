// The program's text box against QPlainTextEdit, in a box like the input box (282 x 113,
// Tahoma 11 px, lines wrapped), on the same texts: 32 Ki, 1 Mi and 16 Mi characters in
// 80-character lines, in one line of words (the square's output is one), in one line
// without a blank (a shift cipher's output: its blanks are enciphered too), and in lines
// of Hebrew and Arabic, and of emoji sequences (families joined by ZWJ, flags, skin
// tones). Each step ends with the box painted; a width change is two (narrower, wider).
// QPlainTextEdit gets only the cases it finishes in seconds: a line without a blank costs it about
// 90 s a step at 1 Mi characters.
//
//   build/release/textbox/bench/tainor_textbox_bench --benchmark_min_time=0.2
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <memory>

#include "platform/longstep.h"
#include "platform/look.h"
#include "textbox/textbox.h"

namespace {

enum Shape { kLines, kOneLine, kNoBlank, kRightToLeft, kEmoji };
const char* const kShapeNames[] = {"lines", "one-line", "no-blank", "right-to-left", "emoji"};

QString MakeText(qsizetype size, Shape shape) {
  const QString words =
      shape == kRightToLeft
          ? QStringLiteral("שלום עולם, מה שלומך היום? مرحبا بالعالم كيف حالك اليوم. ")
      : shape == kEmoji
          ? QString::fromUtf16(
                u"Семья 👨‍👩‍👧, флаг "
                u"🇺🇦 и 👍🏽: ура. ")
          : QStringLiteral("Съешь же ещё этих мягких французских булок, да выпей чаю. ");
  QString text;
  text.reserve(size + words.size());
  qsizetype lineStart = 0;
  while (text.size() < size) {
    if (shape == kNoBlank) {
      text.append(QChar(char16_t(u'а' + text.size() % 32)));
      if (text.size() % 7 == 0) text.append(QChar(char16_t(u'0' + text.size() % 10)));
      continue;
    }
    for (const QChar c : words) {
      if (shape != kOneLine && text.size() - lineStart >= 78 && c == u' ') {
        text.append(u"\r\n");
        lineStart = text.size();
        continue;
      }
      text.append(c);
    }
  }
  text.truncate(size);
  if (text.back().isHighSurrogate()) text.back() = u'.';
  return text;
}

// One box of either kind, driven by the keys a user presses.
struct Box {
  virtual ~Box() = default;
  virtual QWidget* widget() = 0;
  virtual QWidget* view() = 0;
  virtual void set(const QString& text) = 0;
  void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(widget(), key, modifiers);
  }
  // Renders the box's text area as the screen would get it.
  void paint() { benchmark::DoNotOptimize(view()->grab()); }
};

struct OurBox : Box {
  // A paste waits as it waits in the window, as a long step.
  OurBox() { tainor::PasteAsLongSteps(&box, QStringLiteral("Вставка...")); }
  tainor::TextBox box;
  QWidget* widget() override { return &box; }
  QWidget* view() override { return box.viewport(); }
  void set(const QString& text) override { box.setText(text); }
};

struct QtBox : Box {
  QPlainTextEdit box;
  QtBox() { box.setLineWrapMode(QPlainTextEdit::WidgetWidth); }
  QWidget* widget() override { return &box; }
  QWidget* view() override { return box.viewport(); }
  void set(const QString& text) override { box.setPlainText(text); }
};

std::unique_ptr<Box> MakeBox(bool ours) {
  std::unique_ptr<Box> box;
  if (ours) {
    box = std::make_unique<OurBox>();
  } else {
    box = std::make_unique<QtBox>();
  }
  QWidget* w = box->widget();
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  w->setFont(font);
  w->resize(282, 113);
  w->show();
  if (!QTest::qWaitForWindowExposed(w)) std::abort();
  QApplication::setActiveWindow(w);
  w->setFocus();
  return box;
}

using Step = std::function<void(benchmark::State&, Box&, const QString&)>;

void SetAndPaint(benchmark::State& state, Box& box, const QString& text) {
  for (auto _ : state) {
    box.set(text);
    box.paint();
    state.PauseTiming();
    box.set(QString());
    box.paint();
    state.ResumeTiming();
  }
}

void KeyAtEnd(benchmark::State& state, Box& box, const QString&) {
  box.key(Qt::Key_End, Qt::ControlModifier);
  for (auto _ : state) {
    box.key(Qt::Key_X);
    box.paint();
  }
}

void KeyAtStart(benchmark::State& state, Box& box, const QString&) {
  box.key(Qt::Key_Home, Qt::ControlModifier);
  for (auto _ : state) {
    box.key(Qt::Key_X);
    box.paint();
  }
}

void Backspace(benchmark::State& state, Box& box, const QString&) {
  box.key(Qt::Key_End, Qt::ControlModifier);
  for (auto _ : state) {
    state.PauseTiming();
    box.key(Qt::Key_X);
    box.paint();
    state.ResumeTiming();
    box.key(Qt::Key_Backspace);
    box.paint();
  }
}

void CtrlEnd(benchmark::State& state, Box& box, const QString&) {
  for (auto _ : state) {
    state.PauseTiming();
    box.key(Qt::Key_Home, Qt::ControlModifier);
    box.paint();
    state.ResumeTiming();
    box.key(Qt::Key_End, Qt::ControlModifier);
    box.paint();
  }
}

void PageUp(benchmark::State& state, Box& box, const QString&) {
  for (auto _ : state) {
    state.PauseTiming();
    box.key(Qt::Key_End, Qt::ControlModifier);
    box.paint();
    state.ResumeTiming();
    box.key(Qt::Key_PageUp);
    box.paint();
  }
}

// A new text, then straight to its end: the whole text laid out at once, where setting
// alone lays out the lines on screen and leaves the rest to idle time.
void SetThenCtrlEnd(benchmark::State& state, Box& box, const QString& text) {
  for (auto _ : state) {
    box.set(text);
    box.key(Qt::Key_End, Qt::ControlModifier);
    box.paint();
    state.PauseTiming();
    box.set(QString());
    box.paint();
    state.ResumeTiming();
  }
}

// A new width seen at the end of the text: every line before it wraps anew.
void WidthChangeAtTheEnd(benchmark::State& state, Box& box, const QString&) {
  QWidget* w = box.widget();
  box.key(Qt::Key_End, Qt::ControlModifier);
  box.paint();
  for (auto _ : state) {
    w->resize(250, 113);
    box.paint();
    state.PauseTiming();
    w->resize(282, 113);
    box.paint();
    state.ResumeTiming();
  }
}

// The box made narrower and wide again, each painted: every line wraps anew.
void WidthChange(benchmark::State& state, Box& box, const QString&) {
  QWidget* w = box.widget();
  for (auto _ : state) {
    w->resize(250, 113);
    box.paint();
    w->resize(282, 113);
    box.paint();
  }
}

void SelectAllAndCopy(benchmark::State& state, Box& box, const QString&) {
  for (auto _ : state) {
    box.key(Qt::Key_A, Qt::ControlModifier);
    box.key(Qt::Key_C, Qt::ControlModifier);
    box.paint();
    state.PauseTiming();
    QGuiApplication::clipboard()->clear();
    box.key(Qt::Key_Home, Qt::ControlModifier);
    state.ResumeTiming();
  }
}

// The key box: the single-line form against QLineEdit (151 x 21), a key of 1 Mi digits
// pasted, a digit typed at its end, and the caret's blink (its timer's repaint).
void KeyBox(benchmark::State& state, bool ours, int step) {
  QString key;
  while (key.size() < 1024 * 1024) key += QStringLiteral("0123456789");
  std::unique_ptr<QWidget> widget;
  if (ours) {
    auto* box = new tainor::TextBox;
    box->setSingleLine(true);
    widget.reset(box);
  } else {
    widget.reset(new QLineEdit);
  }
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  widget->setFont(font);
  widget->resize(151, 21);
  widget->show();
  if (!QTest::qWaitForWindowExposed(widget.get())) std::abort();
  QApplication::setActiveWindow(widget.get());
  widget->setFocus();
  QGuiApplication::clipboard()->setText(key);
  const auto paint = [&] { benchmark::DoNotOptimize(widget->grab()); };
  if (step == 0) {
    for (auto _ : state) {
      QTest::keyClick(widget.get(), Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(widget.get(), Qt::Key_V, Qt::ControlModifier);
      paint();
    }
    return;
  }
  QTest::keyClick(widget.get(), Qt::Key_V, Qt::ControlModifier);
  paint();
  for (auto _ : state) {
    if (step == 1) {
      QTest::keyClick(widget.get(), Qt::Key_7);
    } else {
      // What a blink repaints: the caret's few pixels.
      widget->repaint(QRect(widget->width() - 8, 0, 8, widget->height()));
    }
  }
}

// The longest the window's thread is held while the whole text is pasted over (Ctrl+A,
// Ctrl+V) or while another program fetches a copy of it (xclip -o): a 1 ms timer's longest
// gap while it goes on, so that work the window waits for elsewhere does not count. The
// clipboard holds a copy from this program or, under X11, from xclip; the fetch and the
// paste from xclip need X11 (QT_QPA_PLATFORM=xcb) and are skipped elsewhere. When a paste
// still read and converted its text on the window's thread, the same rows gave (16 and
// 64 Mi, one machine, Xvfb): own copy 39 and 124 ms, xclip's 130 and 490 ms, fetched by
// xclip at once after the copy 57 and 244 ms; now 1 and 1 ms, 2 and 9 ms, 24 and 44 ms.
enum ClipboardStep { kPasteOwnCopy, kPasteFromXclip, kFetchByXclip };

class LongestGap {
 public:
  LongestGap() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
  }
  void Start() {
    longest_ = 0;
    clock_.start();
    timer_.start(1);
  }
  double StopMs() {
    Tick();
    timer_.stop();
    return static_cast<double>(longest_) / 1e6;
  }

 private:
  void Tick() {
    const qint64 now = clock_.nsecsElapsed();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
  }
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

// Puts the text on the clipboard from xclip, and waits until this program has seen it go.
std::unique_ptr<QProcess> CopyByXclip(const QString& text) {
  auto xclip = std::make_unique<QProcess>();
  QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::dataChanged);
  xclip->start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                         QStringLiteral("-i"), QStringLiteral("-quiet")});
  if (!xclip->waitForStarted()) std::abort();
  xclip->write(text.toUtf8());
  xclip->closeWriteChannel();
  if (!changed.wait(20000)) std::abort();
  return xclip;
}

void ClipboardRow(benchmark::State& state, qsizetype size, ClipboardStep step) {
  if (step != kPasteOwnCopy && QGuiApplication::platformName() != u"xcb") {
    state.SkipWithError("needs X11 (QT_QPA_PLATFORM=xcb) and xclip");
    return;
  }
  const QString text = MakeText(size, kLines);
  // Another text of the same lines (a paste over all of it), with LF as other programs copy.
  QString other = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  other[0] = u'Ж';
  std::unique_ptr<Box> box = MakeBox(true);
  box->set(text);
  box->paint();
  LongestGap gap;
  for (auto _ : state) {
    std::unique_ptr<QProcess> xclip;
    if (step == kPasteOwnCopy) {
      QGuiApplication::clipboard()->setText(other);
    } else if (step == kPasteFromXclip) {
      xclip = CopyByXclip(other);
    } else {
      box->key(Qt::Key_A, Qt::ControlModifier);
      box->key(Qt::Key_C, Qt::ControlModifier);
    }
    // Selecting all is a step of its own (SelectAllAndCopy).
    if (step != kFetchByXclip) box->key(Qt::Key_A, Qt::ControlModifier);
    QProcess fetch;
    gap.Start();
    if (step == kFetchByXclip) {
      fetch.start(QStringLiteral("xclip"), {QStringLiteral("-selection"),
                                            QStringLiteral("clipboard"), QStringLiteral("-o")});
      qsizetype got = 0;
      while (fetch.state() != QProcess::NotRunning || fetch.bytesAvailable() > 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        got += fetch.readAll().size();
      }
      if (got < size) std::abort();
    } else {
      box->key(Qt::Key_V, Qt::ControlModifier);
      box->paint();
    }
    state.SetIterationTime(gap.StopMs() / 1000);
    state.PauseTiming();
    // The whole text arrived.
    if (step != kFetchByXclip &&
        static_cast<tainor::TextBox*>(box->widget())->text().size() < text.size() / 2) {
      std::abort();
    }
    if (xclip) {
      xclip->kill();
      xclip->waitForFinished();
    }
    QGuiApplication::clipboard()->clear();
    box->set(text);
    box->paint();
    state.ResumeTiming();
  }
}

// A text at the capacity (64 Mi characters in lines): set and painted, which lays out the
// lines on screen, and one slice of the rest that idle time lays out (what the window
// is held for at a time while the scroll bar settles).
void Capacity(benchmark::State& state, bool slice) {
  const QString text = MakeText(64 * 1024 * 1024, kLines);
  if (!slice) {
    std::unique_ptr<Box> box = MakeBox(true);
    SetAndPaint(state, *box, text);
    return;
  }
  tainor::TextDocument document;
  tainor::TextLayout layout(document);
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  layout.setFont(font);
  layout.setWidth(265);
  document.setText(text);
  for (auto _ : state) {
    if (!layout.layoutSome(1024 * 1024)) {
      state.PauseTiming();
      layout.setWidth(layout.width() == 265 ? 264 : 265);
      state.ResumeTiming();
    }
  }
}

void Register() {
  const char* const clipboardSteps[] = {"PasteOverAll/OwnCopy", "PasteOverAll/FromXclip",
                                        "FetchedByXclip"};
  for (int step = 0; step < 3; ++step) {
    for (const auto& [sizeName, size] :
         {std::pair{"16Mi", qsizetype{16} << 20}, std::pair{"64Mi", qsizetype{64} << 20}}) {
      const std::string name =
          std::string("TextBox/WindowHeld/") + clipboardSteps[step] + "/" + sizeName;
      benchmark::RegisterBenchmark(name.c_str(),
                                   [=](benchmark::State& state) {
                                     ClipboardRow(state, size, static_cast<ClipboardStep>(step));
                                   })
          ->Unit(benchmark::kMillisecond)
          ->UseManualTime()
          ->Iterations(5);
    }
  }
  benchmark::RegisterBenchmark("TextBox/SetAndPaint/64Mi/lines", [](benchmark::State& state) {
    Capacity(state, false);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("TextLayout/SliceOf1Mi/64Mi/lines", [](benchmark::State& state) {
    Capacity(state, true);
  })->Unit(benchmark::kMillisecond);
  const char* const keySteps[] = {"PasteMegabyteKey", "DigitAtItsEnd", "CaretBlink"};
  for (int step = 0; step < 3; ++step) {
    for (const bool ours : {true, false}) {
      const std::string name =
          std::string(ours ? "TextBox/SingleLine/" : "QLineEdit/") + keySteps[step] + "/1Mi";
      benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
        KeyBox(state, ours, step);
      })->Unit(benchmark::kMillisecond);
    }
  }
  const struct {
    const char* name;
    Step step;
    bool needsText;
  } steps[] = {{"SetAndPaint", SetAndPaint, false},
               {"KeyAtEnd", KeyAtEnd, true},
               {"KeyAtStart", KeyAtStart, true},
               {"Backspace", Backspace, true},
               {"CtrlEnd", CtrlEnd, true},
               {"PageUp", PageUp, true},
               {"SelectAllAndCopy", SelectAllAndCopy, true},
               {"WidthChangeTwice", WidthChange, true},
               {"SetThenCtrlEnd", SetThenCtrlEnd, false},
               {"WidthChangeAtTheEnd", WidthChangeAtTheEnd, true}};
  const struct {
    const char* name;
    qsizetype size;
  } sizes[] = {{"32Ki", 32 * 1024}, {"1Mi", 1024 * 1024}, {"16Mi", 16 * 1024 * 1024}};
  for (const auto& size : sizes) {
    for (const Shape shape : {kLines, kOneLine, kNoBlank, kRightToLeft, kEmoji}) {
      for (const bool ours : {true, false}) {
        // What QPlainTextEdit cannot finish in seconds a step.
        if (!ours && shape == kNoBlank && size.size > 32 * 1024) continue;
        if (!ours && shape == kOneLine && size.size > 1024 * 1024) continue;
        for (const auto& step : steps) {
          const std::string name = std::string(ours ? "TextBox" : "QPlainTextEdit") + "/" +
                                   step.name + "/" + size.name + "/" + kShapeNames[shape];
          const qsizetype length = size.size;
          const Step run = step.step;
          const bool needsText = step.needsText;
          benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
            const QString text = MakeText(length, shape);
            std::unique_ptr<Box> box = MakeBox(ours);
            if (needsText) {
              box->set(text);
              box->paint();
            }
            run(state, *box, text);
          })->Unit(benchmark::kMillisecond);
        }
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  tainor::RegisterDesignFonts();
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
