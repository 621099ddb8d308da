#include "textbox/clipboard.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <future>
#include <numeric>
#include <thread>
#include <vector>

#include "tainor/utf8.h"

namespace tainor {

namespace {

const QString kPlainText = QStringLiteral("text/plain");
const QString kPlainUtf8 = QStringLiteral("text/plain;charset=utf-8");

std::u16string_view View(QStringView text) {
  return {text.utf16(), static_cast<std::size_t>(text.size())};
}

}  // namespace

// By the program's one UTF-8 encoder (tainor/utf8.h), so that a copy's bytes are those of
// an export: a half of a surrogate pair alone becomes U+FFFD. A long text is counted and then
// written by several threads, each on a piece of its own, into one array: the bytes are ready
// sooner, and never held twice.
QByteArray Utf8ForOthers(const QString& text) {
  constexpr qsizetype kLong = qsizetype{1} << 20;
  const auto threads =
      static_cast<qsizetype>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  if (text.size() < kLong || threads == 1) {
    QByteArray bytes(static_cast<qsizetype>(Utf8Length(View(text))), Qt::Uninitialized);
    EncodeUtf8(View(text), bytes.data(), bytes.data() + bytes.size());
    return bytes;
  }
  std::vector<qsizetype> cuts(static_cast<std::size_t>(threads) + 1);
  for (qsizetype i = 1; i < threads; ++i) {
    qsizetype cut = text.size() / threads * i;
    if (text[cut - 1].isHighSurrogate() && text[cut].isLowSurrogate()) ++cut;  // keep pairs
    cuts[static_cast<std::size_t>(i)] = cut;
  }
  cuts.back() = text.size();
  const auto piece = [&](std::size_t i) {
    return View(QStringView(text).sliced(cuts[i], cuts[i + 1] - cuts[i]));
  };
  const auto inParallel = [&](const std::function<void(std::size_t)>& step) {
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) workers.emplace_back(step, i);
    for (std::thread& worker : workers) worker.join();
  };
  std::vector<qsizetype> offsets(cuts.size(), 0);
  inParallel([&](std::size_t i) { offsets[i + 1] = static_cast<qsizetype>(Utf8Length(piece(i))); });
  std::partial_sum(offsets.begin(), offsets.end(), offsets.begin());
  QByteArray bytes(offsets.back(), Qt::Uninitialized);
  // Each piece's room ends where the next one's starts: no thread writes into another's.
  inParallel([&](std::size_t i) {
    EncodeUtf8(piece(i), bytes.data() + offsets[i], bytes.data() + offsets[i + 1]);
  });
  return bytes;
}

namespace {

struct Copy {
  QString text;
  QByteArray utf8;
};

class TextMimeData : public QMimeData {
 public:
  // The text is shared, not copied, until `prepare` makes its own.
  TextMimeData(const QString& text, QString (*prepare)(const QString&))
      : copy_(std::async(std::launch::async, [text, prepare] {
          Copy copy{prepare ? prepare(text) : text, {}};
          copy.utf8 = Utf8ForOthers(copy.text);
          return copy;
        })) {}
  // The future of std::async waits for its thread here.
  ~TextMimeData() override = default;

  std::shared_future<Copy> Future() const { return copy_; }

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
  std::shared_future<Copy> copy_;
};

}  // namespace

std::function<QString()> CopiedText(const QMimeData* data) {
  const auto* copy = dynamic_cast<const TextMimeData*>(data);
  if (!copy) return {};
  return [future = copy->Future()] { return future.get().text; };
}

void CopyText(const QString& text, QString (*prepare)(const QString&), QClipboard::Mode mode) {
  QGuiApplication::clipboard()->setMimeData(new TextMimeData(text, prepare), mode);
}

}  // namespace tainor
