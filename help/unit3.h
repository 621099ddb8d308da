// The help window: an intro text and twelve illustrated topics, chosen from its own menu.
// Each topic is one text box on the right and one picture box on the left; exactly one text
// box is visible at a time, and a picture only while a topic (not the intro) is shown.
#pragma once

#include <QMainWindow>
#include <memory>

class QLabel;
class QPlainTextEdit;

namespace Ui {
class TForm3;
}
class TForm3 : public QMainWindow {
  Q_OBJECT

 public:
  explicit TForm3(QWidget* owner);
  ~TForm3() override;

  // Shows the intro text and hides every topic and picture.
  void ShowIntro();

 private slots:
  void TAINOR1Click();
  void N4Click();
  void N8Click();
  void N5Click();
  void N9Click();
  void N6Click();
  void ORVEN1Click();
  void N7Click();
  void N2Click();
  void N3Click();
  void N10Click();
  void N11Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Each picture box shows its picture in the screen's own pixels.
  void FitPicturesToScreen();
  // Shows the picture, then the text, then hides the other boxes.
  void ShowTopic(QLabel* image, QPlainTextEdit* memo);

  std::unique_ptr<Ui::TForm3> ui_;
  QList<QPlainTextEdit*> memos_;  // Memo1 to Memo13
  QList<QLabel*> images_;         // Image1 to Image12
  qreal picturesRatio_ = 1;       // the device pixel ratio the pictures are made for
};

extern TForm3* Form3;
