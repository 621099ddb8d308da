// The layout of a text box's document: where its visual lines start, and each visible
// line shaped by Qt (QTextLayout: bidirectional order, joining, emoji sequences).
//
// Lines wrap at the width after blanks; a word longer than the line breaks at the width,
// between characters (never inside a flag, an emoji sequence or a letter with its marks);
// blanks hang past the end. The line starts come from one table of character advances
// (the width rule), at memory speed; they are known from the start of the text up to a
// frontier that moves on demand (the lines asked for) and in slices (layoutSome), so a
// new text or a new width costs the lines on screen first. An edit wraps again from two
// lines before it until the old line starts come back. Only lines that are asked for
// are shaped, and a few of them are kept.
#pragma once

#include <QFont>
#include <QHash>
#include <QTextLayout>
#include <memory>
#include <vector>

#include "textbox/textdocument.h"

namespace tainor {

class TextLayout {
 public:
  explicit TextLayout(TextDocument& document);
  ~TextLayout();
  TextLayout(const TextLayout&) = delete;
  TextLayout& operator=(const TextLayout&) = delete;

  const TextDocument& document() const { return document_; }
  void setFont(const QFont& font);
  const QFont& font() const { return font_; }
  // The width lines wrap at; 0 wraps only at line breaks.
  void setWidth(double width);
  double width() const { return width_; }
  // One line, as a line edit shows its text: line breaks show as blanks, and the lines
  // are pieces of it side by side (each shaped alone, so a megabyte key costs what a
  // screen of it costs); lineLeft() tells where each piece starts.
  void setSingleLine(bool singleLine);
  bool isSingleLine() const { return singleLine_; }
  // The single line's piece at a distance from its start.
  qsizetype lineAtX(double x) const;
  int lineHeight() const;
  double ascent() const;

  // Lays out up to `characters` more of the text; true while some is left.
  bool layoutSome(qsizetype characters);
  bool isComplete() const { return frontier_ < 0; }
  qsizetype knownLineCount() const { return static_cast<qsizetype>(lines_.size()); }
  // The lines known, and a guess at the rest from the lines per character so far.
  qsizetype estimatedLineCount() const;
  // These lay out as far as they need.
  qsizetype lineCount() const;
  qsizetype lineStart(qsizetype line) const;
  // Where the line's characters end: before its line break, or at the next line's start.
  qsizetype contentEnd(qsizetype line) const;
  qsizetype lineEnd(qsizetype line) const;
  // The line that holds the position (a soft break's position starts the next line).
  qsizetype lineOf(qsizetype position) const;
  // The line starts after a soft break (no line break before it).
  bool softStart(qsizetype line) const;
  std::vector<qsizetype> lineStarts() const;

  // The line shaped by Qt, in a QTextLayout of the line's characters alone.
  const QTextLayout& shaped(qsizetype line) const;
  bool isRightToLeft(qsizetype line) const;
  // Where the line's text starts from the left (right-to-left lines are aligned right).
  double lineLeft(qsizetype line) const;
  double xOf(qsizetype line, qsizetype position) const;
  qsizetype positionAt(qsizetype line, double x) const;
  // The advance of a blank, for the mark of a selected line break.
  double blankWidth() const;

 private:
  struct Metrics;
  struct Shaped;
  struct Wrapped {
    qsizetype next;  // start of the following line
    bool hardBreak;  // the line ends with a line break
    double width;    // the advances of its characters
  };
  Metrics& metrics() const;
  Wrapped wrapLine(qsizetype start, qsizetype stop = -1) const;
  void extend(qsizetype untilPosition, qsizetype untilLine) const;
  void reset();
  void spliced(const TextDocument::Splice& splice);
  Shaped& shapedLine(qsizetype line) const;

  TextDocument& document_;
  int observer_ = 0;
  QFont font_;
  double width_ = 0;
  bool singleLine_ = false;
  mutable std::vector<double> lefts_;  // single line: where each known piece starts
  mutable std::shared_ptr<Metrics> metrics_;
  mutable std::vector<qsizetype> lines_;
  mutable qsizetype frontier_ = 0;  // the next line start not yet known; -1 when all are
  mutable QHash<qsizetype, std::shared_ptr<Shaped>> shaped_;
};

}  // namespace tainor
