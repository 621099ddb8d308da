// The pictures as the help window's boxes expect them, the icon, and what the program
// says of itself.
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTest>
#include <QtEndian>

#include "appinfo.h"
#include "guitest.h"

namespace {

// Width, height, bits per channel and colour type from a PNG's header chunk.
struct PngHeader {
  int width = 0, height = 0, bitDepth = 0, colourType = -1;
};

PngHeader ReadPngHeader(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray head = file.read(26);
  if (head.size() < 26 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR") {
    return {};
  }
  const auto* bytes = reinterpret_cast<const uchar*>(head.constData());
  return {int(qFromBigEndian<quint32>(bytes + 16)), int(qFromBigEndian<quint32>(bytes + 20)),
          head[24], head[25]};
}

constexpr int kRgb = 2;
constexpr int kRgba = 6;

}  // namespace

class ResourcesTest : public QObject {
  Q_OBJECT

 private slots:
  void pictureSizeAndFormat_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("transparent");
    const QSize sizes[] = {{197, 300}, {198, 300}, {198, 300}, {198, 149}, {198, 300}, {198, 149},
                           {198, 125}, {198, 191}, {198, 144}, {198, 252}, {199, 84},  {199, 253}};
    for (int n = 1; n <= 12; ++n) {
      QTest::addRow("image%d", n) << n << sizes[n - 1] << (n == 11);
    }
  }
  void pictureSizeAndFormat() {
    QFETCH(int, number);
    QFETCH(QSize, size);
    QFETCH(bool, transparent);
    const QString path = QStringLiteral(":/help/pictures/image%1.png").arg(number);
    const PngHeader header = ReadPngHeader(path);
    QCOMPARE(QSize(header.width, header.height), size);
    QCOMPARE(header.bitDepth, 8);
    QCOMPARE(header.colourType, transparent ? kRgba : kRgb);

    const QImage image(path);
    QCOMPARE(image.size(), size);
    QCOMPARE(image.hasAlphaChannel(), transparent);
    QCOMPARE(image.depth(), 32);
    if (transparent) {
      // The background shows through around the diagram.
      QCOMPARE(qAlpha(image.pixel(0, size.height() / 2)), 0);
      QCOMPARE(qAlpha(image.pixel(size.width() - 1, 0)), 0);
    } else {
      QCOMPARE(image.format(), QImage::Format_RGB32);
    }
  }

  // The picture at twice the size shows what the small one shows: same format, twice the
  // size, and reduced to the small size it stays close to it pixel by pixel.
  void largePictureShowsTheSame_data() { pictureSizeAndFormat_data(); }
  void largePictureShowsTheSame() {
    QFETCH(int, number);
    QFETCH(QSize, size);
    QFETCH(bool, transparent);
    const QString path = QStringLiteral(":/help/pictures/image%1@2x.png").arg(number);
    const PngHeader header = ReadPngHeader(path);
    QCOMPARE(QSize(header.width, header.height), size * 2);
    QCOMPARE(header.colourType, transparent ? kRgba : kRgb);
    const QImage small = QImage(QStringLiteral(":/help/pictures/image%1.png").arg(number))
                             .convertToFormat(QImage::Format_ARGB32);
    const QImage reduced = QImage(path)
                               .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                               .convertToFormat(QImage::Format_ARGB32);
    qint64 difference = 0;
    for (int y = 0; y < size.height(); ++y) {
      for (int x = 0; x < size.width(); ++x) {
        const QRgb a = small.pixel(x, y);
        const QRgb b = reduced.pixel(x, y);
        difference += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) +
                      qAbs(qBlue(a) - qBlue(b)) + qAbs(qAlpha(a) - qAlpha(b));
      }
    }
    const double mean = double(difference) / (4.0 * size.width() * size.height());
    QVERIFY2(mean < 6, qPrintable(QStringLiteral("%1 levels apart on average").arg(mean)));
  }

  void iconSetAt32Bits() {
    for (const int size : tainor::kIconSizes) {
      const QString path = QStringLiteral(":/help/icons/tainor-%1.png").arg(size);
      const PngHeader header = ReadPngHeader(path);
      QCOMPARE(QSize(header.width, header.height), QSize(size, size));
      QCOMPARE(header.bitDepth, 8);
      QCOMPARE(header.colourType, kRgba);  // 4 channels of 8 bits
      const QImage image(path);
      QCOMPARE(image.depth(), 32);
      // Transparent corners round the rounded square, opaque in the middle.
      QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
      QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
    }
  }

  void applicationInfo() {
    tainor::ApplyApplicationInfo(*qApp);
    QCOMPARE(QApplication::applicationName(), QStringLiteral("TAINOR"));
    QCOMPARE(QApplication::applicationVersion(), QStringLiteral("2.4.0.196"));
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.tainor.tainor"));
    // Every window without an icon of its own shows the application's.
    QWidget window;
    QVERIFY(!QApplication::windowIcon().isNull());
    QCOMPARE(window.windowIcon().pixmap(32, 32).toImage(),
             QApplication::windowIcon().pixmap(32, 32).toImage());
    QList<QSize> sizes;
    for (const int size : tainor::kIconSizes) sizes << QSize(size, size);
    QCOMPARE(QApplication::windowIcon().availableSizes(), sizes);
    // A title bar asking for 16 px gets the drawn 16-px icon, not a reduced larger one.
    QCOMPARE(
        QApplication::windowIcon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32),
        QImage(QStringLiteral(":/help/icons/tainor-16.png"))
            .convertToFormat(QImage::Format_ARGB32));
  }
};

GUITEST_MAIN(ResourcesTest)
#include "test_resources.moc"
