// The multi-line text box against a plain string model. Random steps (typing, deleting,
// pasting, cutting, selecting, moving, undo, redo) go to the real box as key events, and
// to the model; after every step the two must agree on the text, the caret and the
// selection, the box must have emitted one change exactly when the text changed, and
// the box's line starts, kept up to date edit by edit, must be those of a layout from
// scratch. Narrow boxes and texts of blanks, line breaks of every kind, combining marks
// and surrogate halves force long lines and breaks everywhere.
//
// The model knows characters (a base with its marks, a surrogate pair, CR LF) from a
// scan of the text from its start, and words as runs between blanks and line breaks.
// Moves that need the layout (Up, Down, Home, End, the page keys) are taken from the
// box after checking that they leave the caret between characters.
//
// Input: a byte with the box's width in letters, a byte with the text's length, the
// text (one byte a character of a small table), then steps of one or more bytes.
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QTest>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "platform/textbox.h"

extern "C" const char* __asan_default_options() {
  // Qt's font and glyph caches live until the end: not leaks.
  return "detect_leaks=0";
}

namespace tainor::fuzz {
namespace {

const char16_t* const kPieces[] = {u"a",      u"b", u"c",      u" ",          u" ",      u"\t",
                                   u"\u00a0", u"я", u"\u0301", u"\U0001F600", u"\xD83D", u"\xDE00",
                                   u"-",      u"x", u"\u2029", u"\r",         u"\n",     u"\r\n"};
constexpr int kPieceCount = sizeof(kPieces) / sizeof(kPieces[0]);
constexpr int kTypedCount = kPieceCount - 3;  // CR, LF and CR LF come by Return

bool IsBreak(char16_t c) { return c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029; }
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool IsMark(char16_t c) { return QChar(c).isMark(); }

struct State {
  std::u16string text;
  qsizetype anchor = 0;
  qsizetype caret = 0;
};

struct UndoStep {
  State before;
  State after;
  qsizetype position;
  qsizetype insertedEnd;
  bool mergeable;  // typed, with nothing removed
};

class Model {
 public:
  State now;
  std::vector<UndoStep> undo;
  std::vector<UndoStep> redo;
  bool typingRun = false;

  // Every character boundary, scanning from the start.
  std::vector<qsizetype> Boundaries() const {
    const std::u16string& t = now.text;
    const qsizetype n = static_cast<qsizetype>(t.size());
    std::vector<qsizetype> b{0};
    qsizetype p = 0;
    while (p < n) {
      if (IsBreak(t[p])) {
        p += (t[p] == u'\r' && p + 1 < n && t[p + 1] == u'\n') ? 2 : 1;
      } else {
        ++p;
        if (IsHigh(t[p - 1]) && p < n && IsLow(t[p])) ++p;
        while (p < n && IsMark(t[p])) ++p;
      }
      b.push_back(p);
    }
    return b;
  }
  bool IsBoundary(qsizetype p) const {
    const auto b = Boundaries();
    return std::binary_search(b.begin(), b.end(), p);
  }
  qsizetype Snap(qsizetype p) const {
    const auto b = Boundaries();
    return *std::lower_bound(b.begin(), b.end(), p);
  }
  qsizetype Next(qsizetype p) const {
    const auto b = Boundaries();
    auto it = std::upper_bound(b.begin(), b.end(), p);
    return it == b.end() ? b.back() : *it;
  }
  qsizetype Prev(qsizetype p) const {
    const auto b = Boundaries();
    auto it = std::lower_bound(b.begin(), b.end(), p);
    return it == b.begin() ? 0 : *(it - 1);
  }
  qsizetype WordStart(qsizetype p) const {
    const std::u16string& t = now.text;
    while (p > 0 && IsBlank(t[Prev(p)])) p = Prev(p);
    if (p > 0 && IsBreak(t[Prev(p)])) return Prev(p);
    while (p > 0 && !IsBlank(t[Prev(p)]) && !IsBreak(t[Prev(p)])) p = Prev(p);
    return p;
  }
  qsizetype WordEnd(qsizetype p) const {
    const std::u16string& t = now.text;
    const qsizetype n = static_cast<qsizetype>(t.size());
    if (p < n && IsBreak(t[p])) {
      p = Next(p);
    } else {
      while (p < n && !IsBlank(t[p]) && !IsBreak(t[p])) p = Next(p);
    }
    while (p < n && IsBlank(t[p])) p = Next(p);
    return p;
  }
  qsizetype From() const { return std::min(now.anchor, now.caret); }
  qsizetype To() const { return std::max(now.anchor, now.caret); }

  void Move(qsizetype p, bool select) {
    now.caret = Snap(p);
    if (!select) now.anchor = now.caret;
    typingRun = false;
  }

