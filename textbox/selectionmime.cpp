/*
 * Captures the document's whole text at keep() or the first supported request, whichever comes
 * first; that request also cuts and converts the piece later ones reuse.
 */
#include "selectionmime.h"

#include "textbox/clipboard.h"

namespace tainor {

SelectionMimeData::SelectionMimeData(const TextDocument& document, qsizetype from, qsizetype to)
    : document_(&document), from_(from), to_(to) {}

void SelectionMimeData::keep() {
  // from_ and to_ fit only the text first taken.
  if (taken_) return;
  whole_ = document_->text();
  taken_ = true;
}

QStringList SelectionMimeData::formats() const {
  return {QStringLiteral("text/plain"), QStringLiteral("text/plain;charset=utf-8")};
}

bool SelectionMimeData::hasFormat(const QString& mimeType) const {
  return formats().contains(mimeType);
}

QVariant SelectionMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
  if (!hasFormat(mimeType)) return QVariant();
  const_cast<SelectionMimeData*>(this)->keep();
  if (!made_) {
    // Cut before converting: the offsets count CR LF as two units, WithLf leaves one.
    text_ = TextDocument::WithLf(whole_.mid(from_, to_ - from_));
    made_ = true;
  }
  if (type.id() == QMetaType::QByteArray || mimeType.contains(u"charset")) {
    return Utf8ForOthers(text_);
  }
  return text_;
}

}  // namespace tainor
