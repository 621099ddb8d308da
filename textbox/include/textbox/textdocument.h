// The text of a text box with its edits: the text exactly as set, splices, the undo
// history and the boundaries a caret moves by. No widget and no font: the layout
// (textlayout.h) and the box (textbox.h) stand on it.
//
// Positions are offsets in UTF-16 code units. A character is a grapheme cluster as
// QTextBoundaryFinder finds it (a letter with its marks, a surrogate pair, an emoji
// sequence, a flag, CR LF); CR, LF, CR LF, U+2028 and U+2029 end a paragraph.
#pragma once

#include <QString>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace tainor {

class TextDocument {
 public:
  // How an edit joins the undo history, as Qt's own text boxes group their steps:
  // typed characters join the step before them when they follow on from its end,
  // single characters deleted with Backspace or Delete join a run of such deletes, and
  // typing goes on into a paste or a replaced selection.
  enum class Edit {
    Typed,      // typed characters (or an input method's commit) where nothing is selected
    Replacing,  // a paste, typing over a selection: a step of its own that typing may continue
    Deleting,   // one character by Backspace or Delete
    Other       // Return, a word deleted, a cut, a drop: a step of its own
  };
  // What an edit did: text[position, position + removed) became `inserted` units.
  struct Splice {
    qsizetype position;
    qsizetype removed;
    qsizetype inserted;
  };
  struct Change {
    qsizetype position;
    QString removed;
    QString inserted;
  };

  const QString& text() const { return text_; }
  qsizetype size() const { return text_.size(); }
  bool isEmpty() const { return text_.isEmpty(); }
  // Counts every change of the text.
  quint64 revision() const { return revision_; }

  // Replaces the whole text and forgets the history; false when it is the same text.
  bool setText(const QString& text);
  // One edit; false (and nothing recorded) when the text stays the same.
  bool replace(qsizetype position, qsizetype length, const QString& with, Edit kind);
  bool canUndo() const { return !undo_.empty(); }
  bool canRedo() const { return !redo_.empty(); }
  // Take back or do again one step; the change made, where the caret goes after it.
  bool undo(Change* done, qsizetype* caret);
  bool redo(Change* done, qsizetype* caret);

  // Told of every splice before the call that made it returns, until removed.
  int addObserver(std::function<void(const Splice&)> observer);
  void removeObserver(int id);

  // Character boundaries.
  qsizetype nextCharacter(qsizetype position) const;
  qsizetype previousCharacter(qsizetype position) const;
  // The character boundary at or after the position, and at or before it.
  qsizetype snap(qsizetype position) const;
  qsizetype snapBack(qsizetype position) const;

  // Words as Qt's text boxes have them: runs of letters, runs of ASCII punctuation
  // (".,?!@#$:;-<>[](){}=/+%&^*'\"`~|\\"), blanks between; a paragraph end is a stop.
  qsizetype nextWord(qsizetype position) const;      // Ctrl+Right
  qsizetype previousWord(qsizetype position) const;  // Ctrl+Left
  // The word a double-click at the position selects (empty where there is none), also the
  // word a screen reader is told at an offset; it looks no further than `reach` either way.
  std::pair<qsizetype, qsizetype> wordAt(qsizetype position, qsizetype reach = kWholeText) const;
  static constexpr qsizetype kWholeText = std::numeric_limits<qsizetype>::max() / 2;

  // Paragraphs: the start of the one holding the position, where its text ends (before
  // its break) and where the next one starts.
  qsizetype paragraphStart(qsizetype position) const;
  qsizetype paragraphEnd(qsizetype position) const;
  qsizetype nextParagraph(qsizetype position) const;

  static bool IsBreak(QChar c) {
    const char16_t u = c.unicode();
    return u == u'\r' || u == u'\n' || u == 0x2028 || u == 0x2029;
  }
  static bool IsBlank(QChar c) { return !IsBreak(c) && c.isSpace(); }
  static bool IsWordSeparator(QChar c);
  // Lone CR and LF as CR LF (what pasted lines become); the others stay.
  static QString WithCrLf(const QString& text);
  // CR LF and lone CR as LF (what other programs on this desktop are given).
  static QString WithLf(const QString& text);

 private:
  struct Step {
    qsizetype position;
    QString removed;
    QString inserted;
    Edit kind;
  };
  void splice(qsizetype position, qsizetype length, const QString& with);
  // Where the word before the position starts, no further back than `start`.
  qsizetype wordStart(qsizetype position, qsizetype start) const;
  bool joins(const Step& last, qsizetype position, qsizetype length, const QString& with,
             Edit kind) const;

  QString text_;
  quint64 revision_ = 0;
  std::vector<Step> undo_;
  std::vector<Step> redo_;
  std::vector<std::pair<int, std::function<void(const Splice&)>>> observers_;
  int nextObserver_ = 0;
};

}  // namespace tainor
