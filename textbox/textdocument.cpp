#include "textbox/textdocument.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <functional>
#include <numeric>
#include <thread>
#include <vector>

namespace tainor {

namespace {

// Characters that start and end a character of their own next to each other: Latin,
// Greek and Cyrillic letters, digits and punctuation (no marks, no joiners, no halves).
bool IsSimple(char16_t c) {
  return (c < 0x300 && c != u'\r') || (c >= 0x370 && c < 0x483) || (c >= 0x48A && c < 0x590);
}

bool IsRegionalIndicator(const QString& text, qsizetype at) {
  return text[at] == u'\xD83C' && at + 1 < text.size() && text[at + 1] >= u'\xDDE6' &&
         text[at + 1] <= u'\xDDFF';
}

// The grapheme boundary after or before `position`, searched in a window of the text
// around it that grows until the boundary lies inside.
qsizetype GraphemeBoundary(const QString& text, qsizetype position, bool forward) {
  const qsizetype n = text.size();
  qsizetype reach = 32;
  for (;;) {
    qsizetype from = std::max<qsizetype>(0, position - reach);
    if (from > 0 && text[from].isLowSurrogate()) --from;
    // Flags pair their regional indicators from the run's start, and what stands before
    // the run counts too.
    if (IsRegionalIndicator(text, from) || (from >= 2 && IsRegionalIndicator(text, from - 2))) {
      while (from >= 2 && IsRegionalIndicator(text, from - 2)) from -= 2;
      from = std::max<qsizetype>(0, from - 8);
      if (from > 0 && text[from].isLowSurrogate()) --from;
    }
    const qsizetype to = std::min(n, position + reach);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + from,
                               static_cast<int>(to - from));
    finder.setPosition(static_cast<int>(position - from));
    const qsizetype found = forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
    if (found >= 0) {
      const qsizetype at = from + found;
      if (forward && (at < to || to == n)) return at;
      if (!forward && (at > from || from == 0)) return at;
    } else if ((forward && to == n) || (!forward && from == 0)) {
      return forward ? n : 0;
    }
    reach *= 4;
  }
}

enum class Kind { Blank, Separator, Letter };

// What a word step sees at a code unit. A mark or a joiner belongs to the character before
// it and so is of its kind: the diaeresis on a colon is punctuation, not a letter.
Kind KindAt(const QChar* s, qsizetype at) {
  while (at > 0 && (s[at].isMark() || s[at].unicode() == 0x200D)) --at;
  if (TextDocument::IsBlank(s[at])) return Kind::Blank;
  return TextDocument::IsWordSeparator(s[at]) ? Kind::Separator : Kind::Letter;
}

}  // namespace

bool TextDocument::IsWordSeparator(QChar c) {
  switch (c.unicode()) {
    case u'.':
    case u',':
    case u'?':
    case u'!':
    case u'@':
    case u'#':
    case u'$':
    case u':':
    case u';':
    case u'-':
    case u'<':
    case u'>':
    case u'[':
    case u']':
    case u'(':
    case u')':
    case u'{':
    case u'}':
    case u'=':
    case u'/':
    case u'+':
    case u'%':
    case u'&':
    case u'^':
    case u'*':
    case u'\'':
    case u'"':
    case u'`':
    case u'~':
    case u'|':
    case u'\\':
      return true;
    default:
      return false;
  }
}

