#include "textboxclipboard.h"

#include <QClipboard>
#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>

#include "selectionmime.h"
#include "selectionreader.h"
#include "textbox/clipboard.h"
#include "textbox/textbox.h"

namespace tainor {

namespace {

// What other programs get: LF line ends, as the desktop's programs write them.
QString ForOtherPrograms(const QString& text) { return TextDocument::WithLf(text); }

}  // namespace

TextBoxClipboard::~TextBoxClipboard() { keepSelectionForPrimary(); }

void TextBoxClipboard::offerPrimary() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!box_.hasSelectedText() || !clipboard->supportsSelection()) return;
  keepSelectionForPrimary();
  auto* data = new SelectionMimeData(box_.document_, std::min(box_.anchor_, box_.caret_),
                                     std::max(box_.anchor_, box_.caret_));
  primary_ = data;
  clipboard->setMimeData(data, QClipboard::Selection);
}

void TextBoxClipboard::keepSelectionForPrimary() {
  if (auto* primary = qobject_cast<SelectionMimeData*>(primary_.data())) primary->keep();
  primary_ = nullptr;
}

QMimeData* TextBoxClipboard::selectionMimeData() const {
  auto* data = new QMimeData;
  data->setText(ForOtherPrograms(box_.selectedText()));
  return data;
}

void TextBoxClipboard::copy() const {
  if (!box_.hasSelectedText()) return;
  // The text for other programs is made beside the copy's bytes, off the window's thread.
  CopyText(box_.selectedText(), &ForOtherPrograms);
}

void TextBoxClipboard::cut() {
  if (box_.readOnly_ || !box_.hasSelectedText()) return;
  copy();
  box_.deleteSelection();
}

// Lines from other programs arrive with LF: they become lines as Return makes them. The
// text is read and converted on the thread the wait gives it where that can be done without
// Qt: a copy of this program's own is taken as it is (or when its own thread has made it);
// another program's is read on an X connection of the thread's own under X11. Elsewhere,
// or where that does not give it, Qt's clipboard is asked on the window's thread.
QString TextBoxClipboard::pastedText(QClipboard::Mode mode) const {
  QClipboard* clipboard = QGuiApplication::clipboard();
  const bool own =
      mode == QClipboard::Clipboard ? clipboard->ownsClipboard() : clipboard->ownsSelection();
  std::function<QString()> copied = own ? CopiedText(clipboard->mimeData(mode)) : nullptr;
  const std::optional<SelectionSource> source =
      own ? std::nullopt : OtherProgramsSelection(mode == QClipboard::Clipboard);
  QString raw;
  if (!copied && !source) raw = clipboard->text(mode);
  QString pasted;
  bool read = true;
  const auto work = [&] {
    if (copied) {
      raw = copied();
    } else if (source) {
      std::optional<QByteArray> bytes = ReadSelectionUtf8(*source);
      if (!bytes) {
        read = false;
        return;
      }
      raw = QString::fromUtf8(*bytes);
    }
    pasted = TextDocument::WithCrLf(raw);
  };
  if (wait_) {
    wait_(work);
  } else {
    work();
  }
  if (!read) pasted = TextDocument::WithCrLf(clipboard->text(mode));
  return pasted;
}

void TextBoxClipboard::paste() {
  if (box_.readOnly_) return;
  const QString pasted = pastedText(QClipboard::Clipboard);
  if (pasted.isEmpty()) return;
  box_.insertTyped(pasted, TextDocument::Edit::Replacing);
}

void TextBoxClipboard::pasteSelection() {
  const QString pasted = pastedText(QClipboard::Selection);
  if (!pasted.isEmpty()) box_.insertTyped(pasted, TextDocument::Edit::Replacing);
}

void TextBoxClipboard::startDrag() {
  movedByDrop_ = false;
  const qsizetype from = std::min(box_.anchor_, box_.caret_);
  const qsizetype to = std::max(box_.anchor_, box_.caret_);
  const quint64 revision = box_.document_.revision();
  auto* drag = new QDrag(&box_);
  drag->setMimeData(selectionMimeData());
  const Qt::DropAction done =
      drag->exec(box_.readOnly_ ? Qt::CopyAction : Qt::CopyAction | Qt::MoveAction,
                 box_.readOnly_ ? Qt::CopyAction : Qt::MoveAction);
  // Moved into another program: the text leaves this box.
  if (done == Qt::MoveAction && !movedByDrop_ && !box_.readOnly_ &&
      box_.document_.revision() == revision) {
    box_.edit(from, to - from, QString(), TextDocument::Edit::Other);
  }
}

void TextBoxClipboard::dragEnter(QDragEnterEvent* event) {
  if (box_.readOnly_ || !event->mimeData()->hasText()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
}

void TextBoxClipboard::dragMove(QDragMoveEvent* event) {
  if (box_.readOnly_ || !event->mimeData()->hasText()) {
    event->ignore();
    return;
  }
  bool atEnd = false;
  box_.dropCaret_ = box_.hit(event->position().toPoint(), &atEnd, true);
  const qsizetype from = std::min(box_.anchor_, box_.caret_);
  const qsizetype to = std::max(box_.anchor_, box_.caret_);
  // Not into the selection being dragged.
  if (event->source() == &box_ && box_.dropCaret_ > from && box_.dropCaret_ < to) {
    event->ignore();
  } else {
    event->acceptProposedAction();
  }
  box_.viewport()->update();
}

void TextBoxClipboard::dragLeave(QDragLeaveEvent*) {
  box_.dropCaret_ = -1;
  box_.viewport()->update();
}

void TextBoxClipboard::drop(QDropEvent* event) {
  const qsizetype at = box_.dropCaret_ >= 0 ? box_.dropCaret_ : box_.caret_;
  box_.dropCaret_ = -1;
  box_.viewport()->update();
  if (box_.readOnly_ || !event->mimeData()->hasText()) return;
  const QString dropped = TextDocument::WithCrLf(event->mimeData()->text());
  const qsizetype from = std::min(box_.anchor_, box_.caret_);
  const qsizetype to = std::max(box_.anchor_, box_.caret_);
  if (event->source() == &box_ && event->dropAction() == Qt::MoveAction && from != to) {
    // Moved inside the box: one step that takes the text out and puts it in at the drop.
    if (at >= from && at <= to) return;
    const QString moved = box_.text().mid(from, to - from);
    movedByDrop_ = true;
    event->acceptProposedAction();
    if (at < from) {
      box_.edit(at, to - at, moved + box_.text().mid(at, from - at), TextDocument::Edit::Other);
      box_.anchor_ = at;
      box_.caret_ = at + moved.size();
    } else {
      box_.edit(from, at - from, box_.text().mid(to, at - to) + moved, TextDocument::Edit::Other);
      box_.anchor_ = at - moved.size();
      box_.caret_ = at;
    }
    box_.viewport()->update();
    return;
  }
  event->acceptProposedAction();
  box_.anchor_ = box_.caret_ = at;
  box_.edit(at, 0, dropped, TextDocument::Edit::Other);
  box_.anchor_ = at;
  box_.viewport()->update();
}

}  // namespace tainor
