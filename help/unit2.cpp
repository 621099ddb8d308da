#include "unit2.h"

#include "platform/forms.h"
#include "ui_unit2.h"

TForm2* Form2 = nullptr;

TForm2::TForm2(QWidget* owner) : QWidget(owner), ui_(std::make_unique<Ui::TForm2>()) {
  ui_->setupUi(this);
  tainor::SetFormBorder(this, tainor::TitleButtons::None);
}

TForm2::~TForm2() = default;
