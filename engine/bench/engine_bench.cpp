// Characters per second of every cipher in both directions through ProcessText, against a plain
// copy of the same text (the floor) and the reference model's literal comparison loops (the
// ceiling). Run a Release build: engine_bench [--benchmark_min_time=...].
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tainor/engine.h"
#include "tainor/reference.h"

namespace {

using tainor::CipherKind;
using tainor::Operation;

// One mebi characters: as long as a 1 MiB file in an 8-bit code page.
constexpr std::size_t kTextLength = std::size_t{1} << 20;
// Must spell the number that LiteralLoop passes, so that both do the same work. It turns the
// alphabets of 33, 26 and 21 characters by 3, 21 and 18 places, so none stays as it was.
const std::u16string kKey = u"12345";

// Russian and English words, digits and punctuation, CR LF every line, and some characters of
// no alphabet (quotation marks, low lines, tabs, Greek, accented Latin, CJK, emoji).
std::u16string MixedText() {
  // The fixed seed gives the same text on every run with the same standard library, so rates can
  // be compared between runs.
  std::mt19937 random(1);
  const std::u16string russian =
      u"абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ";
  const std::u16string english = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::u16string symbols = u"0123456789.,;:!?-()[]{}'`~@#$%^&*+=/\\|<>\u2116";
  const std::u16string outsiders = u"\"_\t\u03B1\u03C9\u00E9\u00FC\u4E2D\u6587\u0404\u00AB\u00BB";
  const std::u16string emoji = u"\U0001F600";
  // Gives one code unit, which is why the emoji, a surrogate pair, is appended whole below and not
  // picked from.
  auto pick = [&random](const std::u16string& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  };
  // Of 100 draws about 50 give a Russian word, 30 an English word, 12 a symbol, 6 an outsider and
  // 2 an emoji. These are shares of draws, not of characters, since a word adds up to 10.
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<int> wordLength(1, 10);

  std::u16string text;
  std::size_t lineStart = 0;
  while (text.size() < kTextLength) {
    const int what = percent(random);
    if (what < 50) {
      for (int i = wordLength(random); i > 0; --i) text += pick(russian);
    } else if (what < 80) {
      for (int i = wordLength(random); i > 0; --i) text += pick(english);
    } else if (what < 92) {
      text += pick(symbols);
    } else if (what < 98) {
      text += pick(outsiders);
    } else {
      text += emoji;
    }
    text += u' ';
    // Tested after the word and its blank, so a line can reach 81 characters: 70 before the draw,
    // 10 for the word and 1 for the blank.
    if (text.size() - lineStart > 70) {
      text += u"\r\n";
      lineStart = text.size();
    }
  }
  // The last draw may run past the length; the cut may fall inside a surrogate pair or a line end.
  text.resize(kTextLength);
  return text;
}

// Built on the first call and shared from then on, so that every benchmark reads the same
// characters.
const std::u16string& Text() {
  static const std::u16string text = MixedText();
  return text;
}

// Square decryption reads what square encryption wrote.
const std::u16string& SquareCode() {
  // The key is empty because only the keyed cipher reads it. The alphabets must be filled before
  // the first call. Each character with a cell becomes three and the others vanish, so the length
  // differs from that of Text().
  static const std::u16string code =
      tainor::ProcessText(Text(), CipherKind::Square, Operation::Encrypt, u"");
  return code;
}

// The library divides this total by the measured time and reports it as items_per_second, the
// counter that RateReporter looks up.
void Count(benchmark::State& state, std::size_t characters) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(characters));
}

void PlainCopy(benchmark::State& state) {
  for (auto _ : state) {
    std::u16string copy = Text();
    // These two calls make the compiler treat the copy as used, so it cannot drop the loop's only
    // work.
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  Count(state, Text().size());
}

// The rate counts characters read, not written: square encryption is counted by its plain text and
// square decryption by its longer cipher text.
void Cipher(benchmark::State& state, CipherKind kind, Operation operation) {
  const std::u16string& input =
      kind == CipherKind::Square && operation == Operation::Decrypt ? SquareCode() : Text();
  for (auto _ : state) {
    // The parameter is taken by value, so each pass also pays for a copy of the input, the same
    // work that PlainCopy measures alone.
    std::u16string result = tainor::ProcessText(input, kind, operation, kKey);
    benchmark::DoNotOptimize(result.data());
  }
  Count(state, input.size());
}

// The baseline of the 20x target for all the ciphers, the square included, though it runs only the
// keyed one.
void LiteralLoop(benchmark::State& state) {
  for (auto _ : state) {
    std::u16string result = tainor::reference::KeyedCaesar(Text(), 12345, Operation::Encrypt);
    benchmark::DoNotOptimize(result.data());
  }
  Count(state, Text().size());
}

void LiteralSquareScan(benchmark::State& state) {
  for (auto _ : state) {
    std::u16string result = tainor::reference::SquareEncrypt(Text());
    benchmark::DoNotOptimize(result.data());
  }
  Count(state, Text().size());
}

// Counts code characters, as Cipher does for Square/Decrypt, so the two rates can be divided.
void LiteralPairReading(benchmark::State& state) {
  for (auto _ : state) {
    std::u16string result = tainor::reference::SquareDecrypt(SquareCode());
    benchmark::DoNotOptimize(result.data());
  }
  Count(state, SquareCode().size());
}

// Prints the usual table and keeps each benchmark's characters per second for the summary.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto rate = run.counters.find("items_per_second");
      // Leaves out aggregates such as means and runs without a rate. With repetitions the last one
      // replaces those before it.
      if (run.run_type == Run::RT_Iteration && rate != run.counters.end())
        rates_[run.benchmark_name()] = rate->second.value;
    }
  }
  const std::map<std::string, double>& rates() const { return rates_; }

 private:
  std::map<std::string, double> rates_;
};