namespace {

// Long texts (tens of megabytes are pasted and copied) are converted in pieces on several
// threads: each piece is counted, then written at its place in the one result. A piece never
// ends between CR and LF, so that each piece converts as it would inside the whole.
struct Pieces {
  explicit Pieces(QStringView text) {
    constexpr qsizetype kLong = qsizetype{1} << 20;
    const auto threads =
        static_cast<qsizetype>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    const qsizetype count = text.size() < kLong ? 1 : threads;
    cuts.push_back(0);
    for (qsizetype i = 1; i < count; ++i) {
      qsizetype cut = text.size() / count * i;
      if (text[cut - 1] == u'\r' && text[cut] == u'\n') ++cut;
      cuts.push_back(cut);
    }
    cuts.push_back(text.size());
  }
  std::size_t size() const { return cuts.size() - 1; }
  // Runs step(piece, from, to) for every piece, on threads of their own where there are
  // several.
  void run(const std::function<void(std::size_t, qsizetype, qsizetype)>& step) const {
    if (size() == 1) return step(0, cuts[0], cuts[1]);
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < size(); ++i) workers.emplace_back(step, i, cuts[i], cuts[i + 1]);
    for (std::thread& worker : workers) worker.join();
  }
  std::vector<qsizetype> cuts;
};

}  // namespace

// Both count first and then write into a text of the right size, at memory speed; a text
// that needs no change is shared, not copied.
QString TextDocument::WithCrLf(const QString& text) {
  const char16_t* const in = QStringView(text).utf16();
  const qsizetype size = text.size();
  const Pieces pieces(text);
  std::vector<qsizetype> lone(pieces.size() + 1, 0);  // lone CR and LF grow by one
  pieces.run([&](std::size_t piece, qsizetype from, qsizetype to) {
    qsizetype count = 0;
    for (qsizetype i = from; i < to; ++i) {
      if (in[i] > u'\r') continue;
      if (in[i] == u'\n' && (i == 0 || in[i - 1] != u'\r')) ++count;
      if (in[i] == u'\r' && (i + 1 == size || in[i + 1] != u'\n')) ++count;
    }
    lone[piece + 1] = count;
  });
  std::partial_sum(lone.begin(), lone.end(), lone.begin());
  if (lone.back() == 0) return text;
  QString out(size + lone.back(), Qt::Uninitialized);
  char16_t* const base = reinterpret_cast<char16_t*>(out.data());
  pieces.run([&](std::size_t piece, qsizetype from, qsizetype to) {
    char16_t* o = base + from + lone[piece];
    for (qsizetype i = from; i < to; ++i) {
      const char16_t c = in[i];
      if (c != u'\r' && c != u'\n') {
        *o++ = c;
        continue;
      }
      if (c == u'\r' && i + 1 < to && in[i + 1] == u'\n') ++i;
      *o++ = u'\r';
      *o++ = u'\n';
    }
  });
  return out;
}

QString TextDocument::WithLf(const QString& text) {
  const char16_t* const in = QStringView(text).utf16();
  const qsizetype size = text.size();
  if (!QStringView(text).contains(u'\r')) return text;
  const Pieces pieces(text);
  std::vector<qsizetype> pairs(pieces.size() + 1, 0);  // CR LF shrinks by one
  pieces.run([&](std::size_t piece, qsizetype from, qsizetype to) {
    qsizetype count = 0;
    for (qsizetype i = from; i + 1 < to; ++i) count += in[i] == u'\r' && in[i + 1] == u'\n';
    pairs[piece + 1] = count;
  });
  std::partial_sum(pairs.begin(), pairs.end(), pairs.begin());
  QString out(size - pairs.back(), Qt::Uninitialized);
  char16_t* const base = reinterpret_cast<char16_t*>(out.data());
  pieces.run([&](std::size_t piece, qsizetype from, qsizetype to) {
    char16_t* o = base + from - pairs[piece];
    for (qsizetype i = from; i < to; ++i) {
      if (in[i] != u'\r') {
        *o++ = in[i];
        continue;
      }
      if (i + 1 < to && in[i + 1] == u'\n') ++i;
      *o++ = u'\n';
    }
  });
  return out;
}

int TextDocument::addObserver(std::function<void(const Splice&)> observer) {
  observers_.emplace_back(++nextObserver_, std::move(observer));
  return nextObserver_;
}

void TextDocument::removeObserver(int id) {
  std::erase_if(observers_, [id](const auto& o) { return o.first == id; });
}

