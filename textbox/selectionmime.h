// What a text box hands to the X11 PRIMARY selection and to a drag: the selected text,
// made only when another program asks for it, so that selecting costs nothing however
// long the selection. The box calls keep() before its text changes or it goes.
#pragma once

#include <QMimeData>

#include "textbox/textdocument.h"

namespace tainor {

class SelectionMimeData : public QMimeData {
  Q_OBJECT

 public:
  SelectionMimeData(const TextDocument& document, qsizetype from, qsizetype to);
  // Takes the text now, if it was not taken yet: the document's text is shared, not copied,
  // so that keeping costs nothing however long the selection (the box's next edit makes its
  // own copy); the piece is cut out and converted when another program asks.
  void keep();

  QStringList formats() const override;
  bool hasFormat(const QString& mimeType) const override;

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

 private:
  const TextDocument* document_;
  qsizetype from_;
  qsizetype to_;
  QString whole_;  // the document's text when it was kept
  mutable QString text_;
  mutable bool taken_ = false;
  mutable bool made_ = false;
};

}  // namespace tainor
