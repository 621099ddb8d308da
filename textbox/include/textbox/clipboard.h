// Text handed to other programs through the clipboard. Another program asks for the text
// as bytes (UTF-8 under X11), and Qt makes them when the request comes, on the window's
// thread: tens of megabytes would hold the window for a good part of a second. A copy
// made here has its bytes made at once on a thread of its own, so that a request takes
// them ready; one that comes before they are ready waits only for the rest. The program's
// own paste takes the text itself, with no conversion.
#pragma once

#include <QByteArray>
#include <QClipboard>
#include <QString>
#include <functional>

class QMimeData;

namespace tainor {

// Puts the text on the clipboard, for this program and for others. `prepare`, if given,
// makes the text handed over from the one given (a text box writes its line breaks as
// LF for other programs); it runs on the bytes' thread, so it must touch no widget. A
// request for the copy that comes before it is done waits for the rest.
// The text as UTF-8 for other programs. A surrogate without its other half, which UTF-8
// cannot hold, becomes U+FFFD on every Qt (Qt's own conversion writes "?" or, from 6.10,
// leaves it out).
QByteArray Utf8ForOthers(const QString& text);

// The text of a copy CopyText made, to be taken on any thread (where the copy's own thread
// has not finished, it waits for it); an empty function for any other data.
std::function<QString()> CopiedText(const QMimeData* data);

void CopyText(const QString& text, QString (*prepare)(const QString&) = nullptr,
              QClipboard::Mode mode = QClipboard::Clipboard);

}  // namespace tainor
