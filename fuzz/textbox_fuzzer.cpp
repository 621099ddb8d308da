// The text box's document and layout, without a widget, at full speed. Random edits (of
// every undo kind), undo, redo, new texts, new widths and layouts done in slices or on
// demand; after every step:
// - the document's text is the string model's (edits are applied to both), and an undo
//   brings back a text the document had before;
// - the line starts known so far are those of a layout of the whole text from scratch,
//   and a finished layout is exactly that one;
// - the character boundaries walked forward and backward are the same, and are those of
//   QTextBoundaryFinder over the whole text with every line break a character of its own
//   (CR LF one); word moves go forward and back and stop on boundaries.
// At the end, undo all the way gives the text the input started from, and redo all the way
// the latest text.
//
// Input: a byte with the wrap width in letters (0: no wrapping; a later step may turn
// the layout into the single-line form), a byte with the text's
// length, the text (one byte a piece of a small table), then steps of one or more bytes.
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "textbox/textdocument.h"
#include "textbox/textlayout.h"

extern "C" const char* __asan_default_options() {
  // Qt's font and glyph caches live until the end: not leaks.
  return "detect_leaks=0";
}

namespace tainor::fuzz {
namespace {

const char16_t* const kPieces[] = {
    u"a",      u"b",          u"c",      u" ",          u" ",      u"\t",     u"\u00a0", u"я",
    u"\u0301", u"\U0001F600", u"\xD83D", u"\xDE00",     u"-",      u",",      u"\u2029", u"\r",
    u"\n",     u"\r\n",       u"\u200D", u"\U0001F1FA", u"\u05D0", u"\u0627", u"wordy",  u"  "};
constexpr int kPieceCount = sizeof(kPieces) / sizeof(kPieces[0]);

struct Bytes {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  bool Empty() const { return at >= size; }
  std::uint8_t Next() { return at < size ? data[at++] : 0; }
};

QFont Mono() {
  QFont mono(QStringLiteral("DejaVu Sans Mono"));
  mono.setPixelSize(10);
  return mono;
}

double Width(int columns) {
  static const double advance = QFontMetricsF(Mono()).horizontalAdvance(QLatin1Char('a'));
  return columns == 0 ? 0 : columns * advance + 0.5;
}

QString Pieces(Bytes& in, int count) {
  QString text;
  for (int i = 0; i < count && !in.Empty(); ++i)
    text += QString::fromUtf16(kPieces[in.Next() % kPieceCount]);
  return text;
}

// Grapheme boundaries of the whole text, line breaks characters of their own.
std::vector<qsizetype> ReferenceBoundaries(const QString& text) {
  std::set<qsizetype> at{0, text.size()};
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  for (qsizetype p = finder.toNextBoundary(); p > 0; p = finder.toNextBoundary()) at.insert(p);
  for (qsizetype p = 0; p < text.size(); ++p) {
    if (!TextDocument::IsBreak(text[p])) continue;
    at.insert(p);
    at.insert(p + 1);
  }
  for (qsizetype p = 1; p < text.size(); ++p) {
    if (text[p - 1] == u'\r' && text[p] == u'\n') at.erase(p);
  }
  return {at.begin(), at.end()};
}

void CheckBoundaries(const TextDocument& document) {
  const qsizetype n = document.size();
  std::vector<qsizetype> forward{0};
  for (qsizetype p = 0; p < n;) {
    const qsizetype q = document.nextCharacter(p);
    FUZZ_CHECK(q > p);
    forward.push_back(p = q);
  }
  std::vector<qsizetype> backward{n};
  for (qsizetype p = n; p > 0;) {
    const qsizetype q = document.previousCharacter(p);
    FUZZ_CHECK(q < p);
    backward.push_back(p = q);
  }
  std::reverse(backward.begin(), backward.end());
  if (forward != backward || forward != ReferenceBoundaries(document.text())) {
    std::fprintf(stderr, "text:");
    for (const QChar c : document.text()) std::fprintf(stderr, " %04x", c.unicode());
    std::fprintf(stderr, "\nforward:");
    for (const qsizetype p : forward) std::fprintf(stderr, " %lld", static_cast<long long>(p));
    std::fprintf(stderr, "\nbackward:");
    for (const qsizetype p : backward) std::fprintf(stderr, " %lld", static_cast<long long>(p));
    std::fprintf(stderr, "\nreference:");
    for (const qsizetype p : ReferenceBoundaries(document.text()))
      std::fprintf(stderr, " %lld", static_cast<long long>(p));
    std::fprintf(stderr, "\n");
  }
  FUZZ_CHECK(forward == backward);
  FUZZ_CHECK(forward == ReferenceBoundaries(document.text()));
  for (qsizetype p = 0; p <= n; ++p) {
    const qsizetype next = document.nextWord(p);
    const qsizetype previous = document.previousWord(p);
    FUZZ_CHECK(p == n ? next == n : next > p);
    FUZZ_CHECK(p == 0 ? previous == 0 : previous < p);
    FUZZ_CHECK(std::binary_search(forward.begin(), forward.end(), next));
    FUZZ_CHECK(std::binary_search(forward.begin(), forward.end(), previous));
    const auto [from, to] = document.wordAt(p);
    FUZZ_CHECK(from <= to && std::binary_search(forward.begin(), forward.end(), from) &&
               std::binary_search(forward.begin(), forward.end(), to));
  }
}

void CheckLayout(const TextLayout& layout) {
  TextDocument copy;
  TextLayout fresh(copy);
  fresh.setFont(layout.font());
  fresh.setWidth(layout.width());
  fresh.setSingleLine(layout.isSingleLine());
  copy.setText(layout.document().text());
  const std::vector<qsizetype> starts = fresh.lineStarts();
  const qsizetype known = layout.knownLineCount();
  if (known > static_cast<qsizetype>(starts.size())) {
    std::fprintf(stderr, "single %d width %f complete %d\nknown:", layout.isSingleLine(),
                 layout.width(), layout.isComplete());
    for (qsizetype line = 0; line < known; ++line)
      std::fprintf(stderr, " %lld", static_cast<long long>(layout.lineStart(line)));
    std::fprintf(stderr, "\nfresh:");
    for (const qsizetype p : starts) std::fprintf(stderr, " %lld", static_cast<long long>(p));
    std::fprintf(stderr, "\n");
  }
  FUZZ_CHECK(known <= static_cast<qsizetype>(starts.size()));
  for (qsizetype line = 0; line < known; ++line) FUZZ_CHECK(layout.lineStart(line) == starts[line]);
  if (layout.isComplete()) FUZZ_CHECK(known == static_cast<qsizetype>(starts.size()));
  if (layout.isSingleLine()) {
    // The pieces side by side, where a layout from scratch puts them.
    for (qsizetype line = 0; line < known; ++line) {
      FUZZ_CHECK(layout.lineLeft(line) == fresh.lineLeft(line));
    }
  }
}

}  // namespace
}  // namespace tainor::fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  new QGuiApplication(*argc, *argv);
  // The font's table of advances is shared while a layout uses it: one lives throughout.
  static tainor::TextDocument keeperText;
  static tainor::TextLayout keeper(keeperText);
  keeper.setFont(tainor::fuzz::Mono());
  keeper.lineHeight();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tainor::fuzz;
  using tainor::TextDocument;
  using tainor::TextLayout;
  static const bool trace = qEnvironmentVariableIsSet("TEXTBOX_FUZZ_TRACE");
  Bytes in{data, size};
  TextDocument document;
  TextLayout layout(document);
  layout.setFont(Mono());
  layout.setWidth(Width(in.Next() % 17));
  QString model = Pieces(in, in.Next() % 48);
  document.setText(model);
  QString start = model;
  std::set<QString> seen{model};

  for (int steps = 0; steps < 64 && !in.Empty(); ++steps) {
    const int op = in.Next() % 12;
    if (trace) std::fprintf(stderr, "op %d\n", op);
    switch (op) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4: {
        const qsizetype n = model.size();
        const qsizetype position = in.Next() % (n + 1);
        const qsizetype length = std::min<qsizetype>(in.Next() % 4, n - position);
        const QString with = Pieces(in, in.Next() % 3);
        const auto kind = static_cast<TextDocument::Edit>(in.Next() % 4);
        if (trace)
          std::fprintf(stderr, "replace %lld %lld %d with %lld\n", (long long)position,
                       (long long)length, int(kind), (long long)with.size());
        const bool changed = document.replace(position, length, with, kind);
        const QString before = model;
        model.replace(position, length, with);
        FUZZ_CHECK(changed == (model != before));
        seen.insert(model);
        break;
      }
      case 5:
      case 6: {
        TextDocument::Change change;
        qsizetype caret = 0;
        const bool done = op == 5 ? document.undo(&change, &caret) : document.redo(&change, &caret);
        if (trace) std::fprintf(stderr, "%s %d\n", op == 5 ? "undo" : "redo", done);
        if (done) {
          FUZZ_CHECK(QStringView(model).sliced(change.position, change.removed.size()) ==
                     change.removed);
          model.replace(change.position, change.removed.size(), change.inserted);
          FUZZ_CHECK(caret >= 0 && caret <= model.size());
          FUZZ_CHECK(seen.count(model) == 1);
        }
        break;
      }
      case 7:
        layout.layoutSome(1 + in.Next() % 32);
        break;
      case 8: {
        const qsizetype position = in.Next() % (model.size() + 1);
        const qsizetype line = layout.lineOf(position);
        FUZZ_CHECK(layout.lineStart(line) <= position);
        FUZZ_CHECK(position < layout.lineEnd(line) || position == model.size() ||
                   layout.lineEnd(line) == position);
        break;
      }
      case 9: {
        const int columns = in.Next() % 18;
        layout.setSingleLine(columns == 17);  // the key box's form
        if (columns < 17) layout.setWidth(Width(columns));
        break;
      }
      case 10: {
        const QString text = Pieces(in, in.Next() % 48);
        // The same text again changes nothing, the history included.
        FUZZ_CHECK(document.setText(text) == (text != model));
        if (text != model) {
          model = start = text;
          seen = {model};
        }
        break;
      }
      case 11:
        layout.lineStarts();  // all of it
        break;
    }
    if (trace)
      std::fprintf(stderr, "  now '%s'\n",
                   QByteArray(reinterpret_cast<const char*>(model.utf16()), model.size() * 2)
                       .toHex()
                       .constData());
    FUZZ_CHECK(document.text() == model);
    CheckLayout(layout);
  }
  CheckBoundaries(document);

  TextDocument::Change change;
  qsizetype caret = 0;
  while (document.redo(&change, &caret)) FUZZ_CHECK(seen.count(document.text()) == 1);
  const QString end = document.text();
  while (document.undo(&change, &caret)) {
    if (trace)
      std::fprintf(stderr, "  undone '%s'\n",
                   QByteArray(reinterpret_cast<const char*>(document.text().utf16()),
                              document.text().size() * 2)
                       .toHex()
                       .constData());
    FUZZ_CHECK(seen.count(document.text()) == 1);
  }
  FUZZ_CHECK(document.text() == start);
  while (document.redo(&change, &caret)) FUZZ_CHECK(seen.count(document.text()) == 1);
  FUZZ_CHECK(document.text() == end);
  CheckLayout(layout);
  return 0;
}
