#include "textbox/textlayout.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <QTextOption>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace tainor {

namespace {

enum Kind : quint8 { kPlain, kBlank, kTab, kBreak, kMark, kHigh };

const std::array<quint8, 0x10000>& Kinds() {
  static const std::array<quint8, 0x10000> kinds = [] {
    std::array<quint8, 0x10000> table{};
    for (int c = 0; c < 0x10000; ++c) {
      const QChar ch(static_cast<char16_t>(c));
      quint8 kind = kPlain;
      if (c == u'\t') {
        kind = kTab;
      } else if (TextDocument::IsBreak(ch)) {
        kind = kBreak;
      } else if (c == u' ') {
        kind = kBlank;
      } else if (ch.isHighSurrogate()) {
        kind = kHigh;
      } else if (ch.isMark() || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F)) {
        kind = kMark;  // marks, the zero-width joiner and variation selectors join what precedes
      }
      table[c] = kind;
    }
    return table;
  }();
  return kinds;
}

// Lines this many characters past an edit are left to the slices.
constexpr qsizetype kEditReach = 256 * 1024;
// How far past a character its line looks: an emoji sequence is measured whole, and Qt
// is asked for the character boundaries a little after the place where a word breaks. An
// edit can change the lines that looked at it, so wrapping starts again this far before it.
constexpr qsizetype kLookAhead = 64;
// The pieces of a single line are this wide.
constexpr double kPieceWidth = 1024;
// Shaped lines kept: a few screens.
constexpr qsizetype kShapedKept = 256;

// A regional indicator (half of a flag) at p.
bool IsRegionalIndicator(const QChar* s, qsizetype p, qsizetype n) {
  return p + 1 < n && s[p] == QChar(0xD83C) && s[p + 1] >= QChar(0xDDE6) &&
         s[p + 1] <= QChar(0xDDFF);
}

// Where an emoji's sequence that starts before `q` ends: skin tones, variation selectors,
// tags, and more emoji joined to it by ZWJ (a few dozen units at most).
qsizetype EmojiSequenceEnd(const QChar* s, qsizetype q, qsizetype n) {
  const qsizetype limit = std::min(n, q + 32);
  const qsizetype from = q;
  while (q < limit) {
    const char16_t c = s[q].unicode();
    const char16_t d = q + 1 < n ? s[q + 1].unicode() : 0;
    if (c == 0xFE0F) {
      q += 1;
    } else if (c == 0xD83C && d >= 0xDFFB && d <= 0xDFFF) {
      q += 2;  // a skin tone
    } else if (c == 0xDB40 && d >= 0xDC20 && d <= 0xDC7F) {
      q += 2;  // a tag
    } else if (c == 0x200D && QChar::isHighSurrogate(d) && q + 2 < n && s[q + 2].isLowSurrogate()) {
      q += 3;
    } else if (c == 0x200D && d >= 0x2000 && d < 0xD800) {
      q += 2;  // a symbol such as a heart joined
    } else {
      break;
    }
  }
  return q > limit ? from : q;
}

// Where a line that must break inside a word at `at` can end: the last character boundary
// at or before it after the line's start (itself a boundary), or where the line's first
// character ends when that one alone is wider than the line. Between two simple letters
// (Latin, Greek, Cyrillic, Hebrew and Arabic letters, CJK ideographs) there is always one;
// elsewhere Qt finds it, in the line and a little after.
qsizetype CharacterBoundaryBefore(const QString& text, qsizetype start, qsizetype at) {
  const auto simple = [](char16_t c) {
    return (c < 0x300 && c != u'\r') || (c >= 0x370 && c < 0x483) || (c >= 0x48A && c < 0x590) ||
           (c >= 0x5D0 && c <= 0x5F4) || (c >= 0x620 && c <= 0x64A) || (c >= 0x4E00 && c <= 0x9FFF);
  };
  if (at <= start || at >= text.size()) return at;
  if (simple(text[at - 1].unicode()) && simple(text[at].unicode())) return at;
  const qsizetype to = std::min(text.size(), at + kLookAhead);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + start,
                             static_cast<int>(to - start));
  finder.setPosition(static_cast<int>(at - start));
  if (finder.isAtBoundary()) return at;
  const qsizetype before = finder.toPreviousBoundary();
  if (before > 0) return start + before;
  finder.setPosition(0);
  const qsizetype after = finder.toNextBoundary();
  return after > 0 && start + after < to ? start + after : at;
}

}  // namespace

