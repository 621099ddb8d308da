/*
 * Exits with the command line's answer if there is one, before QApplication needs a display.
 */
#include <QApplication>

#include "application.h"

int main(int argc, char* argv[]) {
  if (const auto answered = tainor::AnswerCommandLine(argc, argv)) {
    return *answered;
  }
  QApplication app(argc, argv);
  tainor::SetUpApplication(app);
  tainor::CreateForms();
  return tainor::RunApplication(app);
}
