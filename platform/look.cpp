#include "platform/look.h"

#include "platform/accessibility.h"

#include <QAbstractItemView>
#include <QComboBox>

#include <QEvent>
#include <QFile>
#include <QFocusFrame>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "textbox/textbox.h"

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
  for (const auto group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::WindowText,
                     ReadableRed(palette.color(group, QPalette::Window)));
  }
  widget->setPalette(palette);
}

// A text box's frame, drawn over the box on whole device pixels, and in the highlight's
// colour while the box has the keyboard. Qt's own frame lies under the viewport and the
// scroll bar, which at a fractional scale (1.25, 1.5) cover parts of it; and the style draws
// no focus on a scroll area. A focus frame, so that a screen reader takes it for no control.
class WholeFrame : public QFocusFrame {
 public:
  explicit WholeFrame(QAbstractScrollArea* box) : QFocusFrame(box), box_(box) {
    box->installEventFilter(this);
    setGeometry(box->rect());
    raise();
    show();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != box_) return false;
    switch (event->type()) {
      case QEvent::Resize:
        setGeometry(box_->rect());
        break;
      case QEvent::FocusIn:
      case QEvent::FocusOut:
      case QEvent::EnabledChange:
      case QEvent::PaletteChange:
        update();
        break;
      default:
        break;
    }
    return false;
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // In the device's own pixels: the outermost ones of the box, as thick as one pixel of
    // the design at the screen's scale, rounded down.
    const QTransform toDevice = painter.deviceTransform();
    const QRectF area = toDevice.mapRect(QRectF(rect()));
    painter.setWorldTransform(toDevice.inverted());
    const int left = qRound(area.left());
    const int top = qRound(area.top());
    const int right = qRound(area.right());
    const int bottom = qRound(area.bottom());
    const int thick = std::max(1, static_cast<int>(devicePixelRatioF()));
    const QPalette& pal = box_->palette();
    const bool focused = box_->hasFocus();
    // The style's frame colour, or its outline of a focused line edit.
    QColor colour = pal.color(QPalette::Window).darker(140).lighter(108);
    if (focused) {
      colour = pal.color(QPalette::Highlight).darker(125);
      if (colour.value() > 160) colour.setHsl(colour.hslHue(), colour.hslSaturation(), 160);
    }
    const auto ring = [&](int inset, const QColor& c) {
      const int l = left + inset;
      const int t = top + inset;
      const int w = right - left - 2 * inset;
      const int h = bottom - top - 2 * inset;
      painter.fillRect(l, t, w, thick, c);
      painter.fillRect(l, t + h - thick, w, thick, c);
      painter.fillRect(l, t, thick, h, c);
      painter.fillRect(l + w - thick, t, thick, h, c);
    };
    ring(0, colour);
    if (focused) {
      QColor inner = pal.color(QPalette::Highlight);
      inner.setAlpha(110);
      ring(thick, inner);
    }
  }

 private:
  QAbstractScrollArea* box_;
};

// WCAG's relative luminance and contrast ratio.
double Luminance(const QColor& colour) {
  const auto channel = [](double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
         0.0722 * channel(colour.blueF());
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
  for (QAbstractScrollArea* box : form->findChildren<QAbstractScrollArea*>()) {
    if (qobject_cast<TextBox*>(box) || qobject_cast<QPlainTextEdit*>(box)) new WholeFrame(box);
  }
  // A picture box keeps its designed size; text labels fit their text.
  for (QLabel* label : form->findChildren<QLabel*>()) {
    if (label->pixmap().isNull()) label->adjustSize();
  }
}

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableRed(const QColor& window) {
  const QColor designed(0xff, 0x00, 0x00);
  // A light window keeps the designed red; on a dark one it is lightened towards white,
  // one step of lightness at a time, until small text reads (4.5:1).
  if (window.lightness() >= 128) return designed;
  QColor red = designed;
  for (int lightness = designed.lightness(); lightness <= 255; ++lightness) {
    red = QColor::fromHsl(designed.hslHue(), designed.hslSaturation(), lightness);
    if (ContrastRatio(red, window) >= 4.5) break;
  }
  return red;
}

void SetCaption(QLabel* label, const QString& text) {
  label->setText(text);
  label->adjustSize();
  UpdateDescriptions(label);
}

}  // namespace tainor