void TextDocument::splice(qsizetype position, qsizetype length, const QString& with) {
  // The whole text replaced (a paste over all of it) shares the new one instead of copying.
  if (position == 0 && length == text_.size()) {
    text_ = with;
  } else {
    text_.replace(position, length, with);
  }
  ++revision_;
  const Splice done{position, length, with.size()};
  for (const auto& observer : observers_) observer.second(done);
}

bool TextDocument::setText(const QString& text) {
  if (text == text_) return false;
  undo_.clear();
  redo_.clear();
  const qsizetype old = text_.size();
  text_ = text;
  ++revision_;
  const Splice done{0, old, text_.size()};
  for (const auto& observer : observers_) observer.second(done);
  return true;
}

bool TextDocument::joins(const Step& last, qsizetype position, qsizetype length,
                         const QString& with, Edit kind) const {
  if (kind == Edit::Typed) {
    return length == 0 && (last.kind == Edit::Typed || last.kind == Edit::Replacing) &&
           !last.inserted.isEmpty() && last.position + last.inserted.size() == position &&
           !IsBreak(last.inserted.back());
  }
  if (kind == Edit::Deleting) {
    // Delete again at the same place, or Backspace again just before it.
    return with.isEmpty() && last.kind == Edit::Deleting && last.inserted.isEmpty() &&
           (position == last.position || position + length == last.position);
  }
  return false;
}

bool TextDocument::replace(qsizetype position, qsizetype length, const QString& with, Edit kind) {
  position = std::clamp<qsizetype>(position, 0, text_.size());
  length = std::clamp<qsizetype>(length, 0, text_.size() - position);
  if (QStringView(text_).sliced(position, length) == with) return false;
  const QString removed = text_.mid(position, length);
  if (!undo_.empty() && joins(undo_.back(), position, length, with, kind)) {
    Step& last = undo_.back();
    if (kind == Edit::Typed) {
      last.inserted += with;
    } else if (position == last.position) {
      last.removed += removed;
    } else {
      last.removed.prepend(removed);
      last.position = position;
    }
  } else {
    undo_.push_back({position, removed, with, kind});
  }
  redo_.clear();
  splice(position, length, with);
  return true;
}

bool TextDocument::undo(Change* done, qsizetype* caret) {
  if (undo_.empty()) return false;
  Step step = std::move(undo_.back());
  undo_.pop_back();
  splice(step.position, step.inserted.size(), step.removed);
  *done = {step.position, step.inserted, step.removed};
  *caret = step.position + step.removed.size();
  step.kind = Edit::Other;  // nothing joins a step that came back
  redo_.push_back(std::move(step));
  return true;
}

bool TextDocument::redo(Change* done, qsizetype* caret) {
  if (redo_.empty()) return false;
  Step step = std::move(redo_.back());
  redo_.pop_back();
  splice(step.position, step.removed.size(), step.inserted);
  *done = {step.position, step.removed, step.inserted};
  *caret = step.position + step.inserted.size();
  undo_.push_back(std::move(step));
  return true;
}

qsizetype TextDocument::nextCharacter(qsizetype position) const {
  const qsizetype n = text_.size();
  if (position >= n) return n;
  if (position < 0) return 0;
  const char16_t c = text_[position].unicode();
  if (position + 1 == n) return n;
  // CR LF is one character; any other line break one of its own.
  if (c == u'\r' && text_[position + 1] == u'\n') return position + 2;
  if (IsBreak(QChar(c))) return position + 1;
  if (IsSimple(c) && IsSimple(text_[position + 1].unicode())) return position + 1;
  return GraphemeBoundary(text_, position, true);
}

qsizetype TextDocument::previousCharacter(qsizetype position) const {
  if (position <= 0) return 0;
  position = std::min(position, text_.size());
  const char16_t c = text_[position - 1].unicode();
  if (c == u'\n' && position >= 2 && text_[position - 2] == u'\r') return position - 2;
  if (IsBreak(QChar(c))) return position - 1;
  // A simple character starts a character of its own unless what stands before it joins
  // it (U+0600 and the other prepended signs take the digit after them).
  if (IsSimple(c)) {
    if (position == 1) return 0;
    const QChar before = text_[position - 2];
    if (IsSimple(before.unicode()) || IsBreak(before)) return position - 1;
  }
  return GraphemeBoundary(text_, position, false);
}

