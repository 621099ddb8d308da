// The file handlers of the main window: choosing the source file ("Обзор"), loading
// it at "Далее", and exporting the output box ("Экспорт").
#include <QLabel>
#include <QPushButton>

#include "files/filesystem.h"
#include "files/textfiles.h"
#include "platform/textbox.h"
#include "ui_unit1.h"
#include "unit1.h"

void TForm1::Button3Click() {
  const bool chosen = OpenDialog1.Execute() && tainor::FileExists(OpenDialog1.FileName);
  if (chosen) {
    ui->Label14->show();
    ui->Label15->hide();
    ui->Button1->setEnabled(true);
  } else {
    ui->Label15->show();
    ui->Label14->hide();
    ui->Button1->setEnabled(false);
  }
}

// Nothing was read at "Обзор": the file may have gone since, which fails here.
void TForm1::LoadSourceFile() {
  const QString text = tainor::LoadTextFile(OpenDialog1.FileName);
  // Sets the box in one step, and only when the text differs: Memo1Change runs once or not at all.
  ui->Memo1->setText(text);
}

void TForm1::Button4Click() {
  if (!SaveDialog1.Execute()) return;
  // Kept on failure, so that the next export offers the same name again.
  SaveDialog1.FileName = tainor::WithTxtExtension(SaveDialog1.FileName);
  tainor::ExportTextFile(SaveDialog1.FileName, ui->memo2->text());
  ui->Label20->show();
  SaveDialog1.FileName.clear();
}