  // Returns whether the text changed.
  bool Replace(qsizetype position, qsizetype length, const std::u16string& with, bool typed) {
    if (now.text.compare(position, length, with) == 0) {
      Move(position + static_cast<qsizetype>(with.size()), false);
      return false;
    }
    const State before = now;
    const bool merge = typed && typingRun && length == 0 && !undo.empty() &&
                       undo.back().mergeable && undo.back().insertedEnd == position;
    now.text.replace(position, length, with);
    now.caret = now.anchor = Snap(position + static_cast<qsizetype>(with.size()));
    redo.clear();
    if (merge) {
      undo.back().after = now;
      undo.back().insertedEnd += static_cast<qsizetype>(with.size());
    } else {
      undo.push_back({before, now, position, position + static_cast<qsizetype>(with.size()),
                      typed && length == 0});
    }
    typingRun = typed;
    return true;
  }
  bool ReplaceSelection(const std::u16string& with, bool typed) {
    return Replace(From(), To() - From(), with, typed);
  }
};

std::u16string WithCrLf(const std::u16string& text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      out += u"\r\n";
      ++i;
    } else if (text[i] == u'\r' || text[i] == u'\n') {
      out += u"\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

std::u16string BoxText(const TextBox& box) {
  return std::u16string(reinterpret_cast<const char16_t*>(box.text().utf16()),
                        static_cast<std::size_t>(box.text().size()));
}

QString ToQString(const std::u16string& s) { return QString::fromStdU16String(s); }

struct Bytes {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  bool Empty() const { return at >= size; }
  std::uint8_t Next() { return at < size ? data[at++] : 0; }
};

TextBox& TheBox() {
  static TextBox* box = [] {
    auto* b = new TextBox;
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(10);
    b->setFont(mono);
    b->show();
    QApplication::setActiveWindow(b);
    b->setFocus();
    return b;
  }();
  return *box;
}

void Key(TextBox& box, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
  QTest::keyClick(&box, key, modifiers);
}

}  // namespace
}  // namespace tainor::fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  new QApplication(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tainor::fuzz;
  using tainor::TextBox;
  // TEXTBOX_FUZZ_TRACE=1 prints every step, for replaying a finding.
  static const bool trace = qEnvironmentVariableIsSet("TEXTBOX_FUZZ_TRACE");
  Bytes in{data, size};
  TextBox& box = TheBox();
  const int columns = 1 + in.Next() % 16;
  const double advance = QFontMetricsF(box.font()).horizontalAdvance(QLatin1Char('a'));
  const int chrome = box.width() - box.viewport()->width();
  box.resize(chrome + 9 + static_cast<int>(std::ceil(columns * advance)), 80);

  Model model;
  const int length = in.Next() % 64;
  for (int i = 0; i < length && !in.Empty(); ++i)
    model.now.text += kPieces[in.Next() % kPieceCount];
  // Through a text no input makes, so that the box starts afresh (no undo history, the
  // caret at the start) even when this input's text is the last one's.
  box.setText(QStringLiteral("\x01"));
  box.setText(ToQString(model.now.text));

  int changes = 0;
  const QMetaObject::Connection counting =
      QObject::connect(&box, &TextBox::textChanged, [&changes] { ++changes; });
  QClipboard* clipboard = QGuiApplication::clipboard();

