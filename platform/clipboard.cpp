/*
 * Puts text on the clipboard at once, while a thread started by the constructor prepares and
 * encodes it. Asking for the formats never waits; asking for the data blocks in retrieveData until
 * the thread is done.
 */
#include "platform/clipboard.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>
#include <future>

namespace tainor {

namespace {

const QString kPlainText = QStringLiteral("text/plain");
const QString kPlainUtf8 = QStringLiteral("text/plain;charset=utf-8");

struct Copy {
  QString text;
  QByteArray utf8;
};

class TextMimeData : public QMimeData {
 public:
  // The text is shared, not copied, until `prepare` makes its own.
  TextMimeData(const QString& text, QString (*prepare)(const QString&))
      : copy_(std::async(std::launch::async, [text, prepare] {
          // Runs off the caller's thread; a null `prepare` leaves the text as it is, and an
          // exception it throws comes out of get() in retrieveData.
          Copy copy{prepare ? prepare(text) : text, {}};
          copy.utf8 = copy.text.toUtf8();
          return copy;
        })) {}
  // The future of std::async waits for its thread here.
  ~TextMimeData() override = default;

  QStringList formats() const override { return {kPlainText, kPlainUtf8}; }
  bool hasFormat(const QString& format) const override {
    return format == kPlainText || format == kPlainUtf8;
  }

 protected:
  QVariant retrieveData(const QString& format, QMetaType type) const override {
    if (!hasFormat(format)) return {};
    if (type.id() == QMetaType::QString) return copy_.get().text;
    return copy_.get().utf8;
  }

 private:
  // Shared because get() is called from a const method and for each request; a plain future gives
  // its result only once.
  std::shared_future<Copy> copy_;
};

}  // namespace

void CopyText(const QString& text, QString (*prepare)(const QString&), QClipboard::Mode mode) {
  // The clipboard takes ownership of the object.
  QGuiApplication::clipboard()->setMimeData(new TextMimeData(text, prepare), mode);
}

}  // namespace tainor
