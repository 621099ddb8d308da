#include "unit4.h"

#include "platform/forms.h"
#include "ui_unit4.h"

TForm4* Form4 = nullptr;

TForm4::TForm4(QWidget* owner) : QWidget(owner), ui_(std::make_unique<Ui::TForm4>()) {
  ui_->setupUi(this);
  tainor::SetFormBorder(this, tainor::TitleButtons::None);
}

TForm4::~TForm4() = default;
