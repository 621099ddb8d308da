// The window's side of the file system: paths as the dialogs give them (QString) turned
// into the system's bytes (UTF-8 on Windows, whose names are UTF-16: the text-file layer
// calls the wide functions), and the existence test. Reading, locks and the safe writer are
// the text-file layer's (textio/files.h), shared with the companion.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>

namespace tainor {

// True when the path names an existing file that is not a folder. When the system
// refuses the attributes for another reason than a missing name (a folder that can be
// listed but not searched, a loop of links), the listing of its folder decides.
bool FileExists(const QString& path);

// The system's bytes of a path. A name that is not valid in the file system's encoding
// reaches the window with U+FFFD in the place of its bytes; such a part of the path is the
// one entry of its folder that shows the same, if there is exactly one. Nothing when the
// path cannot stand for one name of the system (or holds a NUL).
std::optional<QByteArray> NativeName(const QString& path);

// A name as the window's messages show it: each control character (U+0000 to U+001F and
// U+007F) as a C escape ("\n" for a line break, "\t", "\r", "\e" for an escape, "\x01"
// and the like for the rest), so that no name breaks a message into lines or hides part of
// itself; plain ASCII, which every font of the window has. Backslashes stay as they are (a
// Windows path is made of them).
QString ShownName(const QString& name);

// A name in the system's bytes, as the window shows it.
QString NameFromNative(const QByteArray& native);

// A reason the text-file layer gives (the system's message, in its encoding).
QString SystemReason(const std::string& reason);

// The reason given when a name cannot be represented.
QString UnrepresentableNameText();

// The reason given when another program holds a conflicting lock.
QString FileInUseText();

}  // namespace tainor
