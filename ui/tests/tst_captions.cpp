// Every caption of a box of fixed size fits inside it, measured with the font really in
// use: the radio buttons, the buttons and the cipher list's items; and every label stays
// inside its panel or window. Runs once with Wine's Tahoma and once with the fallback
// (TAINOR_CAPTION_FONT=tahoma or fallback), since the program loads its fonts once; and
// with a desktop's font set before the windows are made (TAINOR_DESKTOP_FONT=large or
// small: a serif font of 20 or 7 points, bold and italic, for the whole application and
// for each kind of control, as a platform theme such as qt6ct, KDE's or GNOME's sets it),
// which no control may take.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>

#include "application.h"
#include "guitest.h"
#include "platform/look.h"
#include "unit1.h"
#include "unit2.h"
#include "unit3.h"
#include "unit4.h"

namespace {

QWidget* Form(const QString& name) {
  QWidget* const forms[] = {Form1, Form2, Form3, Form4};
  for (QWidget* form : forms) {
    if (form->objectName() == name) return form;
  }
  return nullptr;
}

// The width the style leaves for the caption inside the control.
int Room(QWidget* control, const QString& text) {
  QStyle* style = control->style();
  if (auto* radio = qobject_cast<QRadioButton*>(control)) {
    QStyleOptionButton option;
    option.initFrom(radio);
    option.text = text;
    return style->subElementRect(QStyle::SE_RadioButtonContents, &option, radio).width();
  }
  if (auto* button = qobject_cast<QPushButton*>(control)) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = text;
    return style->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
  }
  if (auto* list = qobject_cast<QComboBox*>(control)) {
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.editable = false;
    option.frame = true;
    option.currentText = text;
    // The chosen item is drawn one pixel in from each side of the edit field.
    return style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list)
               .width() -
           2;
  }
  // A label sizes itself to its text; it must not run past its panel or window.
  return control->parentWidget()->width() - control->x();
}

int Needed(QWidget* control, const QString& text) {
  if (qobject_cast<QLabel*>(control)) return control->sizeHint().width();
  return QFontMetrics(control->font()).horizontalAdvance(text);
}

// What a desktop's settings give: one font for the application and for the kinds of
// control a platform theme names.
void SetDesktopFont(int pointSize) {
  QFont font(QStringLiteral("DejaVu Serif"));
  font.setPointSize(pointSize);
  font.setBold(true);
  font.setItalic(true);
  QApplication::setFont(font);
  for (const char* kind : {"QPushButton", "QRadioButton", "QComboBox", "QMenuBar", "QMenu",
                           "QLabel", "QLineEdit", "QAbstractScrollArea", "QPlainTextEdit",
                           "QAbstractItemView", "QListView", "QComboMenuItem"}) {
    QApplication::setFont(font, kind);
  }
}

// The pixel size a widget is designed with: its own, or the nearest one above it, or the
// window font's.
int DesignedPixelSize(const QWidget* widget) {
  for (; widget; widget = widget->parentWidget()) {
    if (const QVariant size = widget->property("fontPixelSize"); size.isValid())
      return size.toInt();
  }
  return 11;
}

}  // namespace

class CaptionsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void fontInUse();
  void noDesktopFont_data();
  void noDesktopFont();
  void captionsFit_data();
  void captionsFit();

 private:
  bool fallback_ = false;
  bool systemTahoma_ = false;
  bool desktopFont_ = false;
};

void CaptionsTest::initTestCase() {
  fallback_ = qEnvironmentVariable("TAINOR_CAPTION_FONT") == QStringLiteral("fallback");
  systemTahoma_ = QFontDatabase::hasFamily(QStringLiteral("Tahoma"));
  if (fallback_) {
    const QTemporaryDir noWineFonts;
    tainor::RegisterDesignFonts(noWineFonts.path());
  }
  tainor::SetUpApplication(*qApp);
  const QString desktop = qEnvironmentVariable("TAINOR_DESKTOP_FONT");
  desktopFont_ = !desktop.isEmpty();
  if (desktopFont_) SetDesktopFont(desktop == QStringLiteral("large") ? 20 : 7);
  tainor::CreateForms();
  // A desktop may change its font while the program runs, too.
  if (desktopFont_) SetDesktopFont(desktop == QStringLiteral("large") ? 20 : 7);
}

void CaptionsTest::cleanupTestCase() { tainor::DestroyForms(); }

