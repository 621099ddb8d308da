// The main window's steps on texts of 1, 16 and 64 Mi characters, each through the real
// window as a user takes it: setting the input box's text, "Обработать" with each cipher,
// "Экспорт", loading at "Далее", and a copy of the output box (Ctrl+C) fetched by another
// program at once and a second later (the clipboard's text asked for as UTF-8, as the X11
// clipboard does for a foreign request). For each step: its time, the longest time the event loop
// was held (the widest gap between the beats of a 1 ms timer, the paint after the step included)
// and the process's peak memory during it (the peak is reset before each step).
//
//   QT_QPA_PLATFORM=offscreen build/release/ui/bench/tainor_window_bench [sizes in Mi...]
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "application.h"
#include "form1controls.h"
#include "guitest.h"
#include "textbox/textbox.h"
#include "unit1.h"

namespace {

constexpr qsizetype kMi = 1024 * 1024;

// Russian prose in lines of about 80 characters with CR LF, as a typed or loaded letter.
QString MakeText(qsizetype size) {
  const QString words =
      QStringLiteral("Съешь же ещё этих мягких французских булок, да выпей чаю. ");
  QString text;
  text.reserve(size + 100);
  qsizetype lineStart = 0;
  while (text.size() < size) {
    for (const QChar c : words) {
      if (text.size() - lineStart >= 78 && c == u' ') {
        text.append(u"\r\n");
        lineStart = text.size();
        continue;
      }
      text.append(c);
    }
  }
  text.truncate(size);
  return text;
}

long ProcStatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  }
  return -1;
}

// Resets the peak resident size to the present one (Linux 4.0 and later).
void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// The beats of the event loop: every gap between two of them is a time it was held.
class Heartbeat {
 public:
  Heartbeat() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      longest_ = std::max(longest_, now - last_);
      last_ = now;
    });
    clock_.start();
    timer_.start();
  }
  void Restart() {
    last_ = clock_.nsecsElapsed();
    longest_ = 0;
  }
  // The longest gap so far, the one still open included.
  double LongestMs() const {
    return static_cast<double>(std::max(longest_, clock_.nsecsElapsed() - last_)) / 1e6;
  }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

Form1Controls Ui1() { return Form1Controls(Form1); }

// What another program gets when it asks for the copy: under X11 Qt answers a request for
// UTF8_STRING with the clipboard's "text/plain" as bytes, on the window's thread.
void FetchCopy() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  const QByteArray bytes = data ? data->data(QStringLiteral("text/plain")) : QByteArray();
  if (bytes.isEmpty()) std::fprintf(stderr, "empty copy\n");
}

struct Row {
  QString step;
  double ms[3] = {-1, -1, -1};
  double holdMs[3] = {-1, -1, -1};
  long peakMiB[3] = {-1, -1, -1};
};

class Bench {
 public:
  explicit Bench(std::vector<int> sizes) : sizes_(std::move(sizes)) {}

  void Run() {
    for (std::size_t i = 0; i < sizes_.size(); ++i) RunSize(i, sizes_[i] * kMi);
    Print();
  }

 private:
  // Runs the step from the event loop, then lets the loop paint what it changed.
  void Measure(const QString& name, std::size_t column, const std::function<void()>& step) {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    ResetPeak();
    heartbeat_.Restart();
    QElapsedTimer clock;
    clock.start();
    step();
    QCoreApplication::processEvents();
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    QCoreApplication::processEvents();
    Row& row = RowOf(name);
    row.ms[column] = ms;
    row.holdMs[column] = heartbeat_.LongestMs();
    row.peakMiB[column] = ProcStatusKiB("VmHWM") / 1024;
    std::fprintf(stderr, "%3d Mi  %-22s %9.1f ms  held %8.1f ms  peak %6ld MiB\n", sizes_[column],
                 qPrintable(name), ms, row.holdMs[column], row.peakMiB[column]);
  }

  Row& RowOf(const QString& name) {
    for (Row& row : rows_) {
      if (row.step == name) return row;
    }
    rows_.push_back(Row{name});
    return rows_.back();
  }

  void ToProcessingPanel() {
    guitest::ClickMenu(Form1, QStringLiteral("N1"), QStringLiteral("N2"));
    guitest::ClickRadio(Ui1().RadioButton1);
    guitest::Click(Ui1().Button1);
  }

