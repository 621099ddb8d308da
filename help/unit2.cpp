/*
 * Fills three labels from UTF-8 build constants and lets the one button close the window; setupUi
 * comes first because it creates the labels and the button.
 */
#include "unit2.h"

#include "buildinfo.h"
#include "platform/accessibility.h"
#include "platform/events.h"
#include "platform/forms.h"
#include "platform/look.h"
#include "ui_unit2.h"

TForm2* Form2 = nullptr;

TForm2::TForm2(QWidget* owner) : QWidget(owner), ui_(std::make_unique<Ui::TForm2>()) {
  ui_->setupUi(this);
  ui_->Label4->setText(QString::fromUtf8(tainor::buildinfo::kInstitutionName));
  ui_->Label2->setText(QString::fromUtf8(tainor::buildinfo::kAuthorName));
  ui_->Label5->setText(QString::fromUtf8(tainor::buildinfo::kSupervisorName));
  tainor::ApplyDesignedLook(this);
  tainor::SetUpAccessibility(this);
  tainor::OnClick(ui_->Button1, [this] { Button1Click(); });
  tainor::SetFormBorder(this, tainor::TitleButtons::None);
}

// Defined here, where Ui::TForm2 is complete, since unique_ptr cannot delete a type that is only
// forward-declared.
TForm2::~TForm2() = default;

void TForm2::Button1Click() { close(); }
