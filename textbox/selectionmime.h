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
  // Takes the text now, if it was not taken yet.
  void keep();

  QStringList formats() const override;
  bool hasFormat(const QString& mimeType) const override;

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

 private:
  const TextDocument* document_;
  qsizetype from_;
  qsizetype to_;
  mutable QString text_;
  mutable bool taken_ = false;
};

}  // namespace tainor
