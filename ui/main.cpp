#include <QApplication>

#include "unit2.h"
#include "unit3.h"
#include "unit4.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  app.setApplicationDisplayName("TAINOR");
  Form2 = new TForm2(nullptr);
  Form3 = new TForm3(nullptr);
  Form4 = new TForm4(nullptr);
  return 0;
}
