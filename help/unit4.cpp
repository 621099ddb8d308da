#include "unit4.h"

#include "platform/accessibility.h"
#include "platform/events.h"
#include "platform/forms.h"
#include "platform/look.h"
#include "ui_unit4.h"

TForm4* Form4 = nullptr;

TForm4::TForm4(QWidget* owner) : QWidget(owner), ui_(std::make_unique<Ui::TForm4>()) {
  ui_->setupUi(this);
  // uic drops a text that is only blanks, so the one-blank label gets it here.
  ui_->Label6->setText(QStringLiteral(" "));
  tainor::ApplyDesignedLook(this);
  tainor::SetUpAccessibility(this);
  tainor::OnClick(ui_->Button1, [this] { Button1Click(); });
  tainor::SetFormBorder(this, tainor::TitleButtons::None);
}

TForm4::~TForm4() = default;

void TForm4::Button1Click() { close(); }