qsizetype TextDocument::snap(qsizetype position) const {
  position = std::clamp<qsizetype>(position, 0, text_.size());
  if (position == 0 || position == text_.size()) return position;
  const qsizetype after = nextCharacter(previousCharacter(position));
  return std::max(after, position);
}

qsizetype TextDocument::snapBack(qsizetype position) const {
  position = std::clamp<qsizetype>(position, 0, text_.size());
  if (position == 0 || position == text_.size()) return position;
  return std::min(position, previousCharacter(nextCharacter(position)));
}

qsizetype TextDocument::paragraphStart(qsizetype position) const {
  position = std::clamp<qsizetype>(position, 0, text_.size());
  const QChar* s = text_.constData();
  while (position > 0 && !IsBreak(s[position - 1])) --position;
  return position;
}

qsizetype TextDocument::paragraphEnd(qsizetype position) const {
  const qsizetype n = text_.size();
  position = std::clamp<qsizetype>(position, 0, n);
  const QChar* s = text_.constData();
  while (position < n && !IsBreak(s[position])) ++position;
  return position;
}

qsizetype TextDocument::nextParagraph(qsizetype position) const {
  const qsizetype n = text_.size();
  const qsizetype end = paragraphEnd(position);
  if (end >= n) return n;
  return text_[end] == u'\r' && end + 1 < n && text_[end + 1] == u'\n' ? end + 2 : end + 1;
}

qsizetype TextDocument::nextWord(qsizetype position) const {
  const qsizetype n = text_.size();
  if (position >= n) return n;
  const QChar* s = text_.constData();
  if (IsBreak(s[position])) return nextParagraph(position);
  const qsizetype end = paragraphEnd(position);
  qsizetype p = position;
  const Kind run = KindAt(s, p) == Kind::Separator ? Kind::Separator : Kind::Letter;
  while (p < end && KindAt(s, p) == run) ++p;
  while (p < end && KindAt(s, p) == Kind::Blank) ++p;
  return snap(p);
}

qsizetype TextDocument::previousWord(qsizetype position) const {
  if (position <= 0) return 0;
  position = std::min(position, text_.size());
  if (IsBreak(text_[position - 1])) return previousCharacter(position);
  return snapBack(wordStart(position, paragraphStart(position)));
}

qsizetype TextDocument::wordStart(qsizetype position, qsizetype start) const {
  const QChar* s = text_.constData();
  qsizetype p = position;
  while (p > start && KindAt(s, p - 1) == Kind::Blank) --p;
  const Kind run =
      p > start && KindAt(s, p - 1) == Kind::Separator ? Kind::Separator : Kind::Letter;
  while (p > start && KindAt(s, p - 1) == run) --p;
  return p;
}

std::pair<qsizetype, qsizetype> TextDocument::wordAt(qsizetype position, qsizetype reach) const {
  position = snap(position);
  const QChar* s = text_.constData();
  const qsizetype n = text_.size();
  const qsizetype floor = position - std::min(position, reach);
  const qsizetype ceiling = position + std::min(n - position, reach);
  qsizetype start = position;
  while (start > floor && !IsBreak(s[start - 1])) --start;
  qsizetype end = position;
  while (end < ceiling && !IsBreak(s[end])) ++end;
  // From just after the position back to a word's start; at the paragraph's end only
  // when a word ends there.
  qsizetype from = position;
  if (position > start && !(position == end && KindAt(s, position - 1) != Kind::Letter)) {
    from = snapBack(wordStart(position < end ? position + 1 : position, start));
  }
  if (from >= end) return {position, position};
  qsizetype to = from;
  const Kind run = KindAt(s, from);
  if (run != Kind::Blank) {
    while (to < end && KindAt(s, to) == run) ++to;
  }
  return {snapBack(from), snap(to)};
}

}  // namespace tainor
