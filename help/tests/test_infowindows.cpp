// The about and usage windows: their labels where and how the user sees them, the names
// from the build settings, no close box, and "Закрыть".
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "buildinfo.h"
#include "guitest.h"
#include "unit2.h"
#include "unit4.h"

namespace {

// Builds two windows, TForm2 and TForm4, and compares them with literal tables of label geometry,
// fonts and colours. The window tests pass a form through CheckWindow and CheckLabels; the close
// tests pass it to CheckClose, which shows it, clicks its button and shows it again. The QVERIFY
// and QCOMPARE macros leave only the function they stand in, so a failure inside a helper ends
// that helper and not the test that called it.
struct LabelRow {
  QString name;
  QPoint position;
  QString family;  // the family the label asks for
  int pixels;
  bool red;
};

// Finds each label by object name, so the order of the rows does not matter. The first mismatch
// ends the check and the rows after it are not looked at.
void CheckLabels(QWidget* form, const QList<LabelRow>& rows) {
  for (const LabelRow& row : rows) {
    auto* label = form->findChild<QLabel*>(row.name);
    QVERIFY2(label, qPrintable(row.name));
    QCOMPARE(label->pos(), row.position);
    QCOMPARE(label->font().family(), row.family);
    // pixelSize() is -1 for a font set in points, so this also requires the size to have been
    // given in pixels.
    QCOMPARE(label->font().pixelSize(), row.pixels);
    // Labels size themselves to their text.
    QCOMPARE(label->size(), label->sizeHint());
    // Only pure red counts: a row with red false accepts every other colour, not just black.
    const QColor colour = label->palette().color(QPalette::WindowText);
    QCOMPARE(colour == QColor(Qt::red), row.red);
  }
}

void CheckWindow(QWidget* form, const QString& caption, QSize client, QRect button) {
  QCOMPARE(form->windowTitle(), caption);
  QCOMPARE(form->size(), client);
  // Equal minimum and maximum sizes are what keep the window from being resized.
  QCOMPARE(form->minimumSize(), client);
  QCOMPARE(form->maximumSize(), client);
  // Left only by "Закрыть": no system menu, no close box, nothing to resize.
  const Qt::WindowFlags flags = form->windowFlags();
  QVERIFY(!(flags & Qt::WindowSystemMenuHint));
  QVERIFY(!(flags & Qt::WindowCloseButtonHint));
  QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
  QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
  auto* close = form->findChild<QPushButton*>(QStringLiteral("Button1"));
  QVERIFY(close);
  QCOMPARE(close->text(), QStringLiteral("Закрыть"));
  QCOMPARE(close->geometry(), button);
  // QFontInfo reports the font actually matched, while font().family() in CheckLabels gives back
  // just the name asked for. This fails if Tahoma resolves to another family.
  QCOMPARE(QFontInfo(close->font()).family(), QStringLiteral("Tahoma"));
  QCOMPARE(close->font().pixelSize(), 11);
}

// Show, "Закрыть", show again: hidden in between, unchanged afterwards.
void CheckClose(QWidget* form) {
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form));
  const QPoint place = form->pos();
  // The reference picture, taken after the window is exposed. The last check compares it pixel by
  // pixel, so a button still drawn as pressed would fail.
  const QImage before = form->grab().toImage();
  form->show();  // already shown: stays where it is
  QCOMPARE(form->pos(), place);
  QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
  QVERIFY(!form->isVisible());
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form));
  QCOMPARE(form->pos(), place);
  QCOMPARE(form->grab().toImage(), before);
}

// The name must belong to an existing label, because the result of the search is used without a
// check.
QString Text(QWidget* form, const char* name) { return form->findChild<QLabel*>(name)->text(); }

}  // namespace

// The window tests never show their form, so sizes, positions and fonts must be right as soon as
// the constructor returns.
class InfoWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  void aboutWindow() {
    TForm2 form(nullptr);
    CheckWindow(&form, QStringLiteral("О программе..."), {296, 307}, {87, 252, 115, 25});
    const QString tahoma = QStringLiteral("Tahoma");
    CheckLabels(&form, {{"Label4", {5, 8}, tahoma, 8, false},
                        {"Label1", {87, 32}, "Comic Sans MS", 21, true},
                        {"Label2", {8, 83}, tahoma, 19, false},
                        {"Label3", {27, 112}, tahoma, 11, false},
                        {"Label8", {27, 131}, tahoma, 11, false},
                        {"Label5", {8, 166}, tahoma, 19, false},
                        {"Label6", {27, 195}, tahoma, 11, false},
                        {"Label7", {27, 214}, tahoma, 11, false}});
    // The three names come from the build settings.
    QCOMPARE(Text(&form, "Label4"), QString::fromUtf8(tainor::buildinfo::kInstitutionName));
    QCOMPARE(Text(&form, "Label2"), QString::fromUtf8(tainor::buildinfo::kAuthorName));
    QCOMPARE(Text(&form, "Label5"), QString::fromUtf8(tainor::buildinfo::kSupervisorName));
    // The comparison above would also pass if both sides were empty; this demands a real author
    // name.
    QVERIFY(!Text(&form, "Label2").isEmpty());
    QCOMPARE(Text(&form, "Label8"), QStringLiteral("Учащийся 10 класса "));
    // The heading's stand-in font has Cyrillic letters.
    QVERIFY(QFontMetrics(form.findChild<QLabel*>("Label1")->font()).inFont(QChar(0x0420)));
  }

  void usageWindow() {
    TForm4 form(nullptr);
    CheckWindow(&form, QStringLiteral("Использование"), {342, 293}, {112, 253, 125, 25});
    const QString tahoma = QStringLiteral("Tahoma");
    CheckLabels(&form, {{"Label1", {24, 16}, tahoma, 15, false},
                        {"Label2", {8, 40}, tahoma, 15, false},
                        {"Label3", {8, 64}, tahoma, 15, false},
                        {"Label4", {24, 95}, tahoma, 19, false},
                        {"Label5", {152, 99}, tahoma, 15, false},
                        {"Label6", {8, 123}, tahoma, 15, false},
                        {"Label10", {8, 147}, tahoma, 15, false},
                        {"Label7", {24, 171}, tahoma, 15, false},
                        {"Label8", {8, 195}, tahoma, 15, false},
                        {"Label9", {8, 219}, tahoma, 15, false}});
    // These labels have no text, yet their places and fonts are still checked above. The name is
    // passed on as the failure message.
    for (const char* empty : {"Label1", "Label2", "Label3", "Label5", "Label10"}) {
      QVERIFY2(Text(&form, empty).isEmpty(), empty);
    }
    // One space, not an empty text, which is why this label is not in the loop.
    QCOMPARE(Text(&form, "Label6"), QStringLiteral(" "));
    QCOMPARE(Text(&form, "Label9"), QStringLiteral("\"Криптография\"."));
  }

  void closeHidesAbout() {
    TForm2 form(nullptr);
    CheckClose(&form);
  }
  void closeHidesUsage() {
    TForm4 form(nullptr);
    CheckClose(&form);
  }
};

GUITEST_MAIN(InfoWindowsTest)
#include "test_infowindows.moc"
