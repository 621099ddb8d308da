#include "platform/look.h"

#include "platform/accessibility.h"

#include <QAbstractItemView>
#include <QComboBox>

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QWidget>

namespace tainor {

namespace {

// Wine's Tahoma (Debian's fonts-wine) has Cyrillic but lies outside fontconfig's folders.
constexpr const char* kWineTahoma[] = {"tahoma.ttf", "tahomabd.ttf"};

// Liberation Sans is about 3 % wider than Tahoma: at full width "Извлечь информацию из
// файла" runs 3 px past its radio button's text room; at 97 % every caption fits.
constexpr int kTahomaStandInStretch = 97;

void ApplyPixelSize(QWidget* widget) {
  if (const QVariant size = widget->property("fontPixelSize"); size.isValid()) {
    QFont font = widget->font();
    font.setPixelSize(size.toInt());
    widget->setFont(DesignedFont(font));
  }
}

void ApplyRed(QWidget* widget) {
  if (!widget->property("red").toBool()) return;
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Active, QPalette::WindowText, Qt::red);
  palette.setColor(QPalette::Inactive, QPalette::WindowText, Qt::red);
  widget->setPalette(palette);
}

}  // namespace

void RegisterDesignFonts(const QString& wineFontFolder) {
  static const bool registered = [&wineFontFolder] {
    if (!QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) {
      for (const char* name : kWineTahoma) {
        const QString path = wineFontFolder + u'/' + QString::fromLatin1(name);
        if (QFile::exists(path)) QFontDatabase::addApplicationFont(path);
      }
    }
    const struct {
      const char* family;
      QStringList substitutes;
    } standIns[] = {
        // Liberation Sans comes closest to Tahoma's width (see DesignedFont); DejaVu
        // Sans is wider still.
        {"Tahoma", {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}},
        {"Times New Roman", {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")}},
        // No free look-alike with Cyrillic is at hand; DejaVu Sans comes closest in its
        // wide, round shapes.
        {"Comic Sans MS", {QStringLiteral("DejaVu Sans")}},
    };
    for (const auto& standIn : standIns) {
      const QString family = QString::fromLatin1(standIn.family);
      if (!QFontDatabase::hasFamily(family))
        QFont::insertSubstitutions(family, standIn.substitutes);
    }
    return true;
  }();
  (void)registered;
}

QFont DesignedFont(QFont font) {
  const QString tahoma = QStringLiteral("Tahoma");
  if (QFontDatabase::hasFamily(tahoma)) return font;
  // A font inherits the stretch of its parent's: set it either way.
  const bool standIn = font.family() == tahoma;
  font.setStretch(standIn ? kTahomaStandInStretch : int(QFont::Unstretched));
  return font;
}

QFont WindowFont() {
  RegisterDesignFonts();
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  return DesignedFont(font);
}

void ApplyDesignedLook(QWidget* form) {
  RegisterDesignFonts();
  // The form's font is set in full, so that every property of it reaches each control:
  // a desktop's fonts (a platform theme, QApplication::setFont) give buttons, lists,
  // boxes and menu bars fonts of their own, which only the properties set on a parent
  // override. Children that name no size of their own inherit the form's.
  QFont font = WindowFont();
  font.setResolveMask(QFont::AllPropertiesResolved);
  form->setFont(font);
  ApplyPixelSize(form);
  for (QWidget* widget : form->findChildren<QWidget*>()) {
    ApplyPixelSize(widget);
    ApplyRed(widget);
  }
  // Popup menus are windows of their own and inherit no font.
  for (QMenu* menu : form->findChildren<QMenu*>()) menu->setFont(form->font());
  // So is a list's popup.
  for (QComboBox* list : form->findChildren<QComboBox*>())
    list->view()->window()->setFont(list->font());
  // A picture box keeps its designed size; text labels fit their text.
  for (QLabel* label : form->findChildren<QLabel*>()) {
    if (label->pixmap().isNull()) label->adjustSize();
  }
}

void SetCaption(QLabel* label, const QString& text) {
  label->setText(text);
  label->adjustSize();
  UpdateDescriptions(label);
}

}  // namespace tainor
