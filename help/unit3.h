// The help window: an intro text and twelve illustrated topics, chosen from its own menu.
#pragma once

#include <QMainWindow>
#include <memory>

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

 private:
  std::unique_ptr<Ui::TForm3> ui_;
};

extern TForm3* Form3;