// The width rule: the advance of each character of one font, measured once per character,
// in 1/64 px: whole numbers add up at once, where the wrapping loop would wait on each
// floating-point sum.
struct TextLayout::Metrics {
  using Fixed = qint64;
  static constexpr double kUnit = 64;
  static Fixed ToFixed(double px) { return static_cast<Fixed>(std::lround(px * kUnit)); }

  explicit Metrics(const QFont& font) : fm(font) {
    advance.fill(-1);
    flags.fill(-1);
    lineHeight = std::max(1, qCeil(fm.height()));
    ascent = fm.ascent();
    tabStop = std::max<Fixed>(1, ToFixed(8 * fm.averageCharWidth()));
  }
  Fixed Of(char16_t c) {
    const qint32 a = advance[c];
    return a >= 0 ? a : Measure(c);
  }
  [[gnu::noinline]] Fixed Measure(char16_t c) {
    const quint8 kind = Kinds()[c];
    const QChar ch(c);
    const bool zeroWidth =
        kind == kBreak || (kind == kMark && ch.category() != QChar::Mark_SpacingCombining);
    advance[c] = zeroWidth ? 0 : static_cast<qint32>(ToFixed(fm.horizontalAdvance(ch)));
    return advance[c];
  }
  // Characters beyond the first 64 Ki (emoji, historic scripts): a small table of the
  // last ones met, in front of the measuring.
  Fixed OfPair(char16_t high, char16_t low) {
    const char32_t code = QChar::surrogateToUcs4(high, low);
    Pair& slot = pairs[code % pairs.size()];
    if (slot.code == code) return slot.advance;
    return MeasurePair(code);
  }
  [[gnu::noinline]] Fixed MeasurePair(char32_t code) {
    Pair& slot = pairs[code % pairs.size()];
    const char32_t units[1] = {code};
    const double px = fm.horizontalAdvance(QString::fromUcs4(units, 1));
    slot = {code, static_cast<qint32>(ToFixed(px))};
    return slot.advance;
  }
  // A flag from its two regional indicators (their low halves), measured whole.
  Fixed OfFlag(char16_t first, char16_t second) {
    qint32& slot = flags[(first - kFirstRegional) * 26 + (second - kFirstRegional)];
    if (slot < 0) {
      const QChar units[4] = {QChar(0xD83C), QChar(first), QChar(0xD83C), QChar(second)};
      slot = static_cast<qint32>(ToFixed(fm.horizontalAdvance(QString(units, 4))));
    }
    return slot;
  }
  // An emoji sequence, measured whole; the last few thousand met are kept.
  Fixed OfSequence(QStringView units) {
    if (units.size() == 4) {
      // An emoji with a skin tone: a small table in front, as for the pairs.
      const quint64 code = quint64(units[0].unicode()) << 48 | quint64(units[1].unicode()) << 32 |
                           quint64(units[2].unicode()) << 16 | units[3].unicode();
      Toned& slot = toned[(code ^ (code >> 29)) % toned.size()];
      if (slot.code != code) slot = {code, static_cast<qint32>(MeasureSequence(units))};
      return slot.advance;
    }
    return MeasureSequence(units);
  }
  [[gnu::noinline]] Fixed MeasureSequence(QStringView units) {
    const QString key = units.toString();
    const auto found = sequences.constFind(key);
    if (found != sequences.constEnd()) return *found;
    if (sequences.size() >= 4096) sequences.clear();
    const qint32 a = static_cast<qint32>(ToFixed(fm.horizontalAdvance(key)));
    sequences.insert(key, a);
    return a;
  }
  Fixed NextTab(Fixed x) const { return (x / tabStop + 1) * tabStop; }

  QFontMetricsF fm;
  std::array<qint32, 0x10000> advance;
  struct Pair {
    char32_t code = 0;
    qint32 advance = 0;
  };
  std::array<Pair, 4096> pairs{};
  static constexpr char16_t kFirstRegional = 0xDDE6;
  std::array<qint32, 26 * 26> flags;
  QHash<QString, qint32> sequences;
  struct Toned {
    quint64 code = 0;
    qint32 advance = 0;
  };
  std::array<Toned, 1024> toned{};
  int lineHeight;
  double ascent;
  Fixed tabStop;
};

