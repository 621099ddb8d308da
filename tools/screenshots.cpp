// Writes a PNG of each panel of the main window (and of the three other windows) into
// the folder named on the command line, so the windows can be looked at without a
// display. Drives the windows through their handlers, as a user would get there. Fails
// when a picture is not of its window's designed size (the size its border fixes).
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <cstdio>

#include "application.h"
#include "form1controls.h"
#include "testenv.h"
#include "textbox/textbox.h"
#include "unit1.h"
#include "unit2.h"
#include "unit3.h"
#include "unit4.h"

namespace {

bool Save(QWidget* window, const QDir& folder, const QString& name) {
  QApplication::processEvents();
  const QString path = folder.filePath(name + QStringLiteral(".png"));
  const QPixmap picture = window->grab();
  if (!picture.save(path)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  const QSize designed = window->minimumSize();
  if (designed != window->maximumSize() || picture.deviceIndependentSize().toSize() != designed) {
    std::fprintf(stderr, "%s is %dx%d, not of the designed size %dx%d\n", qPrintable(path),
                 picture.width(), picture.height(), designed.width(), designed.height());
    return false;
  }
  return true;
}

void Pick(QComboBox* list, int index) {
  list->setCurrentIndex(index);
  emit list->activated(index);
}

}  // namespace

int main(int argc, char* argv[]) {
  testenv::UseOffscreenUnlessTold();
  QApplication app(argc, argv);
  const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots"));
  if (!folder.mkpath(QStringLiteral("."))) {
    std::fprintf(stderr, "cannot create %s\n", qPrintable(folder.path()));
    return 1;
  }
  tainor::SetUpApplication(app);
  tainor::CreateForms();
  const Form1Controls ui(Form1);
  Form1->show();

  bool ok = Save(Form1, folder, QStringLiteral("form1-panel1-welcome"));
  ui.N2->trigger();
  ok &= Save(Form1, folder, QStringLiteral("form1-panel2-encrypt"));
  ui.RadioButton2->click();
  ui.Label15->show();
  ok &= Save(Form1, folder, QStringLiteral("form1-panel2-file"));
  ui.RadioButton1->click();
  ui.Button1->click();
  ok &= Save(Form1, folder, QStringLiteral("form1-panel3-empty"));
  ui.Memo1->setText(QStringLiteral("Привет, мир!\r\nHello, world!"));
  Pick(ui.ComboBox1, 2);
  ui.Edit1->setText(QStringLiteral("7"));
  ui.Button6->click();
  ui.Label20->show();
  ok &= Save(Form1, folder, QStringLiteral("form1-panel3-result"));
  ui.N3->trigger();
  ok &= Save(Form1, folder, QStringLiteral("form1-panel2-decrypt"));

  for (QWidget* form :
       {static_cast<QWidget*>(Form2), static_cast<QWidget*>(Form3), static_cast<QWidget*>(Form4)}) {
    form->show();
    ok &= Save(form, folder, form->objectName().toLower());
  }
  tainor::DestroyForms();
  return ok ? 0 : 1;
}
