#include "files/textfiles.h"

#include "files/filesystem.h"
#include "files/textcodec.h"
#include "tainor/errors.h"

namespace tainor {

namespace {

// No encoding takes more than three bytes for a 16-bit character, and line breaks only
// grow: a file longer than this cannot fit, whatever it holds.
constexpr qint64 kMaxFileBytes = 3 + 3 * qint64{kMemoCapacity};

[[noreturn]] void ThrowTooLong() { throw Exception(u"Text exceeds memo capacity"); }

}  // namespace

QString LoadTextFile(const QString& path) {
  const QByteArray bytes = ReadFileBytes(path, kMaxFileBytes);
  if (bytes.size() > kMaxFileBytes) ThrowTooLong();
  const std::optional<QString> decoded = DecodeText(bytes);
  if (!decoded) {
    throw Exception(QStringLiteral("Cannot open file \"%1\". The file is not valid UTF-8 text")
                        .arg(path)
                        .toStdU16String());
  }
  QString text = NormalizeLineBreaks(*decoded);
  if (text.size() > kMemoCapacity) ThrowTooLong();
  return text;
}

void ExportTextFile(const QString& path, const QString& text) {
  WriteFileBytes(path, EncodeLegacy(text));
}

QString WithTxtExtension(const QString& path) {
  if (path.contains(QLatin1String(".txt"), Qt::CaseSensitive)) return path;
  return path + QLatin1String(".txt");
}

}  // namespace tainor
