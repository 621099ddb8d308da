// The window's two file steps on a text as long as the input box takes (64 Mi characters):
//   tainor_files_bench load <file>     LoadTextFile, then the time and the peak memory
//   tainor_files_bench export <file>   ExportTextFile of a text of Russian and English
//   tainor_files_bench make <file>     writes that text as a code-page file to load
// Each prints its step's time in milliseconds and the process's peak resident memory in
// MiB beside the text's own size (two bytes a character). Run both steps of two builds
// one after the other, several times, to compare them (the library's API is the same).
#include <sys/resource.h>

#include <QString>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "files/textfiles.h"

namespace {

QString Text() {
  const QString line =
      QStringLiteral("Съешь же ещё этих мягких французских булок. The quick fox.\r\n");
  QString text;
  text.reserve(tainor::kMemoCapacity);
  while (text.size() + line.size() <= tainor::kMemoCapacity) text += line;
  text += QString(tainor::kMemoCapacity - text.size(), u'a');
  return text;
}

double PeakMiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s load|export|make <file>\n", argv[0]);
    return 2;
  }
  const QString path = QString::fromLocal8Bit(argv[2]);
  const char* step = argv[1];
  try {
    if (std::strcmp(step, "make") == 0) {
      tainor::ExportTextFile(path, Text());
      return 0;
    }
    using Clock = std::chrono::steady_clock;
    if (std::strcmp(step, "load") == 0) {
      const auto start = Clock::now();
      const QString text = tainor::LoadTextFile(path);
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      std::printf("load %lld characters: %.0f ms, peak %.0f MiB (text %.0f MiB)\n",
                  static_cast<long long>(text.size()), ms, PeakMiB(),
                  static_cast<double>(text.size()) * 2 / (1 << 20));
      return 0;
    }
    if (std::strcmp(step, "export") == 0) {
      const QString text = Text();
      const auto start = Clock::now();
      tainor::ExportTextFile(path, text);
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      std::printf("export %lld characters: %.0f ms\n", static_cast<long long>(text.size()), ms);
      return 0;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 2;
}
