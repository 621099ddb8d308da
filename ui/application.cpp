#include "application.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QTranslator>

#include "appinfo.h"
#include "platform/look.h"
#include "unit1.h"
#include "unit2.h"
#include "unit3.h"
#include "unit4.h"

namespace tainor {

namespace {

void SetUpFonts(QApplication& app) {
  RegisterDesignFonts();
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  app.setFont(DesignedFont(font));
}

// Qt's own dialogs, buttons and error texts speak the desktop's language, as the system's
// dialogs do; the system's error texts follow the same locale.
void SetUpTranslation(QApplication& app) {
  auto* translator = new QTranslator(&app);
  if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(translator);
  } else {
    delete translator;
  }
}

}  // namespace

void SetUpApplication(QApplication& app) {
  ApplyApplicationInfo(app);
  SetUpFonts(app);
  SetUpTranslation(app);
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
