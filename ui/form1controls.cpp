/*
 * Collects typed pointers to a form's controls by searching its children for each member's own
 * name. The constructor runs one lookup per member through a macro, and the first lookup that
 * finds nothing ends the program, so a finished object holds no null pointers. The form keeps
 * owning the controls.
 */
#include "form1controls.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

#include "textbox/textbox.h"

namespace {

template <typename Control>
Control* Find(const QWidget* form, const char* name) {
  // The search covers all descendants and matches class and name together, so a control of another
  // class under the right name also counts as missing.
  auto* control = form->findChild<Control*>(QLatin1String(name));
  if (!control)
    qFatal("The main window has no %s named %s", Control::staticMetaObject.className(), name);
  return control;
}

}  // namespace

// For N2 this gives N2(Find<QAction>(form, "N2")): renaming a member changes the object name
// looked up.
#define TAINOR_FIND(name) name(Find<std::remove_pointer_t<decltype(name)>>(form, #name))

Form1Controls::Form1Controls(const QWidget* form)
    : TAINOR_FIND(MainMenu1),
      TAINOR_FIND(N1),
      TAINOR_FIND(N2),
      TAINOR_FIND(N3),
      TAINOR_FIND(N4),
      TAINOR_FIND(N5),
      TAINOR_FIND(N6),
      TAINOR_FIND(N7),
      TAINOR_FIND(N8),
      TAINOR_FIND(Panel1),
      TAINOR_FIND(Label1),
      TAINOR_FIND(Label2),
      TAINOR_FIND(Label3),
      TAINOR_FIND(Panel2),
      TAINOR_FIND(Label4),
      TAINOR_FIND(Label5),
      TAINOR_FIND(Label6),
      TAINOR_FIND(Label7),
      TAINOR_FIND(Label8),
      TAINOR_FIND(Label9),
      TAINOR_FIND(Label10),
      TAINOR_FIND(Label11),
      TAINOR_FIND(Label12),
      TAINOR_FIND(Label13),
      TAINOR_FIND(Label14),
      TAINOR_FIND(Label15),
      TAINOR_FIND(RadioButton1),
      TAINOR_FIND(RadioButton2),
      TAINOR_FIND(Button1),
      TAINOR_FIND(Button2),
      TAINOR_FIND(Button3),
      TAINOR_FIND(Panel3),
      TAINOR_FIND(Label16),
      TAINOR_FIND(Label17),
      TAINOR_FIND(Label18),
      TAINOR_FIND(Label20),
      TAINOR_FIND(Label26),
      TAINOR_FIND(Memo1),
      TAINOR_FIND(memo2),
      TAINOR_FIND(ComboBox1),
      TAINOR_FIND(Edit1),
      TAINOR_FIND(Button4),
      TAINOR_FIND(Button5),
      TAINOR_FIND(Button6) {}
