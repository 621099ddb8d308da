#include "designfonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QWidget>

#include "buildinfo.h"

namespace tainor::help {

void RegisterDesignFonts() {
  static const bool registered = [] {
    if (!QFontDatabase::families().contains(QStringLiteral("Tahoma"))) {
      const QString dir = QString::fromUtf8(buildinfo::kWineFontsDir);
      QFontDatabase::addApplicationFont(dir + QStringLiteral("/tahoma.ttf"));
      QFontDatabase::addApplicationFont(dir + QStringLiteral("/tahomabd.ttf"));
    }
    // No free look-alike with Cyrillic letters is installed; DejaVu Sans comes closest in
    // its wide, round shapes.
    QFont::insertSubstitution(QStringLiteral("Comic Sans MS"), QStringLiteral("DejaVu Sans"));
    return true;
  }();
  (void)registered;
}

namespace {

void ApplyPixelSize(QWidget* widget) {
  const QVariant size = widget->property("fontPixelSize");
  if (!size.isValid()) return;
  QFont font = widget->font();
  font.setPixelSize(size.toInt());
  widget->setFont(font);
}

}  // namespace

void ApplyDesign(QWidget* form) {
  // The form first: children that name no size of their own inherit the form's.
  ApplyPixelSize(form);
  for (QWidget* child : form->findChildren<QWidget*>()) ApplyPixelSize(child);
  // Popup menus are windows of their own and inherit no font: they get the form's.
  for (QMenu* menu : form->findChildren<QMenu*>()) menu->setFont(form->font());
  for (QLabel* label : form->findChildren<QLabel*>()) {
    if (label->pixmap().isNull()) label->adjustSize();
  }
}

}  // namespace tainor::help
