#include "unit1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "pages.h"
#include "platform/accessibility.h"
#include "platform/events.h"
#include "platform/forms.h"
#include "platform/longstep.h"
#include "platform/look.h"
#include "textbox/textbox.h"
#include "ui_unit1.h"
#include "unit2.h"
#include "unit3.h"
#include "unit4.h"

TForm1* Form1 = nullptr;
tainor::Operation Operation = tainor::Operation::Encrypt;

namespace {

constexpr int kKeyedCaesar = static_cast<int>(tainor::CipherKind::KeyedCaesar);

// The result taken out of the engine's string into one the output box keeps. For a moment
// both exist, so a long result's pages are given back to the system as soon as they are
// copied: the square's output of a 64 Mi-character text is 384 MiB, and would otherwise be
// held twice at the peak.
QString TakeResult(std::u16string&& result) {
  QString taken(static_cast<qsizetype>(result.size()), Qt::Uninitialized);
  constexpr std::size_t kPiece = std::size_t{1} << 20;  // characters
  const std::size_t size = result.size();
  char16_t* const source = result.data();
  auto* const target = reinterpret_cast<char16_t*>(taken.data());
  const auto page = static_cast<std::uintptr_t>(tainor::PageSize());
  // Only whole pages inside the text go, never the allocator's own words around it.
  std::uintptr_t released = (reinterpret_cast<std::uintptr_t>(source) + page - 1) & ~(page - 1);
  for (std::size_t at = 0; at < size; at += kPiece) {
    const std::size_t length = std::min(kPiece, size - at);
    std::memcpy(target + at, source + at, length * sizeof(char16_t));
    const std::uintptr_t copied =
        reinterpret_cast<std::uintptr_t>(source + at + length) & ~(page - 1);
    if (size > kPiece && copied > released) {
      tainor::ReleasePages(reinterpret_cast<void*>(released), copied - released);
      released = copied;
    }
  }
  result = std::u16string();
  return taken;
}

}  // namespace

TForm1::TForm1(QWidget* owner)
    : QMainWindow(owner),
      ui(std::make_unique<Ui::TForm1>()),
      OpenDialog1(tainor::FileDialog::Kind::Open, this),
      SaveDialog1(tainor::FileDialog::Kind::Save, this) {
  ui->setupUi(this);
  tainor::ApplyDesignedLook(this);
  tainor::SetUpAccessibility(this);
  tainor::SetFormBorder(this, tainor::TitleButtons::CloseAndMinimize);
  // A long text pasted into a box comes under the progress box, as a loaded file does.
  for (tainor::TextBox* box : {ui->Memo1, ui->Edit1}) {
    tainor::PasteAsLongSteps(box, QStringLiteral("Вставка..."));
  }

  using tainor::OnClick;
  OnClick(ui->N2, [this] { N2Click(); });
  OnClick(ui->N3, [this] { N3Click(); });
  OnClick(ui->N4, [this] { N4Click(); });
  OnClick(ui->N5, [this] { N5Click(); });
  OnClick(ui->N7, [this] { N7Click(); });
  OnClick(ui->N8, [this] { N8Click(); });
  tainor::OnUserCheck(ui->RadioButton1, [this] { RadioButton1Click(); });
  tainor::OnUserCheck(ui->RadioButton2, [this] { RadioButton2Click(); });
  OnClick(ui->Button1, [this] { Button1Click(); });
  OnClick(ui->Button2, [this] { Button2Click(); });
  OnClick(ui->Button3, [this] { Button3Click(); });
  OnClick(ui->Button4, [this] { Button4Click(); });
  OnClick(ui->Button5, [this] { Button5Click(); });
  OnClick(ui->Button6, [this] { Button6Click(); });
  tainor::OnTextChange(ui->Memo1, [this] { Memo1Change(); });
  tainor::OnTextChange(ui->Edit1, [this] { Edit1Change(); });
  tainor::OnUserPick(ui->ComboBox1, [this] { ComboBox1Change(); });
  tainor::OnKeyPress(ui->Edit1, [this](char16_t& key) { Edit1KeyPress(key); });
}

TForm1::~TForm1() = default;

void TForm1::closeEvent(QCloseEvent* event) {
  event->accept();
  QCoreApplication::exit(0);
}

void TForm1::ChooseOperation(tainor::Operation operation, const char* textProperty) {
  tainor::s.clear();
  Operation = operation;
  if (!tainor::AlphabetsReady) tainor::InitAlphabets();
  ui->Panel1->hide();
  ui->Panel2->show();
  ui->Panel3->hide();
  WorkReset();
  // The operation's texts are kept with each label in unit1.ui.
  for (QLabel* label : {ui->Label4, ui->Label6, ui->Label10, ui->Label16}) {
    tainor::SetCaption(label, label->property(textProperty).toString());
  }
  // The keyboard goes on where the new panel starts, not on the menu bar.
  ui->RadioButton1->setFocus();
}

void TForm1::N2Click() { ChooseOperation(tainor::Operation::Encrypt, "textEncrypt"); }

void TForm1::N3Click() { ChooseOperation(tainor::Operation::Decrypt, "textDecrypt"); }

void TForm1::N4Click() {
  close();
  Form2->close();
  Form3->close();
  Form4->close();
}

