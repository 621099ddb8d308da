// What the windows look like at the desktop's scale and in its palette, read from the pixels
// of the real widgets: text boxes keep a whole frame at every scale (run at 1, 1.25, 1.5 and
// 2 through QT_SCALE_FACTOR) and show the keyboard's focus in it; red texts keep the designed
// red on a light window and stand 4.5:1 against a dark one.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cmath>

#include "application.h"
#include "form1controls.h"
#include "guitest.h"
#include "platform/look.h"
#include "textbox/textbox.h"
#include "unit1.h"
#include "unit2.h"
#include "unit3.h"

namespace {

Form1Controls Ui1() { return Form1Controls(Form1); }

// The processing panel with the keyed cipher, a key and a result: every box enabled.
void ToProcessingPanel() {
  guitest::ClickMenu(Ui1().MainMenu1, Ui1().N1->menuAction(), Ui1().N2);
  guitest::ClickRadio(Ui1().RadioButton1);
  guitest::Click(Ui1().Button1);
  guitest::Type(Ui1().Memo1, QStringLiteral("abc"));
  guitest::Pick(Ui1().ComboBox1, 2);
  guitest::Type(Ui1().Edit1, QStringLiteral("7"));
  guitest::Click(Ui1().Button6);
}

// A frame's pixel: clearly darker than the window and the box's white.
bool FramePixel(QRgb pixel) { return qGray(pixel) < 0xd8; }
// The focus frame's: the highlight's blue.
bool FocusPixel(QRgb pixel) { return qBlue(pixel) > qRed(pixel) + 40; }

// Along each edge of the box, the outermost pixel row or column at the window's scale,
// or the one inside it: how many pixels of the edge's length are not of the frame.
struct Gaps {
  int top = 0, bottom = 0, left = 0, right = 0;
  int total() const { return top + bottom + left + right; }
};

Gaps FrameGaps(const QImage& window, QWidget* box, bool (*frame)(QRgb)) {
  const qreal scale = window.devicePixelRatio();
  const QPoint at = box->mapTo(box->window(), QPoint(0, 0));
  const QRectF area(at * scale, QSizeF(box->size()) * scale);
  const int left = int(std::floor(area.left()));
  const int top = int(std::floor(area.top()));
  const int right = int(std::ceil(area.right())) - 1;
  const int bottom = int(std::ceil(area.bottom())) - 1;
  const auto on = [&](int x, int y, int dx, int dy) {
    return frame(window.pixel(x, y)) || frame(window.pixel(x + dx, y + dy));
  };
  Gaps gaps;
  const int corner = int(std::ceil(2 * scale));
  for (int x = left + corner; x <= right - corner; ++x) {
    gaps.top += !on(x, top, 0, 1);
    gaps.bottom += !on(x, bottom, 0, -1);
  }
  for (int y = top + corner; y <= bottom - corner; ++y) {
    gaps.left += !on(left, y, 1, 0);
    gaps.right += !on(right, y, -1, 0);
  }
  return gaps;
}

QString Describe(const Gaps& g) {
  return QStringLiteral("pixels off the frame: top %1, bottom %2, left %3, right %4")
      .arg(g.top)
      .arg(g.bottom)
      .arg(g.left)
      .arg(g.right);
}

QImage Grab(QWidget* window) {
  QApplication::processEvents();
  return window->grab().toImage();
}

// The pixel of the label's text that stands out most against its window.
QRgb MostContrasting(QLabel* label, const QColor& window) {
  const QImage image = label->grab().toImage();
  QRgb best = window.rgb();
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (tainor::ContrastRatio(QColor(image.pixel(x, y)), window) >
          tainor::ContrastRatio(QColor(best), window))
        best = image.pixel(x, y);
    }
  }
  return best;
}

}  // namespace

class LookTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    palette_ = QApplication::palette();
    tainor::SetUpApplication(*qApp);
  }
  void cleanup() { tainor::DestroyForms(); }

  void textBoxesKeepWholeFrames();
  void focusShowsInTheFrame();
  void redTextReads_data();
  void redTextReads();
  void helpPicturesInTheScreensPixels();

 private:
  QPalette palette_;
};

void LookTest::textBoxesKeepWholeFrames() {
  tainor::CreateForms();
  Form1->show();
  QVERIFY(QTest::qWaitForWindowExposed(Form1));
  ToProcessingPanel();
  Ui1().Button5->setFocus();  // no box has the focus
  const QImage window = Grab(Form1);
  for (QWidget* box : {static_cast<QWidget*>(Ui1().Memo1), static_cast<QWidget*>(Ui1().Edit1),
                       static_cast<QWidget*>(Ui1().memo2)}) {
    const Gaps gaps = FrameGaps(window, box, FramePixel);
    QVERIFY2(gaps.total() == 0,
             qPrintable(box->objectName() + QStringLiteral(": ") + Describe(gaps)));
  }
  Form3->show();
  QVERIFY(QTest::qWaitForWindowExposed(Form3));
  auto* help = Form3->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
  const Gaps gaps = FrameGaps(Grab(Form3), help, FramePixel);
  QVERIFY2(gaps.total() == 0, qPrintable(QStringLiteral("help text: ") + Describe(gaps)));
}

