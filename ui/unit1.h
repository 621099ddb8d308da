// The main window: three panels at one place, one shown at a time. The menu chooses
// the direction (Operation) and opens the source panel; "Далее" opens the processing
// panel, loading the chosen file into the input box Memo1 if asked; "Обработать"
// hands Memo1's text, the chosen cipher, Operation and the key box's text to the
// engine's ProcessText and writes the result into memo2; "Экспорт" writes memo2 to a file.
//
// Controls are reached from member functions through `ui`, by the names of unit1.ui:
// ui->Panel1, ui->Memo1, ui->memo2, ui->ComboBox1, ui->Edit1, ui->Button6, ui->Label14,
// ui->N2, ... (include "ui_unit1.h" for their types; code outside this library reaches
// them by name through form1controls.h). Read the text boxes' whole text with text() of
// tainor::TextBox (textbox/textbox.h); set a box with a change handler through
// tainor::SetEditText (platform/events.h), which raises the handler's error there. Every handler is
// connected through the platform layer, so an error thrown in it ends it and shows the error box.
#pragma once

#include <tainor/engine.h>
#include <QMainWindow>
#include <memory>

#include "files/filedialogs.h"

namespace Ui {
class TForm1;
}

// The direction chosen in the menu; kept until the next choice.
extern tainor::Operation Operation;

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* owner = nullptr);
  ~TForm1() override;

  std::unique_ptr<Ui::TForm1> ui;
  tainor::FileDialog OpenDialog1;
  tainor::FileDialog SaveDialog1;

  // Menu.
  void N2Click();
  void N3Click();
  void N4Click();
  void N5Click();
  void N7Click();
  void N8Click();
  // Source panel.
  void RadioButton1Click();
  void RadioButton2Click();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  // The loading step of "Далее" when "Извлечь информацию из файла" is checked.
  void LoadSourceFile();
  // Processing panel.
  void Button4Click();
  void Button5Click();
  void Button6Click();
  void ComboBox1Change();
  void Edit1Change();
  void Memo1Change();
  void Edit1KeyPress(char16_t& Key);
  // Tells in a box what became of interrupted exports that were finished before a file was
  // used, or at start; nothing where there were none.
  void TellRecovered(const QStringList& recovered);

 protected:
  // Closing the main window ends the program once the running handler has returned.
  void closeEvent(QCloseEvent* event) override;

 private:
  void ChooseOperation(tainor::Operation operation, const char* textProperty);
  void WorkReset();
};

extern TForm1* Form1;
