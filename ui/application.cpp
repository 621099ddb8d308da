#include "application.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QPalette>

#include "appinfo.h"
#include "unit1.h"
#include "unit2.h"
#include "unit3.h"
#include "unit4.h"

namespace tainor {

namespace {

// Wine's Tahoma (Debian's fonts-wine) has Cyrillic but lies outside fontconfig's folders.
constexpr const char* kWineTahoma[] = {"/usr/share/wine/fonts/tahoma.ttf",
                                       "/usr/share/wine/fonts/tahomabd.ttf"};

void SetUpFonts(QApplication& app) {
  if (!QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) {
    for (const char* path : kWineTahoma) {
      if (QFile::exists(QString::fromLatin1(path))) {
        QFontDatabase::addApplicationFont(QString::fromLatin1(path));
      }
    }
  }
  // Free stand-ins with Cyrillic for fonts that are not installed.
  const struct {
    const char* family;
    QStringList substitutes;
  } standIns[] = {
      {"Tahoma", {QStringLiteral("DejaVu Sans")}},
      {"Times New Roman", {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")}},
      {"Comic Sans MS", {QStringLiteral("DejaVu Sans")}},
  };
  for (const auto& standIn : standIns) {
    const QString family = QString::fromLatin1(standIn.family);
    if (!QFontDatabase::hasFamily(family)) QFont::insertSubstitutions(family, standIn.substitutes);
  }

  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  app.setFont(font);
}

}  // namespace

void SetUpApplication(QApplication& app) {
  ApplyApplicationInfo(app);
  SetUpFonts(app);
  QPalette palette = app.palette();
  for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Window, palette.color(group, QPalette::Button));
  }
  app.setPalette(palette);
}

void CreateForms() {
  Form1 = new TForm1();
  Form2 = new TForm2(Form1);
  Form3 = new TForm3(Form1);
  Form4 = new TForm4(Form1);
}

void DestroyForms() {
  // The secondary windows belong to Form1 and go with it.
  delete Form1;
  Form1 = nullptr;
  Form2 = nullptr;
  Form3 = nullptr;
  Form4 = nullptr;
}

int RunApplication(QApplication& app) {
  Form1->show();
  const int code = app.exec();
  DestroyForms();
  return code;
}

}  // namespace tainor