// The focused box's whole frame in the highlight's colour; the others' not.
void LookTest::focusShowsInTheFrame() {
  tainor::CreateForms();
  Form1->show();
  QVERIFY(QTest::qWaitForWindowExposed(Form1));
  ToProcessingPanel();
  for (tainor::TextBox* focused : {Ui1().Memo1, Ui1().Edit1, Ui1().memo2}) {
    // The window's own deferred steps after a panel is shown (the keyboard's way back to
    // the active window) may come in between, later under Wine: asked again until it holds.
    const auto focus = [&] {
      QApplication::setActiveWindow(Form1);
      focused->setFocus(Qt::OtherFocusReason);
      return FrameGaps(Grab(Form1), focused, FocusPixel).total() == 0;
    };
    QTRY_VERIFY(focus());
    const QImage window = Grab(Form1);
    for (tainor::TextBox* box : {Ui1().Memo1, Ui1().Edit1, Ui1().memo2}) {
      const Gaps gaps = FrameGaps(window, box, FocusPixel);
      if (box == focused) {
        QVERIFY2(gaps.total() == 0,
                 qPrintable(box->objectName() + QStringLiteral(": ") + Describe(gaps)));
      } else {
        QVERIFY2(gaps.total() > 0,
                 qPrintable(box->objectName() + QStringLiteral(" looks focused")));
      }
    }
  }
}

void LookTest::redTextReads_data() {
  QTest::addColumn<QColor>("window");
  QTest::addColumn<QString>("label");  // Form1's "Шифр:" or the about window's "Разработка:"
  for (const QColor& colour : {QColor(0xef, 0xef, 0xef), QColor(0x42, 0x42, 0x45)}) {
    for (const char* label : {"Label17", "Label1"}) {
      QTest::newRow(qPrintable(colour.name() + u' ' + QString::fromLatin1(label)))
          << colour << QString::fromLatin1(label);
    }
  }
}

// The colours drawn: on a light window the designed red (#FF0000), on a dark one a red
// that stands 4.5:1 against it.
void LookTest::redTextReads() {
  QFETCH(QColor, window);
  QFETCH(QString, label);
  QPalette palette = palette_;
  for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Window, window);
    palette.setColor(group, QPalette::Button, window);
  }
  QApplication::setPalette(palette);
  tainor::CreateForms();
  QWidget* form = label == u"Label1" ? static_cast<QWidget*>(Form2) : Form1;
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form));
  auto* text = form->findChild<QLabel*>(label);
  const QColor drawn(MostContrasting(text, window));
  QVERIFY2(drawn.red() > drawn.green() + 60, qPrintable(drawn.name()));
  if (window.lightness() >= 128) {
    // The glyphs' edges are blended with the window: their fullest pixel is the red itself.
    QVERIFY2(drawn.red() >= 0xf8 && drawn.green() <= 0x10 && drawn.blue() <= 0x10,
             qPrintable(drawn.name()));
  } else {
    QVERIFY2(tainor::ContrastRatio(drawn, window) >= 4.5,
             qPrintable(QStringLiteral("%1 on %2: %3:1")
                            .arg(drawn.name(), window.name())
                            .arg(tainor::ContrastRatio(drawn, window), 0, 'f', 2)));
  }
  QApplication::setPalette(palette_);
}

// A help picture shows in the screen's own pixels: at 1 the picture itself, above 1 the
// one made at twice the size (itself at 2), never the small one enlarged.
void LookTest::helpPicturesInTheScreensPixels() {
  tainor::CreateForms();
  Form1->N5Click();
  QVERIFY(QTest::qWaitForWindowExposed(Form3));
  Form3->findChild<QAction*>(QStringLiteral("TAINOR1"))->trigger();
  auto* box = Form3->findChild<QLabel*>(QStringLiteral("Image1"));
  QVERIFY(box->isVisible());
  const qreal ratio = Form3->devicePixelRatioF();
  const QPixmap shown = box->pixmap();
  const QImage small(QStringLiteral(":/help/pictures/image1.png"));
  const QImage large(QStringLiteral(":/help/pictures/image1@2x.png"));
  QCOMPARE(large.size(), small.size() * 2);
  QCOMPARE(shown.devicePixelRatio(), ratio);
  QCOMPARE(shown.size(), (QSizeF(small.size()) * ratio).toSize());
  const QImage pixels = shown.toImage().convertToFormat(QImage::Format_RGB32);
  if (ratio == 1) QCOMPARE(pixels, small.convertToFormat(QImage::Format_RGB32));
  if (ratio == 2) QCOMPARE(pixels, large.convertToFormat(QImage::Format_RGB32));
  // What the screen gets is the pixmap as it is, not scaled again.
  const QImage drawn = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
  QCOMPARE(drawn.copy(QRect(QPoint(0, 0), pixels.size())), pixels);
}

GUITEST_MAIN(LookTest)
#include "tst_look.moc"
