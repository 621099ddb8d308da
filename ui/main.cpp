#include <QApplication>

#include "application.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  tainor::SetUpApplication(app);
  tainor::CreateForms();
  return tainor::RunApplication(app);
}