struct TextLayout::Shaped {
  QTextLayout layout;
  bool rightToLeft = false;
  double naturalWidth = 0;
};

TextLayout::TextLayout(TextDocument& document) : document_(document) {
  observer_ = document_.addObserver([this](const TextDocument::Splice& s) { spliced(s); });
}

TextLayout::~TextLayout() { document_.removeObserver(observer_); }

TextLayout::Metrics& TextLayout::metrics() const {
  if (!metrics_) {
    // One table per font, shared by every box in it.
    static QHash<QString, std::weak_ptr<Metrics>> shared;
    const QString key = font_.key();
    metrics_ = shared.value(key).lock();
    if (!metrics_) {
      metrics_ = std::make_shared<Metrics>(font_);
      shared.insert(key, metrics_);
    }
  }
  return *metrics_;
}

int TextLayout::lineHeight() const { return metrics().lineHeight; }
double TextLayout::ascent() const { return metrics().ascent; }
double TextLayout::blankWidth() const { return metrics().Of(u' ') / Metrics::kUnit; }

void TextLayout::setFont(const QFont& font) {
  if (font == font_ && font.key() == font_.key()) return;
  font_ = font;
  metrics_.reset();
  reset();
}

void TextLayout::setWidth(double width) {
  if (width == width_) return;
  width_ = width;
  reset();
}

void TextLayout::setSingleLine(bool singleLine) {
  if (singleLine == singleLine_) return;
  singleLine_ = singleLine;
  reset();
}

void TextLayout::reset() {
  lefts_.clear();
  lines_.clear();
  frontier_ = 0;
  shaped_.clear();
}

// One visual line from its start: it ends at a line break, or where the next character
// would cross the width. Blanks never cross it; the line breaks after the last blank
// before the crossing character, or, in a word longer than the line, right before that
// character. A mark never starts a line.
// With a stop, the line is measured to there, whatever the width.
TextLayout::Wrapped TextLayout::wrapLine(qsizetype start, qsizetype stop) const {
  Metrics& m = metrics();
  // A single line is cut into pieces anywhere; line breaks are blanks there.
  using Fixed = Metrics::Fixed;
  const Fixed width = stop >= 0     ? std::numeric_limits<Fixed>::max() / 2
                      : singleLine_ ? Metrics::ToFixed(kPieceWidth)
                      : width_ > 0  ? static_cast<Fixed>(std::floor(width_ * Metrics::kUnit))
                                    : std::numeric_limits<Fixed>::max() / 2;
  const QString& text = document_.text();
  const QChar* s = text.constData();
  const qsizetype n = stop >= 0 ? stop : text.size();
  const auto& kinds = Kinds();
  Fixed x = 0;
  qsizetype lastBreak = -1;
  for (qsizetype p = start; p < n; ++p) {
    const char16_t c = s[p].unicode();
    Fixed w;
    qsizetype units = 1;
    switch (kinds[c]) {
      case kBreak:
        if (singleLine_) {
          w = m.Of(u' ');
          break;
        }
        if (c == u'\r' && p + 1 < n && s[p + 1] == u'\n') return {p + 2, true, x / Metrics::kUnit};
        return {p + 1, true, x / Metrics::kUnit};
      case kBlank:
        if (singleLine_) {
          w = m.Of(c);
          break;
        }
        x += m.Of(c);
        lastBreak = p + 1;
        continue;
      case kTab:
        if (singleLine_) {
          w = m.NextTab(x) - x;
          break;
        }
        x = m.NextTab(x);
        lastBreak = p + 1;
        continue;
      case kMark:
        x += m.Of(c);
        if (lastBreak == p) lastBreak = p + 1;
        continue;
      case kHigh:
        if (IsRegionalIndicator(s, p, n) && IsRegionalIndicator(s, p + 2, n)) {
          // A flag: two regional indicators drawn as one.
          w = m.OfFlag(s[p + 1].unicode(), s[p + 3].unicode());
          units = 4;
        } else if (p + 1 < n && s[p + 1].isLowSurrogate()) {
          const qsizetype end = EmojiSequenceEnd(s, p + 2, n);
          if (end > p + 2) {
            // An emoji with a skin tone, or emoji joined into one: drawn as one.
            w = m.OfSequence(QStringView(s + p, end - p));
            units = end - p;
          } else {
            w = m.OfPair(c, s[p + 1].unicode());
            units = 2;
          }
        } else {
          w = m.Of(c);
        }
        break;
      default:
        w = m.Of(c);
        break;
    }
    if (x + w > width && p > start) {
      if (lastBreak > start) return {lastBreak, false, x / Metrics::kUnit};
      const qsizetype end = CharacterBoundaryBefore(text, start, p);
      if (end == p) return {p, false, x / Metrics::kUnit};
      // The width up to there, by the same table (a piece's width places the next one).
      return {end, false, wrapLine(start, end).width};
    }
    x += w;
    p += units - 1;
  }
  return {n, false, x / Metrics::kUnit};
}

