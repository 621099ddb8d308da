// The main window's controls under the names of unit1.ui, for code outside the window that
// drives it as a user would: its tests and the tools that take its pictures. They are found
// by object name, so that nothing outside this library needs the header uic makes.
#pragma once

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QWidget;

namespace tainor {
class TextBox;
}

struct Form1Controls {
  // The controls of `form`, a TForm1; a control missing from it is a fatal error.
  explicit Form1Controls(const QWidget* form);

  QMenuBar* MainMenu1;
  QMenu* N1;  // К работе...
  QAction* N2;
  QAction* N3;
  QAction* N4;
  QAction* N5;  // Справка
  QMenu* N6;    // О программе...
  QAction* N7;
  QAction* N8;

  QFrame* Panel1;  // welcome
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;

  QFrame* Panel2;  // source
  QLabel* Label4;
  QLabel* Label5;
  QLabel* Label6;
  QLabel* Label7;
  QLabel* Label8;
  QLabel* Label9;
  QLabel* Label10;
  QLabel* Label11;
  QLabel* Label12;
  QLabel* Label13;
  QLabel* Label14;
  QLabel* Label15;
  QRadioButton* RadioButton1;
  QRadioButton* RadioButton2;
  QPushButton* Button1;
  QPushButton* Button2;
  QPushButton* Button3;

  QFrame* Panel3;  // processing
  QLabel* Label16;
  QLabel* Label17;
  QLabel* Label18;
  QLabel* Label20;
  QLabel* Label26;
  tainor::TextBox* Memo1;
  tainor::TextBox* memo2;
  QComboBox* ComboBox1;
  tainor::TextBox* Edit1;
  QPushButton* Button4;
  QPushButton* Button5;
  QPushButton* Button6;
};
