// The cost of a long text in a box like the input box (282 x 113, lines wrapped): loading
// it with its first paint, and one keystroke at its end with the repaint. Layout cost grows
// with the longest line, so every size runs as short lines and as one single line.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>

#include "files/textfiles.h"

namespace {

using tainor::kMemoCapacity;

enum Shape { kLines = 0, kOneLine = 1, kOneWord = 2 };

QString MakeText(qsizetype size, Shape shape) {
  const QString words =
      QStringLiteral("Съешь же ещё этих мягких французских булок, да выпей чаю. ");
  QString text;
  text.reserve(size);
  while (text.size() < size) {
    if (shape == kOneWord) {
      text.append(QChar(char16_t(u'а' + text.size() % 32)));
    } else {
      text.append(words);
      if (shape == kLines && text.size() % 80 < words.size()) text.append(u"\r\n");
    }
  }
  text.truncate(size);
  return text;
}

struct Box {
  QPlainTextEdit edit;
  Box() {
    edit.resize(282, 113);
    edit.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit.show();
  }
};

void LoadAndPaint(benchmark::State& state) {
  const QString text = MakeText(state.range(0), Shape(state.range(1)));
  Box box;
  for (auto _ : state) {
    box.edit.setPlainText(text);
    benchmark::DoNotOptimize(box.edit.grab());
    state.PauseTiming();
    box.edit.clear();
    state.ResumeTiming();
  }
}

void KeystrokeAtEnd(benchmark::State& state) {
  Box box;
  box.edit.setPlainText(MakeText(state.range(0), Shape(state.range(1))));
  box.edit.moveCursor(QTextCursor::End);
  box.edit.setFocus();
  benchmark::DoNotOptimize(box.edit.grab());
  for (auto _ : state) {
    QTest::keyClick(&box.edit, Qt::Key_A);
    benchmark::DoNotOptimize(box.edit.grab());
  }
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int shape : {kLines, kOneLine, kOneWord}) {
    for (qsizetype size :
         {kMemoCapacity / 2, kMemoCapacity, kMemoCapacity * 2, kMemoCapacity * 4}) {
      b->Args({size, shape});
    }
  }
  b->ArgNames({"chars", "shape"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(LoadAndPaint)->Apply(Sizes)->Iterations(3);
BENCHMARK(KeystrokeAtEnd)->Apply(Sizes)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