// Known lines up to the position and to the line asked for.
void TextLayout::extend(qsizetype untilPosition, qsizetype untilLine) const {
  const qsizetype n = document_.size();
  while (frontier_ >= 0 &&
         (frontier_ <= untilPosition || static_cast<qsizetype>(lines_.size()) <= untilLine)) {
    lines_.push_back(frontier_);
    const Wrapped line = wrapLine(frontier_);
    if (line.next >= n) {
      if (line.hardBreak && frontier_ < n) lines_.push_back(n);  // the empty last line
      frontier_ = -1;
    } else {
      frontier_ = line.next;
    }
  }
}

bool TextLayout::layoutSome(qsizetype characters) {
  if (frontier_ < 0) return false;
  extend(frontier_ + characters, 0);
  return frontier_ >= 0;
}

qsizetype TextLayout::estimatedLineCount() const {
  extend(0, 0);
  const qsizetype known = static_cast<qsizetype>(lines_.size());
  if (frontier_ < 0) return known;
  const double perLine = static_cast<double>(frontier_) / known;
  return known + 1 +
         static_cast<qsizetype>((document_.size() - frontier_) / std::max(1.0, perLine));
}

qsizetype TextLayout::lineCount() const {
  extend(std::numeric_limits<qsizetype>::max(), 0);
  return static_cast<qsizetype>(lines_.size());
}

qsizetype TextLayout::lineStart(qsizetype line) const {
  extend(0, line);
  line = std::clamp<qsizetype>(line, 0, static_cast<qsizetype>(lines_.size()) - 1);
  return lines_[line];
}

qsizetype TextLayout::lineEnd(qsizetype line) const {
  extend(0, line + 1);
  return line + 1 < static_cast<qsizetype>(lines_.size()) ? lines_[line + 1] : document_.size();
}

qsizetype TextLayout::contentEnd(qsizetype line) const {
  const qsizetype start = lineStart(line);
  const qsizetype end = lineEnd(line);
  if (singleLine_) return end;
  const QString& text = document_.text();
  if (end > start && TextDocument::IsBreak(text[end - 1])) {
    if (end - 2 >= start && text[end - 1] == u'\n' && text[end - 2] == u'\r') return end - 2;
    return end - 1;
  }
  return end;
}

qsizetype TextLayout::lineOf(qsizetype position) const {
  extend(position, 0);
  return std::upper_bound(lines_.begin(), lines_.end(), position) - lines_.begin() - 1;
}

bool TextLayout::softStart(qsizetype line) const {
  if (line <= 0 || singleLine_) return false;
  const qsizetype start = lineStart(line);
  return start > 0 && start < document_.size() + 1 &&
         !TextDocument::IsBreak(document_.text()[start - 1]);
}

std::vector<qsizetype> TextLayout::lineStarts() const {
  lineCount();
  return lines_;
}

