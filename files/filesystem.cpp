/*
 * Turns names and fixed reasons into the texts the window's messages show, with no call to the
 * system.
 */
#include "files/filesystem.h"

#include "textio/files.h"

namespace tainor {

QString FileInUseText() { return QString::fromUtf8(textio::kInUse); }

QString ShownName(const QString& name) {
  QString shown;
  shown.reserve(name.size());
  for (const QChar c : name) {
    const char16_t u = c.unicode();
    // Halves of surrogate pairs lie far above 0x20, so an emoji passes through whole.
    if (u >= 0x20 && u != 0x7F) {
      shown += c;
      continue;
    }
    switch (u) {
      case u'\n':
        shown += QLatin1String("\\n");
        break;
      case u'\t':
        shown += QLatin1String("\\t");
        break;
      case u'\r':
        shown += QLatin1String("\\r");
        break;
      case 0x1B:
        shown += QLatin1String("\\e");
        break;
      default:
        // Padded to two digits: U+0001 gives \x01, U+001F gives \x1F.
        shown += QLatin1String("\\x") + QString::number(u, 16).toUpper().rightJustified(2, u'0');
    }
  }
  return shown;
}

QString UnrepresentableNameText() {
  return QStringLiteral("The name cannot be represented in the file system's encoding");
}

}  // namespace tainor
