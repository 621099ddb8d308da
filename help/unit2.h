// The about window: who made the program. The three names are build settings.
#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class TForm2;
}
class TForm2 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm2(QWidget* owner);
  ~TForm2() override;

 private slots:
  void Button1Click();

 private:
  std::unique_ptr<Ui::TForm2> ui_;
};

extern TForm2* Form2;