  for (int steps = 0; steps < 96 && !in.Empty(); ++steps) {
    const int op = in.Next() % 20;
    bool changed = false;
    bool layoutMove = false;
    bool select = false;
    changes = 0;
    switch (op) {
      case 0:
      case 1:
      case 2:
      case 3: {
        const std::u16string typed = kPieces[in.Next() % kTypedCount];
        if (typed ==
            u"\t") {  // a tab moves the focus instead (the box types no control characters)
          model.typingRun = false;
          QTest::sendKeyEvent(QTest::Click, &box, Qt::Key_unknown, QStringLiteral("\x01"),
                              Qt::NoModifier);
          break;
        }
        QTest::sendKeyEvent(QTest::Click, &box, Qt::Key_unknown, ToQString(typed), Qt::NoModifier);
        changed = model.ReplaceSelection(typed, true);
        break;
      }
      case 4:
        Key(box, Qt::Key_Backspace);
        model.typingRun = false;
        if (model.From() != model.To()) {
          changed = model.ReplaceSelection(u"", false);
        } else {
          const qsizetype from = model.Prev(model.now.caret);
          changed = model.Replace(from, model.now.caret - from, u"", false);
        }
        break;
      case 5:
        Key(box, Qt::Key_Delete);
        model.typingRun = false;
        if (model.From() != model.To()) {
          changed = model.ReplaceSelection(u"", false);
        } else {
          changed = model.Replace(model.now.caret, model.Next(model.now.caret) - model.now.caret,
                                  u"", false);
        }
        break;
      case 6:
      case 7:
        Key(box, op == 6 ? Qt::Key_Left : Qt::Key_Right);
        if (model.From() != model.To()) {
          model.Move(op == 6 ? model.From() : model.To(), false);
        } else {
          model.Move(op == 6 ? model.Prev(model.now.caret) : model.Next(model.now.caret), false);
        }
        break;
      case 8:
      case 9:
        Key(box, op == 8 ? Qt::Key_Left : Qt::Key_Right, Qt::ShiftModifier);
        model.Move(op == 8 ? model.Prev(model.now.caret) : model.Next(model.now.caret), true);
        break;
      case 10:
        Key(box, Qt::Key_Left, Qt::ControlModifier);
        model.Move(model.WordStart(model.now.caret), false);
        break;
      case 11:
        Key(box, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
        model.Move(model.WordEnd(model.now.caret), true);
        break;
      case 12:
        Key(box, Qt::Key_Return);
        model.typingRun = false;
        changed = model.ReplaceSelection(u"\r\n", false);
        break;
      case 13: {
        std::u16string pasted;
        const int n = in.Next() % 6;
        for (int i = 0; i < n; ++i) pasted += kPieces[in.Next() % kPieceCount];
        clipboard->setText(ToQString(pasted));
        Key(box, Qt::Key_V, Qt::ControlModifier);
        model.typingRun = false;
        if (!pasted.empty()) changed = model.ReplaceSelection(WithCrLf(pasted), false);
        break;
      }
      case 14: {
        clipboard->setText(QStringLiteral("before"));
        Key(box, Qt::Key_X, Qt::ControlModifier);
        model.typingRun = false;
        if (model.From() != model.To()) {
          const std::u16string cut = model.now.text.substr(model.From(), model.To() - model.From());
          FUZZ_CHECK(clipboard->text() == ToQString(cut));
          changed = model.ReplaceSelection(u"", false);
        } else {
          FUZZ_CHECK(clipboard->text() == QStringLiteral("before"));
        }
        break;
      }
      case 15:
        Key(box, Qt::Key_Z, Qt::ControlModifier);
        model.typingRun = false;
        if (!model.undo.empty()) {
          UndoStep step = model.undo.back();
          model.undo.pop_back();
          model.now = step.before;
          model.redo.push_back(step);
          changed = true;
        }
        break;
      case 16:
        Key(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        model.typingRun = false;
        if (!model.redo.empty()) {
          UndoStep step = model.redo.back();
          model.redo.pop_back();
          model.now = step.after;
          model.undo.push_back(step);
          changed = true;
        }
        break;
      case 17:
        Key(box, Qt::Key_A, Qt::ControlModifier);
        model.typingRun = false;
        model.now.anchor = 0;
        model.now.caret = static_cast<qsizetype>(model.now.text.size());
        break;
      case 18: {
        const int which = in.Next();
        const Qt::Key keys[] = {Qt::Key_Home, Qt::Key_End,    Qt::Key_Up,
                                Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown};
        select = which & 0x80;
        Key(box, keys[which % 6], select ? Qt::ShiftModifier : Qt::NoModifier);
        model.typingRun = false;
        layoutMove = true;
        break;
      }
      case 19: {
        const qsizetype n = static_cast<qsizetype>(model.now.text.size()) + 1;
        const qsizetype a = in.Next() % n;
        const qsizetype c = in.Next() % n;
        box.setSelection(a, c);
        model.typingRun = false;
        model.now.anchor = model.Snap(a);
        model.now.caret = model.Snap(c);
        break;
      }
    }
    if (layoutMove) {
      FUZZ_CHECK(model.IsBoundary(box.cursorPosition()));
      if (select) {
        FUZZ_CHECK(box.anchorPosition() == model.now.anchor);
      } else {
        FUZZ_CHECK(box.anchorPosition() == box.cursorPosition());
      }
      model.now.caret = box.cursorPosition();
      model.now.anchor = box.anchorPosition();
    }
    if (trace) {
      std::fprintf(stderr, "step %d op %d: box \"%s\" %lld..%lld, model \"%s\" %lld..%lld\n", steps,
                   op, qPrintable(box.text().toUtf8().toPercentEncoding(" ")),
                   static_cast<long long>(box.anchorPosition()),
                   static_cast<long long>(box.cursorPosition()),
                   qPrintable(ToQString(model.now.text).toUtf8().toPercentEncoding(" ")),
                   static_cast<long long>(model.now.anchor),
                   static_cast<long long>(model.now.caret));
    }
    FUZZ_CHECK(BoxText(box) == model.now.text);
    FUZZ_CHECK(box.cursorPosition() == model.now.caret);
    FUZZ_CHECK(box.anchorPosition() == model.now.anchor);
    FUZZ_CHECK(changes == (changed ? 1 : 0));
    const std::vector<qsizetype> starts = box.lineStarts();
    FUZZ_CHECK(starts == box.freshLineStarts());
    FUZZ_CHECK(!starts.empty() && starts.front() == 0);
    for (std::size_t i = 1; i < starts.size(); ++i) {
      FUZZ_CHECK(starts[i] > starts[i - 1]);
      FUZZ_CHECK(model.IsBoundary(starts[i]));
    }
  }
  QObject::disconnect(counting);
  // The box paints what it holds, whatever that is.
  (void)box.viewport()->grab();
  return 0;
}