struct Measured {
  const char* name;
  bool nearCopy;  // expected within 3 times the plain copy
};

// The names must equal those that main puts together; a name that differs reads as rate 0 and its
// row is silently skipped.
const Measured kCiphers[] = {
    {"Atbash/Encrypt", true},  {"Atbash/Decrypt", true},      {"Caesar/Encrypt", true},
    {"Caesar/Decrypt", true},  {"KeyedCaesar/Encrypt", true}, {"KeyedCaesar/Decrypt", true},
    {"Square/Encrypt", false}, {"Square/Decrypt", false},
};

// "-" where either rate is missing.
std::string Ratio(double over, double under, const char* format) {
  if (over == 0.0 || under == 0.0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, format, over / under);
  return text;
}

void PrintSummary(const std::map<std::string, double>& rates) {
  // 0 for a benchmark that --benchmark_filter left out.
  const auto rate = [&rates](const std::string& name) {
    const auto found = rates.find(name);
    return found == rates.end() ? 0.0 : found->second;
  };
  const double copy = rate("PlainCopy");
  const double literal = rate("LiteralLoop");
  std::printf("\n%zu characters of mixed text\n", Text().size());
  // In copy/this a larger number is slower, 2.00 being half the speed of the copy; in this/literal
  // a larger number is faster.
  std::printf("%-22s %14s %12s %14s\n", "", "chars/s", "copy/this", "this/literal");
  for (const char* baseline :
       {"PlainCopy", "LiteralLoop", "LiteralSquareScan", "LiteralPairReading"}) {
    const double r = rate(baseline);
    if (r == 0.0) continue;
    std::printf("%-22s %14.4g %12s %14s\n", baseline, r, Ratio(copy, r, "%.2f").c_str(),
                Ratio(r, literal, "%.2f").c_str());
  }
  // A target is judged only against a baseline that ran: with PlainCopy or LiteralLoop left
  // out, the summary says so rather than calling the targets met.
  int measured = 0;
  // Both flags stay true if no cipher ran, so the verdict looks at measured first.
  bool allJudged = true;
  bool met = true;
  for (const Measured& cipher : kCiphers) {
    const double r = rate(cipher.name);
    if (r == 0.0) continue;
    ++measured;
    // The literal loop is needed for every cipher, the copy only for those marked nearCopy. With
    // literal at 5e7 and copy at 4e9, a shift cipher at 2e9 passes with 40x and 2.0; at 1e9 it
    // still has 20x but misses with 4.0.
    const bool judged = literal != 0.0 && (!cipher.nearCopy || copy != 0.0);
    const bool ok = judged && r / literal >= 20.0 && (!cipher.nearCopy || copy / r <= 3.0);
    allJudged = allJudged && judged;
    // A cipher that was not judged clears met too, which is why the verdict tests allJudged before
    // met.
    met = met && ok;
    std::printf("%-22s %14.4g %12s %14s %s\n", cipher.name, r, Ratio(copy, r, "%.2f").c_str(),
                Ratio(r, literal, "%.1f").c_str(),
                !judged ? "  (not judged)"
                : ok    ? ""
                        : "  << target missed");
  }
  // The table divides by the keyed literal loop; this line compares the square with the reference
  // model's own square encryption.
  if (rate("Square/Encrypt") != 0.0 && rate("LiteralSquareScan") != 0.0) {
    std::printf("Square/Encrypt against its own cell scan: %.1fx faster\n",
                rate("Square/Encrypt") / rate("LiteralSquareScan"));
  }
  if (rate("Square/Decrypt") != 0.0 && rate("LiteralPairReading") != 0.0) {
    std::printf("Square/Decrypt against its own pair reading: %.1fx faster\n",
                rate("Square/Decrypt") / rate("LiteralPairReading"));
  }
  const char* verdict = measured == 0 ? "not judged, no cipher ran"
                        : !allJudged  ? "not judged, the filter left out a baseline"
                        : met         ? "met"
                                      : "MISSED";
  std::printf("targets (>= 20x the literal loop; shift ciphers within 3x the copy): %s\n", verdict);
}

}  // namespace

int main(int argc, char** argv) {
  // Must come first: SquareCode and the reference model both read the alphabets.
  tainor::InitAlphabets();
  // Both texts are made here so that no benchmark's time includes building them.
  Text();
  SquareCode();

  benchmark::RegisterBenchmark("PlainCopy", PlainCopy);
  benchmark::RegisterBenchmark("LiteralLoop", LiteralLoop);
  benchmark::RegisterBenchmark("LiteralSquareScan", LiteralSquareScan);
  benchmark::RegisterBenchmark("LiteralPairReading", LiteralPairReading);
  for (CipherKind kind :
       {CipherKind::Atbash, CipherKind::Caesar, CipherKind::KeyedCaesar, CipherKind::Square}) {
    const char* kindName = kind == CipherKind::Atbash        ? "Atbash"
                           : kind == CipherKind::Caesar      ? "Caesar"
                           : kind == CipherKind::KeyedCaesar ? "KeyedCaesar"
                                                             : "Square";
    for (Operation operation : {Operation::Encrypt, Operation::Decrypt}) {
      const std::string name =
          std::string(kindName) + "/" + (operation == Operation::Encrypt ? "Encrypt" : "Decrypt");
      benchmark::RegisterBenchmark(name.c_str(), Cipher, kind, operation);
    }
  }

  // Takes the library's own flags out of argv, so whatever is left is unknown and ends the program
  // with 1.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // A missed target shows only in the printed text; the exit code stays 0.
  PrintSummary(reporter.rates());
  return 0;
}