  void Process(const QString& name, std::size_t column, int cipher) {
    guitest::Pick(Ui1().ComboBox1, cipher);
    if (cipher == static_cast<int>(tainor::CipherKind::KeyedCaesar)) {
      QTest::keyClick(Ui1().Edit1, Qt::Key_7);
    }
    Measure(name, column, [] { guitest::Click(Ui1().Button6); });
  }

  void RunSize(std::size_t column, qsizetype size) {
    QTemporaryDir folder;
    const QString exported = folder.filePath(QStringLiteral("result.txt"));
    ToProcessingPanel();
    {
      const QString text = MakeText(size);
      Measure(QStringLiteral("set"), column, [&] { Ui1().Memo1->setText(text); });
    }
    Process(QStringLiteral("process: square"), column, 3);
    guitest::FileDialogAnswers::Answer(exported);
    Measure(QStringLiteral("export (square)"), column, [] { guitest::Click(Ui1().Button4); });
    Measure(QStringLiteral("select all (square)"), column, [] { Ui1().memo2->selectAll(); });
    Measure(QStringLiteral("copy (square)"), column, [] { Ui1().memo2->copy(); });
    Measure(QStringLiteral("fetch at once"), column, [] { FetchCopy(); });
    Ui1().memo2->copy();
    QTest::qWait(1000);
    Measure(QStringLiteral("fetch after 1 s"), column, [] { FetchCopy(); });
    QGuiApplication::clipboard()->clear();
    Process(QStringLiteral("process: atbash"), column, 0);
    Process(QStringLiteral("process: caesar"), column, 1);
    Process(QStringLiteral("process: keyed caesar"), column, 2);
    guitest::FileDialogAnswers::Answer(exported);
    Measure(QStringLiteral("export (keyed)"), column, [] { guitest::Click(Ui1().Button4); });
    // The exported keyed text is the size of the source: loaded back at "Далее".
    guitest::ClickMenu(Form1, QStringLiteral("N1"), QStringLiteral("N2"));
    guitest::ClickRadio(Ui1().RadioButton2);
    guitest::FileDialogAnswers::Answer(exported);
    guitest::Click(Ui1().Button3);
    guitest::FileDialogAnswers::Stop();
    Measure(QStringLiteral("load"), column, [] { guitest::Click(Ui1().Button1); });
    if (Ui1().Memo1->text().size() != size) std::fprintf(stderr, "load: wrong size\n");
    guitest::Click(Ui1().Button5);
  }

  void Print() const {
    std::printf("| step |");
    for (const int size : sizes_) std::printf(" %d Mi: time, held, peak |", size);
    std::printf("\n|---|");
    for (std::size_t i = 0; i < sizes_.size(); ++i) std::printf("---|");
    std::printf("\n");
    for (const Row& row : rows_) {
      std::printf("| %s |", qPrintable(row.step));
      for (std::size_t i = 0; i < sizes_.size(); ++i) {
        std::printf(" %.0f ms, %.0f ms, %ld MiB |", row.ms[i], row.holdMs[i], row.peakMiB[i]);
      }
      std::printf("\n");
    }
  }

  std::vector<int> sizes_;
  std::vector<Row> rows_;
  Heartbeat heartbeat_;
};

}  // namespace

int main(int argc, char* argv[]) {
  // The offscreen platform says so for every menu and dialog it cannot raise.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
    if (!message.startsWith(QLatin1String("This plugin does not support"))) {
      std::fprintf(stderr, "%s\n", qPrintable(message));
    }
  });
  testenv::UseOffscreenUnlessTold();
  QLocale::setDefault(QLocale(QLocale::Russian));
  QApplication app(argc, argv);
  tainor::SetUpApplication(app);
  tainor::CreateForms();
  Form1->show();
  std::vector<int> sizes;
  for (int i = 1; i < argc && sizes.size() < 3; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {1, 16, 64};
  int code = 0;
  QTimer::singleShot(0, [&] {
    Bench(sizes).Run();
    QCoreApplication::exit(code);
  });
  app.exec();
  tainor::DestroyForms();
  return code;
}
