/*
 * Sets fonts and colours on a form's descendants first, because label sizes depend on the font.
 */
#include "platform/look.h"

#include <QLabel>
#include <QWidget>

namespace tainor {

void ApplyDesignedLook(QWidget* form) {
  for (QWidget* widget : form->findChildren<QWidget*>()) {
    if (const QVariant size = widget->property("fontPixelSize"); size.isValid()) {
      QFont font = widget->font();
      font.setPixelSize(size.toInt());
      widget->setFont(font);
    }
    if (widget->property("red").toBool()) {
      QPalette palette = widget->palette();
      // Leaves the Disabled group untouched; setColor without a group would redden greyed text
      // too.
      palette.setColor(QPalette::Active, QPalette::WindowText, Qt::red);
      palette.setColor(QPalette::Inactive, QPalette::WindowText, Qt::red);
      widget->setPalette(palette);
    }
  }
  for (QLabel* label : form->findChildren<QLabel*>()) label->adjustSize();
}

void SetCaption(QLabel* label, const QString& text) {
  label->setText(text);
  // setText alone does not resize a label that no layout manages.
  label->adjustSize();
}

}  // namespace tainor
