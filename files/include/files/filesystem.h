// The small file-system layer behind the file handlers. Linux has no share modes, so
// advisory locks stand in for them, of both kinds other programs take (flock and POSIX
// record locks): a reader takes a shared lock (others may read but not write), a writer
// an exclusive one, and a conflict is an open or create failure.
#pragma once

#include <QByteArray>
#include <QString>

namespace tainor {

// True when the path names an existing file that is not a folder. When the system
// refuses the attributes for another reason than a missing name (a folder that can be
// listed but not searched, a loop of links), the listing of its folder decides.
bool FileExists(const QString& path);

// Reads the file under a shared lock, at most maxBytes + 1 bytes, so that the caller can
// tell a longer file without holding all of it. Throws "Cannot open file "<path>". <reason>".
QByteArray ReadFileBytes(const QString& path, qint64 maxBytes);

// Puts exactly these bytes under the path, creating the file or replacing the former one,
// which nobody else may hold locked meanwhile. A new file is written beside the target
// under a short name of its own and renamed over it only when every byte is written, so a
// failure, a refused rename included, leaves the former file, or no file, as it was. Only
// where the folder lets no new file be made is a writable former file emptied and
// written in place. Throws "Cannot create file "<path>". <reason>" or "Stream write error".
void WriteFileBytes(const QString& path, const QByteArray& bytes);

// The reason given when another program holds a conflicting lock.
QString FileInUseText();

}  // namespace tainor
