// The clipboard or PRIMARY of another program, read for a paste on the thread that asks,
// through an X connection of that thread's own. Qt's clipboard reads on the window's
// thread and holds the window while the other program hands tens of megabytes over.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tainor {

// What the reader needs of the window's thread, taken there before the read starts.
struct SelectionSource {
  QString display;        // the X display's name, empty where the window is not on X11
  bool clipboard = true;  // CLIPBOARD, or PRIMARY
};

// Where the window runs on X11 (Qt's xcb platform): the display to read from. Call it on the
// window's thread.
std::optional<SelectionSource> OtherProgramsSelection(bool clipboard);

// The selection's text as the other program hands it (UTF-8), empty where the owner stops
// answering for five seconds (as Qt's clipboard gives then), or nothing where it could not
// be had this way (no X connection, no owner, an owner that offers no UTF-8): the caller
// then asks Qt's clipboard. May run on any thread.
std::optional<QByteArray> ReadSelectionUtf8(const SelectionSource& source);

}  // namespace tainor
