// Bytes per second of the UTF-8 decoder and encoder on each road (the best the processor
// has, AVX2, SSSE3, plain code), in pieces of 32 KiB as the companion feeds them on one
// core, on 1 MiB of Russian with a dash in every third line, the same without the dashes,
// English, and Russian and English mixed. Run a Release build:
// codec_bench [--benchmark_min_time=...].
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "textio/codec.h"

namespace {

using tainor::textio::CodecInstructions;

constexpr std::size_t kBytes = std::size_t{1} << 20;
// Counted in the units each side takes: 32768 bytes per Feed in Decode, but 32768 UTF-16 units, or
// 64 KiB, in Encode.
constexpr std::size_t kPiece = std::size_t{1} << 15;

// The index is also cast to CodecInstructions at registration, so the order here has to follow the
// values of the enumerators.
const char* const kRoads[] = {"best", "AVX2", "SSSE3", "plain"};

struct Kind {
  const char* name;
  const char* lines;
};
const Kind kKinds[] = {
    {"Russian with dashes",
     "Тихий вечер опустился на старый город, и в окнах зажглись тёплые огни.\n"
     "Съешь же ещё этих мягких французских булок, да выпей чаю — 42 раза?\n"
     "Широкая электрификация южных губерний даст мощный толчок подъёму хозяйства.\n"},
    {"Russian",
     "Тихий вечер опустился на старый город, и в окнах зажглись тёплые огни.\n"
     "Съешь же ещё этих мягких французских булок, да выпей чаю, 42 раза?\n"
     "Широкая электрификация южных губерний даст мощный толчок подъёму хозяйства.\n"},
    {"English",
     "The old lighthouse keeper counted the ships that passed his rocky island.\n"
     "A quick brown fox jumps over the lazy dog; the dog does not mind at all (1, 2, 3).\n"},
    {"mixed",
     "Мы читали книгу Treasure Island всем классом, и она понравилась каждому!\n"
     "Ёжик шёл по лесу; in the morning the fog lifted over the quiet river (1, 2, 3).\n"
     "Учитель написал на доске: \"Veni, vidi, vici\", и класс начал переводить.\n"},
};

// Appends whole samples until kBytes is reached, so the text runs over by less than one sample and
// never ends inside a character, which Finish would reject.
std::string Utf8Text(const Kind& kind) {
  std::string text;
  while (text.size() < kBytes) text += kind.lines;
  return text;
}

std::u16string Decoded(const std::string& bytes) {
  tainor::textio::TextDecoder decoder(tainor::textio::InputEncoding::Utf8, "bench");
  std::u16string text;
  decoder.Feed(bytes, text);
  decoder.Finish(text);
  return text;
}

void Decode(benchmark::State& state, const Kind& kind, CodecInstructions road) {
  const std::string bytes = Utf8Text(kind);
  std::u16string text;
  // A process-wide ceiling, not a demand: on a processor without AVX2 the "AVX2" road falls
  // through to SSSE3 or plain code. Being global, it must not change while another benchmark runs.
  tainor::textio::LimitCodecInstructions(road);
  for (auto _ : state) {
    tainor::textio::TextDecoder decoder(tainor::textio::InputEncoding::Utf8, "bench");
    // A cut may fall inside a two-byte letter; the decoder then holds the first byte back and
    // joins it to the next piece, and that cost is part of the figure.
    for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
      text.clear();
      decoder.Feed(std::string_view(bytes).substr(at, kPiece), text);
      benchmark::DoNotOptimize(text.data());
    }
    decoder.Finish(text);
  }
  // Lifts the limit again, so that the untimed Decoded call in the next Encode does not run under
  // it.
  tainor::textio::LimitCodecInstructions(CodecInstructions::Best);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void Encode(benchmark::State& state, const Kind& kind, CodecInstructions road) {
  const std::string bytes = Utf8Text(kind);
  const std::u16string text = Decoded(bytes);
  std::string out;
  tainor::textio::LimitCodecInstructions(road);
  for (auto _ : state) {
    tainor::textio::TextEncoder encoder(tainor::textio::OutputEncoding::Utf8, false);
    for (std::size_t at = 0; at < text.size(); at += kPiece) {
      out.clear();
      encoder.Feed(std::u16string_view(text).substr(at, kPiece), out);
      benchmark::DoNotOptimize(out.data());
    }
    encoder.Finish(out);
  }
  tainor::textio::LimitCodecInstructions(CodecInstructions::Best);
  // Counts the UTF-8 bytes written, not the UTF-16 read, so that encode and decode rates compare
  // directly; with no mark asked for, the output is as long as bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// Runs during static initialization, before main looks for benchmarks, and registers 4 kinds x 4
// roads x 2 directions = 32. The lambdas run later and may hold kind by reference only because it
// names an element of the static kKinds.
const bool kRegistered = [] {
  for (const Kind& kind : kKinds) {
    for (int road = 0; road < 4; ++road) {
      const auto instructions = static_cast<CodecInstructions>(road);
      benchmark::RegisterBenchmark(
          (std::string("decode/") + kind.name + "/" + kRoads[road]).c_str(),
          [&kind, instructions](benchmark::State& state) { Decode(state, kind, instructions); });
      benchmark::RegisterBenchmark(
          (std::string("encode/") + kind.name + "/" + kRoads[road]).c_str(),
          [&kind, instructions](benchmark::State& state) { Encode(state, kind, instructions); });
    }
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