void CaptionsTest::fontInUse() {
  const QString family = QFontInfo(Form1->font()).family();
  if (fallback_) {
    TAINOR_SKIP_UNDER_WINE_FONTS("which family stands in for a missing Tahoma");
    if (systemTahoma_) QSKIP("a Tahoma is installed for the whole system: no fallback to measure");
    QCOMPARE(family, QStringLiteral("Liberation Sans"));
  } else {
    if (family != QStringLiteral("Tahoma")) QSKIP("Wine's Tahoma (fonts-wine) is not installed");
    QCOMPARE(family, QStringLiteral("Tahoma"));
  }
}

void CaptionsTest::noDesktopFont_data() {
  QTest::addColumn<QString>("form");
  QTest::addColumn<QString>("control");
  if (!desktopFont_) return;
  for (QWidget* form : {static_cast<QWidget*>(Form1), static_cast<QWidget*>(Form2),
                        static_cast<QWidget*>(Form3), static_cast<QWidget*>(Form4)}) {
    QList<QWidget*> widgets = form->findChildren<QWidget*>();
    for (auto* list : form->findChildren<QComboBox*>()) widgets << list->view();
    for (QWidget* widget : widgets) {
      if (widget->objectName().isEmpty() || widget->objectName().startsWith(u"qt_")) continue;
      const QString name = form->objectName() + u'.' + widget->objectName();
      QTest::newRow(name.toUtf8().constData()) << form->objectName() << widget->objectName();
    }
  }
}

// Every named control of every window, its menus and the cipher list's popup keep the
// designed font and size whatever the desktop sets.
void CaptionsTest::noDesktopFont() {
  if (!desktopFont_) QSKIP("no desktop font set (TAINOR_DESKTOP_FONT)");
  QFETCH(QString, form);
  QFETCH(QString, control);
  auto* widget = Form(form)->findChild<QWidget*>(control);
  QVERIFY(widget);
  const QFont font = widget->font();
  QVERIFY2(font.family() != QStringLiteral("DejaVu Serif"), qPrintable(font.toString()));
  QVERIFY(!font.bold());
  QVERIFY(!font.italic());
  QCOMPARE(QFontInfo(font).pixelSize(), DesignedPixelSize(widget));
}

void CaptionsTest::captionsFit_data() {
  QTest::addColumn<QString>("form");
  QTest::addColumn<QString>("control");
  QTest::addColumn<QString>("text");
  const auto row = [](QWidget* form, QWidget* control, const QString& text) {
    const QString name = form->objectName() + u'.' + control->objectName() + u' ' + text;
    QTest::newRow(name.toUtf8().constData()) << form->objectName() << control->objectName() << text;
  };
  for (QWidget* form : {static_cast<QWidget*>(Form1), static_cast<QWidget*>(Form2),
                        static_cast<QWidget*>(Form3), static_cast<QWidget*>(Form4)}) {
    for (auto* radio : form->findChildren<QRadioButton*>()) row(form, radio, radio->text());
    for (auto* button : form->findChildren<QPushButton*>()) row(form, button, button->text());
    for (auto* list : form->findChildren<QComboBox*>()) {
      for (int i = 0; i < list->count(); ++i) row(form, list, list->itemText(i));
      row(form, list, list->placeholderText());
    }
    for (auto* label : form->findChildren<QLabel*>()) {
      if (label->pixmap().isNull() && !label->text().trimmed().isEmpty()) {
        row(form, label, label->text());
      }
    }
  }
  // The operation texts of the headings and lines set by the menu.
  for (const char* name : {"Label4", "Label6", "Label10", "Label16"}) {
    auto* label = Form1->findChild<QLabel*>(QString::fromLatin1(name));
    for (const char* property : {"textEncrypt", "textDecrypt"}) {
      row(Form1, label, label->property(property).toString());
    }
  }
}

void CaptionsTest::captionsFit() {
  TAINOR_SKIP_UNDER_WINE_FONTS("the captions' widths in pixels");
  QFETCH(QString, form);
  QFETCH(QString, control);
  QFETCH(QString, text);
  auto* widget = Form(form)->findChild<QWidget*>(control);
  QVERIFY(widget);
  if (auto* label = qobject_cast<QLabel*>(widget)) tainor::SetCaption(label, text);
  const int needed = Needed(widget, text);
  const int room = Room(widget, text);
  QVERIFY2(needed <= room, qPrintable(QStringLiteral("%1 px of text in %2 px, font %3")
                                          .arg(needed)
                                          .arg(room)
                                          .arg(QFontInfo(widget->font()).family())));
}

static guitest::Offscreen offscreen;
QTEST_MAIN(CaptionsTest)
#include "tst_captions.moc"
