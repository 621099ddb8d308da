// The file handlers of the main window: choosing the source file ("Обзор"), loading
// it at "Далее", and exporting the output box ("Экспорт").
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "files/filesystem.h"
#include "files/textfiles.h"
#include "platform/errorbox.h"
#include "platform/events.h"
#include "platform/longstep.h"
#include "textbox/textbox.h"
#include "ui_unit1.h"
#include "unit1.h"

// An interrupted export finished before the file was used (or at start): the user is told.
void TForm1::TellRecovered(const QStringList& recovered) {
  if (!recovered.isEmpty()) tainor::ShowNoticeBox(recovered.join(u'\n'), this);
}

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
  const QString path = OpenDialog1.FileName;
  QStringList recovered;
  // Read and decoded piece by piece on a thread of its own while the window paints and
  // takes no input; the progress box tells how much of the file is read.
  const QString text = tainor::LongStep(
      this, ui->Button1->property("progressText").toString(), [&](tainor::StepProgress& read) {
        tainor::TextFileLoad load(path);
        recovered = load.Recovered();
        while (load.Step()) {
          read.Set(static_cast<double>(load.BytesRead()) / std::max<qint64>(load.FileSize(), 1));
        }
        return load.TakeText();
      });
  TellRecovered(recovered);
  // Sets the box in one step, and only when the text differs: Memo1Change runs once or not at all.
  tainor::SetEditText(ui->Memo1, text);
}

void TForm1::Button4Click() {
  if (!SaveDialog1.Execute()) return;
  // A former export's "Экспорт завершен" goes, so that a failure of this one is not read
  // as its success.
  ui->Label20->hide();
  // Kept on failure, so that the next export offers the same name again.
  SaveDialog1.FileName = tainor::WithTxtExtension(SaveDialog1.FileName);
  // Shares the box's text; encoded and written piece by piece on a thread of its own while
  // the window paints and takes no input; the progress box tells how much is written.
  const QString path = SaveDialog1.FileName;
  const QString text = ui->memo2->text();
  QStringList recovered;
  tainor::LongStep(this, ui->Button4->property("progressText").toString(),
                   [&](tainor::StepProgress& written) {
                     constexpr qsizetype kPiece = qsizetype{4} << 20;
                     tainor::TextFileExport file(path, text);
                     recovered = file.Recovered();
                     for (qsizetype at = 0; at < text.size(); at += kPiece) {
                       file.Write(QStringView(text).sliced(at, std::min(kPiece, text.size() - at)));
                       written.Set(static_cast<double>(at + kPiece) / text.size());
                     }
                     file.Commit();
                   });
  TellRecovered(recovered);
  ui->Label20->show();
  SaveDialog1.FileName.clear();
}
