// The usage window: the terms of use.
#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class TForm4;
}
class TForm4 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm4(QWidget* owner);
  ~TForm4() override;

 private slots:
  void Button1Click();

 private:
  std::unique_ptr<Ui::TForm4> ui_;
};

extern TForm4* Form4;