// After text[position, position + removed) became `inserted` units: a line's breaks
// depend only on its start and the text after it up to the end of the first word of the
// next line, and kLookAhead units past that. So wrapping starts again two lines before
// the one kLookAhead before the edit if that place is at most one unit into its line,
// else one line before, and stops as soon as a line starts
// where an old one did, in the text after the edit: the old lines from there on only
// shift. Where the old lines were not known yet, or the edit reaches far, the frontier
// is left there for the slices.
void TextLayout::spliced(const TextDocument::Splice& splice) {
  shaped_.clear();
  const qsizetype n = document_.size();
  if (splice.removed == n - splice.inserted + splice.removed && splice.position == 0) {
    reset();  // the whole text replaced
    return;
  }
  if (lines_.empty()) {
    lefts_.clear();
    return;
  }
  const qsizetype position = splice.position;
  const qsizetype delta = splice.inserted - splice.removed;
  const qsizetype oldEnd = position + splice.removed;
  const qsizetype newEnd = position + splice.inserted;
  const qsizetype oldFrontier = frontier_;
  // The lines that looked at the edited text: those up to kLookAhead before it.
  const qsizetype reach = std::max<qsizetype>(0, position - kLookAhead);
  if (oldFrontier >= 0 && reach > oldFrontier) {
    // Past what is known: only the first word after the frontier matters to the lines.
    // (A single line is cut anywhere: only the character at the frontier matters.)
    const QChar* s = document_.text().constData();
    const auto& kinds = Kinds();
    bool beyond = singleLine_ && reach > oldFrontier + 2;
    for (qsizetype p = oldFrontier; p < reach && !beyond && !singleLine_; ++p) {
      const quint8 kind = kinds[s[p].unicode()];
      beyond = kind == kBlank || kind == kTab || kind == kBreak;
    }
    if (beyond) return;
  }
  qsizetype k = std::upper_bound(lines_.begin(), lines_.end(), reach) - lines_.begin() - 1;
  qsizetype into = reach - lines_[k];
  if (oldFrontier >= 0 && reach >= oldFrontier) {
    k = static_cast<qsizetype>(lines_.size());
    into = reach - oldFrontier;
  }
  k = std::max<qsizetype>(0, k - (into <= 1 ? 2 : 1));
  // The pieces of a single line before the first one wrapped again keep their places.
  if (static_cast<qsizetype>(lefts_.size()) > k + 1) lefts_.resize(k + 1);
  size_t j = std::lower_bound(lines_.begin(), lines_.end(), oldEnd) - lines_.begin();
  j = std::max(j, static_cast<size_t>(k + 1));
  std::vector<qsizetype> fresh;
  qsizetype start = lines_[k];
  size_t tail = lines_.size();
  qsizetype newFrontier = -1;
  for (;;) {
    const Wrapped line = wrapLine(start);
    if (line.next >= n) {
      if (line.hardBreak) fresh.push_back(n);
      break;
    }
    const qsizetype t = line.next;
    if (t >= newEnd) {
      while (j < lines_.size() && lines_[j] + delta < t) ++j;
      if (j < lines_.size() && lines_[j] + delta == t) {
        tail = j;
        break;
      }
    }
    // Met or passed the old frontier (the rest was not known anyway), or far enough.
    if (oldFrontier >= 0) {
      const qsizetype mapped = oldFrontier < position  ? oldFrontier
                               : oldFrontier >= oldEnd ? oldFrontier + delta
                                                       : newEnd;
      if (t >= mapped && (t >= newEnd || oldFrontier < position)) {
        newFrontier = t;
        break;
      }
    }
    if (t - position > kEditReach) {
      newFrontier = t;
      break;
    }
    fresh.push_back(t);
    start = t;
  }
  if (tail == lines_.size()) {
    lines_.resize(k + 1);
    lines_.insert(lines_.end(), fresh.begin(), fresh.end());
    frontier_ = newFrontier;
    return;
  }
  if (delta != 0) {
    for (size_t i = tail; i < lines_.size(); ++i) lines_[i] += delta;
    if (frontier_ >= 0) frontier_ += delta;
  }
  const auto first = lines_.begin() + k + 1;
  const auto last = lines_.begin() + static_cast<qsizetype>(tail);
  const qsizetype replaced = last - first;
  const qsizetype count = static_cast<qsizetype>(fresh.size());
  if (count <= replaced) {
    std::copy(fresh.begin(), fresh.end(), first);
    lines_.erase(first + count, last);
  } else {
    std::copy(fresh.begin(), fresh.begin() + replaced, first);
    lines_.insert(last, fresh.begin() + replaced, fresh.end());
  }
}

qsizetype TextLayout::lineAtX(double x) const {
  lineLeft(lineCount() - 1);
  const auto after = std::upper_bound(lefts_.begin(), lefts_.end(), x);
  return std::max<qsizetype>(0, after - lefts_.begin() - 1);
}

// ---- shaped lines ----------------------------------------------------------------------

