#include "textbox/clipboard.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <future>
#include <numeric>
#include <thread>
#include <vector>

namespace tainor {

namespace {

const QString kPlainText = QStringLiteral("text/plain");
const QString kPlainUtf8 = QStringLiteral("text/plain;charset=utf-8");

// The size of a text in UTF-8, a surrogate without its other half written as U+FFFD, so
// that a piece of a text comes out as it would inside the whole. Runs of ASCII are counted
// four characters at a time.
qsizetype Utf8Size(QStringView text) {
  qsizetype size = 0;
  const char16_t* const units = text.utf16();
  for (qsizetype i = 0; i < text.size(); ++i) {
    while (i + 4 <= text.size()) {
      std::uint64_t four;
      std::memcpy(&four, units + i, sizeof four);
      if ((four & 0xFF80FF80FF80FF80u) != 0) break;
      size += 4;
      i += 4;
    }
    if (i == text.size()) break;
    const char16_t c = text[i].unicode();
    if (c < 0x80) {
      size += 1;
    } else if (c < 0x800) {
      size += 2;
    } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      size += 4;
      ++i;
    } else {
      size += 3;
    }
  }
  return size;
}

// Writes what Utf8Size counts; runs of ASCII go four characters at a time.
void WriteUtf8(QStringView text, char* out) {
  const auto put = [&out](unsigned value) { *out++ = static_cast<char>(value); };
  const char16_t* const units = text.utf16();
  for (qsizetype i = 0; i < text.size(); ++i) {
    while (i + 4 <= text.size()) {
      std::uint64_t four;
      std::memcpy(&four, units + i, sizeof four);
      if ((four & 0xFF80FF80FF80FF80u) != 0) break;
      for (int k = 0; k < 4; ++k) put(units[i + k]);
      i += 4;
    }
    if (i == text.size()) break;
    const char16_t c = units[i];
    if (c < 0x80) {
      put(c);
    } else if (c < 0x800) {
      put(0xC0 | c >> 6);
      put(0x80 | (c & 0x3F));
    } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      const char32_t u = QChar::surrogateToUcs4(c, units[++i]);
      put(0xF0 | u >> 18);
      put(0x80 | (u >> 12 & 0x3F));
      put(0x80 | (u >> 6 & 0x3F));
      put(0x80 | (u & 0x3F));
    } else {
      const char16_t unit = QChar::isSurrogate(c) ? char16_t{0xFFFD} : c;
      put(0xE0 | unit >> 12);
      put(0x80 | (unit >> 6 & 0x3F));
      put(0x80 | (unit & 0x3F));
    }
  }
}

}  // namespace

// A long text is counted and then written by several threads, each on a piece of its own,
// into one array: the bytes are ready sooner, and never held twice.
QByteArray Utf8ForOthers(const QString& text) {
  constexpr qsizetype kLong = qsizetype{1} << 20;
  const auto threads =
      static_cast<qsizetype>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  if (text.size() < kLong || threads == 1) {
    QByteArray bytes(Utf8Size(text), Qt::Uninitialized);
    WriteUtf8(text, bytes.data());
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
    return QStringView(text).sliced(cuts[i], cuts[i + 1] - cuts[i]);
  };
  const auto inParallel = [&](const std::function<void(std::size_t)>& step) {
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) workers.emplace_back(step, i);
    for (std::thread& worker : workers) worker.join();
  };
  std::vector<qsizetype> offsets(cuts.size(), 0);
  inParallel([&](std::size_t i) { offsets[i + 1] = Utf8Size(piece(i)); });
  std::partial_sum(offsets.begin(), offsets.end(), offsets.begin());
  QByteArray bytes(offsets.back(), Qt::Uninitialized);
  inParallel([&](std::size_t i) { WriteUtf8(piece(i), bytes.data() + offsets[i]); });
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

void CopyText(const QString& text, QString (*prepare)(const QString&), QClipboard::Mode mode) {
  QGuiApplication::clipboard()->setMimeData(new TextMimeData(text, prepare), mode);
}

}  // namespace tainor