void TForm1::N5Click() {
  Form3->show();
  Form3->ShowIntro();
}

void TForm1::N7Click() { Form4->show(); }

void TForm1::N8Click() { Form2->show(); }

// Shared by "Шифровка", "Расшифровка" and "Назад". Emptying a non-empty input box
// runs Memo1Change, which leaves "Обработать" disabled.
void TForm1::WorkReset() {
  tainor::SetEditText(ui->Memo1, QString());
  ui->memo2->setText(QString());
  ui->Label26->hide();
  ui->Label20->hide();
  ui->Label14->hide();
  ui->Label15->hide();
  ui->Label18->setEnabled(false);
  ui->Edit1->setEnabled(false);
  tainor::SetEditText(ui->Edit1, QString());
  tainor::Uncheck(ui->RadioButton1);
  tainor::Uncheck(ui->RadioButton2);
  OpenDialog1.FileName.clear();
  SaveDialog1.FileName.clear();
  ui->Button1->setEnabled(false);
  ui->Button3->hide();
  ui->ComboBox1->setCurrentIndex(-1);
}

void TForm1::RadioButton1Click() {
  ui->Button3->hide();
  ui->Button1->setEnabled(true);
  OpenDialog1.FileName.clear();
  ui->Label14->hide();
  ui->Label15->hide();
}

void TForm1::RadioButton2Click() {
  ui->Button3->show();
  ui->Button1->setEnabled(false);
}

void TForm1::Button1Click() {
  ui->Panel3->show();
  ui->Panel2->hide();
  if (ui->RadioButton2->isChecked()) LoadSourceFile();
}

void TForm1::Button2Click() {
  ui->Button1->setEnabled(false);
  ui->Panel1->show();
  ui->Panel2->hide();
  tainor::Uncheck(ui->RadioButton1);
  tainor::Uncheck(ui->RadioButton2);
  OpenDialog1.FileName.clear();
  ui->Label14->hide();
  ui->Label15->hide();
}

void TForm1::Button5Click() {
  tainor::s.clear();
  ui->Panel1->hide();
  ui->Panel2->show();
  ui->Panel3->hide();
  WorkReset();
}

void TForm1::Button6Click() {
  const int cipher = ui->ComboBox1->currentIndex();
  if (cipher == -1) return;
  // Shares the box's text: nothing is copied until the engine takes it into s.
  const QString text = ui->Memo1->text();
  if (text.isEmpty()) return;
  // "Готово!" says that the output box holds this request's result: it goes while the
  // request runs and comes back, told anew, once the result is in. A key that fails leaves
  // it hidden, so the error box is never read as a success.
  ui->Label26->hide();
  ui->Button6->setEnabled(false);
  ui->Button4->setEnabled(true);
  const QString keyText = ui->Edit1->text();
  const auto kind = static_cast<tainor::CipherKind>(cipher);
  const tainor::Operation operation = Operation;
  // The cipher runs on a thread of its own while the window paints and takes no input; a
  // key that is no number raises its error here, with the output box as it was.
  const QString result =
      tainor::LongStep(this, ui->Button6->property("progressText").toString(), [&] {
        return TakeResult(
            tainor::ProcessText(text.toStdU16String(), kind, operation, keyText.toStdU16String()));
      });
  ui->memo2->setText(result);
  // The keyboard, and a screen reader with it, goes to the result; "Готово!" is told after
  // the box has been named, so that neither cuts the other short.
  ui->memo2->setFocus(Qt::OtherFocusReason);
  ui->Label26->show();
}

void TForm1::ComboBox1Change() {
  const int cipher = ui->ComboBox1->currentIndex();
  if (cipher != -1 && !ui->Memo1->isEmpty()) ui->Button6->setEnabled(true);
  if (cipher == kKeyedCaesar) {
    ui->Edit1->setEnabled(true);
    ui->Label18->setEnabled(true);
    ui->Button6->setEnabled(false);
  } else {
    ui->Edit1->setEnabled(false);
    ui->Label18->setEnabled(false);
    // Emptying a key that was typed runs Edit1Change, which disables "Обработать".
    tainor::SetEditText(ui->Edit1, QString());
  }
}

void TForm1::Edit1Change() {
  const bool ready =
      ui->ComboBox1->currentIndex() != -1 && !ui->Memo1->isEmpty() && !ui->Edit1->text().isEmpty();
  ui->Button6->setEnabled(ready);
}

void TForm1::Memo1Change() {
  const int cipher = ui->ComboBox1->currentIndex();
  ui->Label26->hide();
  if (cipher == kKeyedCaesar && !ui->Edit1->text().isEmpty()) ui->Button6->setEnabled(true);
  if (cipher != -1 && cipher != kKeyedCaesar) ui->Button6->setEnabled(true);
  if (ui->Memo1->isEmpty()) ui->Button6->setEnabled(false);
}

// Only digits and backspace reach the key box while the keyed cipher is chosen;
// control characters are discarded too, so a typed Ctrl+V pastes nothing.
void TForm1::Edit1KeyPress(char16_t& Key) {
  if (ui->ComboBox1->currentIndex() != kKeyedCaesar) return;
  const bool digit = Key >= u'0' && Key <= u'9';
  if (!digit && Key != u'\b') Key = 0;
}