namespace {

// The direction of a paragraph: its first strong character, looked for near the line.
bool RightToLeft(const QString& text, qsizetype from, qsizetype to) {
  constexpr qsizetype kLook = 1024;
  qsizetype start = from;
  while (start > 0 && from - start < kLook && !TextDocument::IsBreak(text[start - 1])) --start;
  if (start > 0 && !TextDocument::IsBreak(text[start - 1])) start = from;
  const qsizetype end = std::min(text.size(), std::max(to, start + kLook));
  for (qsizetype p = start; p < end; ++p) {
    const QChar c = text[p];
    if (TextDocument::IsBreak(c)) break;
    switch (c.direction()) {
      case QChar::DirL:
        return false;
      case QChar::DirR:
      case QChar::DirAL:
        return true;
      default:
        break;
    }
  }
  return false;
}

}  // namespace

TextLayout::Shaped& TextLayout::shapedLine(qsizetype line) const {
  const qsizetype start = lineStart(line);
  const auto found = shaped_.constFind(start);
  if (found != shaped_.constEnd()) return **found;
  if (shaped_.size() >= kShapedKept) shaped_.clear();
  const qsizetype end = contentEnd(line);
  const QString& text = document_.text();
  auto entry = std::make_shared<Shaped>();
  entry->rightToLeft = !singleLine_ && RightToLeft(text, start, end);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTabStopDistance(metrics().tabStop / Metrics::kUnit);
  option.setTextDirection(entry->rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
  QString piece = text.mid(start, end - start);
  if (singleLine_) {
    for (QChar& c : piece) {
      if (TextDocument::IsBreak(c)) c = u' ';
    }
  }
  entry->layout.setText(piece);
  entry->layout.setFont(font_);
  entry->layout.setTextOption(option);
  entry->layout.setCacheEnabled(true);
  entry->layout.beginLayout();
  QTextLine shapedLine = entry->layout.createLine();
  if (shapedLine.isValid()) {
    shapedLine.setLineWidth(std::numeric_limits<float>::max() / 4);
    // Every line at the font's own height, whatever fallback fonts its characters take.
    shapedLine.setPosition(QPointF(0, metrics().ascent - shapedLine.ascent()));
  }
  entry->layout.endLayout();
  entry->naturalWidth = shapedLine.isValid() ? shapedLine.naturalTextWidth() : 0;
  shaped_.insert(start, entry);
  return *entry;
}

const QTextLayout& TextLayout::shaped(qsizetype line) const { return shapedLine(line).layout; }

bool TextLayout::isRightToLeft(qsizetype line) const { return shapedLine(line).rightToLeft; }

double TextLayout::lineLeft(qsizetype line) const {
  if (singleLine_) {
    // The pieces before it, by the table of advances (what they were cut by).
    if (lefts_.empty()) lefts_.push_back(0);
    const qsizetype last = std::min(line, lineCount() - 1);
    while (static_cast<qsizetype>(lefts_.size()) <= last) {
      const qsizetype before = static_cast<qsizetype>(lefts_.size()) - 1;
      lefts_.push_back(lefts_.back() + wrapLine(lineStart(before)).width);
    }
    return lefts_[std::max<qsizetype>(0, last)];
  }
  const Shaped& s = shapedLine(line);
  if (!s.rightToLeft || width_ <= 0) return 0;
  return std::max(0.0, width_ - s.naturalWidth);
}

double TextLayout::xOf(qsizetype line, qsizetype position) const {
  const Shaped& s = shapedLine(line);
  const qsizetype start = lineStart(line);
  const qsizetype end = contentEnd(line);
  const QTextLine l = s.layout.lineAt(0);
  if (!l.isValid()) return lineLeft(line);
  const int at = static_cast<int>(std::clamp(position, start, end) - start);
  return lineLeft(line) + l.cursorToX(at);
}

qsizetype TextLayout::positionAt(qsizetype line, double x) const {
  const Shaped& s = shapedLine(line);
  const qsizetype start = lineStart(line);
  const qsizetype end = contentEnd(line);
  const QTextLine l = s.layout.lineAt(0);
  if (!l.isValid()) return start;
  const int at = l.xToCursor(x - lineLeft(line), QTextLine::CursorBetweenCharacters);
  return std::clamp<qsizetype>(start + at, start, end);
}

}  // namespace tainor
