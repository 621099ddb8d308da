#include "unit3.h"

#include "platform/forms.h"
#include "ui_unit3.h"

TForm3* Form3 = nullptr;

TForm3::TForm3(QWidget* owner) : QMainWindow(owner), ui_(std::make_unique<Ui::TForm3>()) {
  ui_->setupUi(this);
  tainor::SetFormBorder(this, tainor::TitleButtons::CloseAndMinimize);
}

TForm3::~TForm3() = default;

void TForm3::ShowIntro() {}
