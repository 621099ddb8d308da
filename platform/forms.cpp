#include "platform/forms.h"

#include <QMainWindow>
#include <QWidget>

namespace tainor {

void SetFormBorder(QWidget* form, TitleButtons buttons) {
  // On X11 Qt writes WM_TRANSIENT_FOR, the hint that makes a window belong to its
  // parent, only for dialog-like types; a plain Qt::Window is buried by a click into
  // its parent. The title-bar buttons below are the same for both types.
  const Qt::WindowType type = form->parentWidget() ? Qt::Dialog : Qt::Window;
  Qt::WindowFlags flags =
      type | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;
  if (buttons == TitleButtons::CloseAndMinimize) {
    flags |= Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
  }
  form->setWindowFlags(flags);

  // The designed size is the client area; a main window's menu bar comes on top of it.
  if (auto* main = qobject_cast<QMainWindow*>(form); main && main->centralWidget()) {
    QWidget* client = main->centralWidget();
    client->setFixedSize(client->size());
    const int menuHeight = main->menuWidget() ? main->menuWidget()->sizeHint().height() : 0;
    main->setFixedSize(client->width(), client->height() + menuHeight);
  } else {
    form->setFixedSize(form->size());
  }
  form->move(0, 0);
}

}  // namespace tainor
