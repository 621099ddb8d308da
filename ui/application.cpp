#include "application.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QTimer>
#include <QTranslator>

#include <cstdio>

#include "appinfo.h"
#include "buildinfo.h"
#include "console.h"
#include "files/textfiles.h"
#include "platform/look.h"
#include "unit1.h"
#include "unit2.h"
#include "unit3.h"
#include "unit4.h"

namespace tainor {

namespace {

void SetUpFonts(QApplication& app) { app.setFont(WindowFont()); }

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

std::optional<int> AnswerCommandLine(int& argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) {
    arguments << QString::fromLocal8Bit(argv[i]);
  }
  QCommandLineParser parser;
  // Qt's options are single-dash words (-platform, -style): never read them as -p -l -a ...
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription(QStringLiteral(
      "Encipher and decipher short texts with four classical ciphers (Atbash, Caesar, a keyed\n"
      "Caesar and a 13 x 13 substitution square) in a window whose captions are in Russian.\n"
      "Qt's standard options (such as -platform or -style) are accepted as well.\n"
      "For files of any size on the command line, see tainor-cli(1)."));
  // Our own two options, not Qt's: its --help-all would need a display to list Qt's options.
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Show this help and exit."));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Show the version and exit."));
  parser.addOptions({help, version});
  // Anything else is left to QApplication, which knows Qt's options and ignores the rest.
  parser.parse(arguments);
  if (!parser.isSet(help) && !parser.isSet(version)) {
    return std::nullopt;
  }
  // A core application names the program in the usage line; it needs no display.
  const QCoreApplication core(argc, argv);
  QCoreApplication::setApplicationName(QString::fromUtf8(buildinfo::kProductName));
  QCoreApplication::setApplicationVersion(QString::fromUtf8(buildinfo::kProductVersion));
  // Under the version, the licence as GNU programs state it.
  const QString text =
      parser.isSet(help)
          ? parser.helpText()
          : QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion() +
                QStringLiteral(
                    "\nLicense GPL-3.0-or-later: GNU GPL version 3 or later "
                    "<https://gnu.org/licenses/gpl.html>.\n"
                    "This is free software: you are free to change and redistribute it.\n"
                    "There is NO WARRANTY, to the extent permitted by law.\n");
  return PrintToStandardOutput(text) ? 0 : 1;
}

void SetUpApplication(QApplication& app) {
  ApplyApplicationInfo(app);
  RemoveUnfinishedExportsOnSignals();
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
  // Exports a kill or a crash interrupted are finished first, over the window.
  QTimer::singleShot(0, Form1, [] { Form1->TellRecovered(RecoverInterruptedExports()); });
  const int code = app.exec();
  DestroyForms();
  return code;
}

}  // namespace tainor
