// Renders the twelve help pictures and the application icon: screenshots of the program's
// own main window and file dialogs, listings of its source, the shift diagram and the
// start-up screen of the development tool, each reduced smoothly to the size its picture
// box expects. Usage: tainor_pictures <help folder>; writes pictures/imageN.png and
// icons/tainor.png there.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>

#include <tainor/engine.h>

#include "application.h"
#include "platform/textbox.h"
#include "ui_unit1.h"
#include "unit1.h"

namespace {

// Paints each picture into a QImage, brings it to its final size and hands it to Save, the one
// place that writes the output. Main prepares the output folders, the icon and the forms, then
// runs the picture functions in turn; those that take screenshots work on the live Form1 and its
// dialogs. A failed step prints a message and clears a shared flag while the run goes on, so a
// single run can report several problems.
QDir g_out;
// Goes only from true to false; main turns it into the exit code.
bool g_ok = true;

// Runs the event loop for a while, so that pending shows, layouts and paints are done before a
// window is grabbed.
void Settle(int ms = 50) {
  QTest::qWait(ms);
  QApplication::processEvents();
}

// An image of the wrong size is reported and not written, so a file already there stays as it was.
// The path is relative to g_out, and its folder must exist, because saving does not create one.
void Save(const QImage& image, const QString& relative, QSize expected) {
  if (image.size() != expected) {
    std::fprintf(stderr, "%s: %dx%d instead of %dx%d\n", qPrintable(relative), image.width(),
                 image.height(), expected.width(), expected.height());
    g_ok = false;
    return;
  }
  const QString path = g_out.filePath(relative);
  if (!image.save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    g_ok = false;
    return;
  }
  std::printf("%s\n", qPrintable(path));
}

// Opaque 8-bit RGB, reduced with area averaging.
QImage Reduce(const QImage& image, QSize size) {
  // Converting to RGB32 drops transparency. The aspect ratio is ignored, so the caller must supply
  // an image with the proportions of the target or it comes out stretched.
  return image.convertToFormat(QImage::Format_RGB32)
      .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .convertToFormat(QImage::Format_RGB888);
}

// The size is in pixels, so the drawn text does not depend on the screen's resolution setting.
QFont Font(const QString& family, int pixels, bool bold = false) {
  QFont font(family);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

// A title bar and border around a window's client area, as a desktop would draw them.
QImage Framed(const QImage& client, const QString& caption, bool closeAndMinimize) {
  constexpr int border = 3;
  constexpr int title = 22;
  // A client area of 560x398 becomes 566x426 with its frame; reduced to a width of 198, that is
  // 149 high, the size of the dialog pictures.
  QImage framed(client.width() + 2 * border, client.height() + title + 2 * border,
                QImage::Format_RGB32);
  QPainter p(&framed);
  p.fillRect(framed.rect(), QColor(0xd6, 0xd9, 0xdf));
  p.setPen(QColor(0x6b, 0x72, 0x80));
  // One less in width and height, because drawRect with a one-pixel pen otherwise puts the right
  // and bottom lines just outside the image.
  p.drawRect(framed.rect().adjusted(0, 0, -1, -1));
  const QRect bar(border, border, client.width(), title);
  QLinearGradient gradient(bar.topLeft(), bar.topRight());
  gradient.setColorAt(0, QColor(0x2b, 0x4c, 0x7e));
  gradient.setColorAt(1, QColor(0x56, 0x7e, 0xb5));
  p.fillRect(bar, gradient);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QIcon icon = QApplication::windowIcon();
  int textLeft = bar.left() + 6;
  if (closeAndMinimize && !icon.isNull()) {
    // The 32-pixel icon is squeezed into 16x16, which needs the smooth transform set above. It
    // ends 19 pixels into the bar, and the caption then starts at 24.
    p.drawPixmap(QRect(bar.left() + 3, bar.top() + 3, 16, 16), icon.pixmap(32, 32));
    textLeft = bar.left() + 24;
  }
  p.setPen(Qt::white);
  p.setFont(Font(QStringLiteral("Tahoma"), 11, true));
  // The width leaves room for the buttons: in a bar 560 wide the caption ends at 504 and the
  // minimize button begins at 519.
  p.drawText(QRect(textLeft, bar.top(), bar.width() - 80, title), Qt::AlignVCenter, caption);
  if (closeAndMinimize) {
    // Draws one button whose left edge lies the given distance from the bar's right edge, and
    // returns its rectangle for the sign to be drawn in.
    const auto box = [&](int right) {
      const QRect r(bar.right() - right, bar.top() + 3, 18, 16);
      p.setPen(QColor(0x3a, 0x3f, 0x4a));
      p.setBrush(QColor(0xe9, 0xec, 0xf1));
      p.drawRoundedRect(r.adjusted(0, 0, -1, -1), 2, 2);
      return r;
    };
    // Both boxes come before the pen for the signs, because box changes the painter's pen. At 18
    // pixels wide, the offsets 20 and 40 leave a gap of 2.
    const QRect close = box(20);
    const QRect minimize = box(40);
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1.6));
    p.drawLine(close.topLeft() + QPointF(5, 4), close.bottomRight() - QPointF(5, 4));
    p.drawLine(close.topRight() + QPointF(-5, 4), close.bottomLeft() + QPointF(5, -4));
    p.drawLine(minimize.bottomLeft() + QPointF(5, -4), minimize.bottomRight() + QPointF(-5, -4));
  }
  p.drawImage(border, border + title, client);
  return framed;
}

// The window with its popups (an open menu, a dropped-down list) painted where they stand.
QImage GrabWithPopups(QWidget* window, const QList<QWidget*>& popups) {
  // grab() renders the window and its child widgets. Popups are top-level windows of their own and
  // would be missing, so they are painted in below.
  QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  QPainter p(&image);
  const QPoint origin = window->mapToGlobal(QPoint(0, 0));
  for (QWidget* popup : popups) {
    // Global positions are turned into window ones: a popup at (120, 60) over a window at (100,
    // 20) lands at (20, 40). What reaches beyond the window is cut off.
    p.drawImage(popup->mapToGlobal(QPoint(0, 0)) - origin, popup->grab().toImage());
  }
  return image;
}

// Matching by class name also finds Qt's private classes, which have no public header. Returns the
// first visible match, or null, which callers must handle.
QWidget* VisiblePopup(const char* className) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->inherits(className)) return widget;
  }
  return nullptr;
}

// --- Main window -------------------------------------------------------------------------

void MainWindowPictures() {
  // Each picture starts from the state the one before left behind, so the steps cannot be
  // reordered freely.
  Ui::TForm1& ui = *Form1->ui;
  Form1->show();
  Settle();
  const QString caption = Form1->windowTitle();

  // Welcome panel.
  Save(Reduce(Framed(GrabWithPopups(Form1, {}), caption, true), {197, 300}),
       QStringLiteral("pictures/image1.png"), {197, 300});

  // The menu "К работе..." opened by a click on the menu bar.
  QMenuBar* bar = ui.MainMenu1;
  // actionGeometry is in the menu bar's own coordinates, which is what mouseClick expects for its
  // position.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(ui.N1->menuAction()).center());
  Settle();
  Save(Reduce(Framed(GrabWithPopups(Form1, {ui.N1}), caption, true), {198, 300}),
       QStringLiteral("pictures/image2.png"), {198, 300});
  ui.N1->hide();
  Settle();

  // Source panel after "Шифровка".
  ui.N2->trigger();
  Settle();
  Save(Reduce(Framed(GrabWithPopups(Form1, {}), caption, true), {198, 300}),
       QStringLiteral("pictures/image3.png"), {198, 300});

  // Processing panel after "Расшифровка": pair codes typed in, the cipher list dropped down.
  ui.N3->trigger();
  ui.RadioButton1->click();
  ui.Button1->click();
  // The codes come from the program's own engine, so the picture shows what it really produces for
  // this sentence.
  const std::u16string codes = tainor::ProcessText(
      u"Встреча у школы в 15:00.", tainor::CipherKind::Square, tainor::Operation::Encrypt, u"");
  ui.Memo1->setText(QString::fromStdU16String(codes));
  ui.ComboBox1->showPopup();
  Settle(150);
  // The dropped-down list sits in a window of a class internal to Qt. If it is not found, image5
  // is left out, while the three pictures before it are already saved.
  QWidget* list = VisiblePopup("QComboBoxPrivateContainer");
  if (!list) {
    std::fprintf(stderr, "the cipher list did not drop down\n");
    g_ok = false;
    return;
  }
  Save(Reduce(Framed(GrabWithPopups(Form1, {list}), caption, true), {198, 300}),
       QStringLiteral("pictures/image5.png"), {198, 300});
  ui.ComboBox1->hidePopup();
  Settle();
}

// --- File dialogs ------------------------------------------------------------------------

// Runs the main window's dialog and grabs it once the folder is listed.
void DialogPicture(tainor::FileDialog& dialog, const QString& typedName, const QString& relative) {
  // Queued before Execute, because that call holds this function until the dialog closes; the work
  // therefore runs inside the dialog's event loop. The captured references stay valid, as this
  // function is still waiting.
  QTimer::singleShot(0, [&] {
    // Finds only Qt's own dialog; one drawn by the platform is not a QFileDialog widget on screen.
    auto* shown = qobject_cast<QFileDialog*>(VisiblePopup("QFileDialog"));
    if (!shown) {
      std::fprintf(stderr, "no file dialog for %s\n", qPrintable(relative));
      g_ok = false;
      return;
    }
    // Designed so that with its frame the dialog has the proportions of its picture.
    shown->resize(560, 398);
    auto* model = shown->findChild<QFileSystemModel*>();
    // The file system model fills in the background. This waits for four rows, but no longer than
    // 100 rounds of 20 ms, about 2 seconds, and then goes on with whatever is listed. It looks at
    // the current folder, which DialogPictures must have set.
    for (int i = 0; i < 100 && model && model->rowCount(model->index(QDir::currentPath())) < 4;
         ++i) {
      Settle(20);
    }
    // The object name is Qt's own for the name field. Without such a field the picture is still
    // taken, just with no typed name.
    if (auto* name = shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
      name->setText(typedName);
    }
    Settle(100);
    Save(Reduce(Framed(shown->grab().toImage(), shown->windowTitle(), true), {198, 149}), relative,
         {198, 149});
    // Closes the dialog so that Execute can return; otherwise the run would stop here.
    shown->reject();
  });
  dialog.Execute();
}

void DialogPictures() {
  // The folder and its files are deleted when this function returns.
  QTemporaryDir folder;
  const QDir dir(folder.path());
  dir.mkdir(QStringLiteral("Архив"));
  for (const char* name : {"письмо.txt", "сообщение.txt", "результат.txt", "шифровка.txt"}) {
    QFile file(dir.filePath(QString::fromUtf8(name)));
    if (file.open(QIODevice::WriteOnly)) file.write("text\r\n");
  }
  QFile other(dir.filePath(QStringLiteral("рисунок.png")));  // filtered out: not a text file
  if (other.open(QIODevice::WriteOnly)) other.write("png");
  const QString previous = QDir::currentPath();
  // DialogPicture counts the rows of the current folder, so the change must come before both
  // calls.
  QDir::setCurrent(folder.path());
  DialogPicture(Form1->OpenDialog1, QStringLiteral("\"сообщение.txt\""),
                QStringLiteral("pictures/image4.png"));
  DialogPicture(Form1->SaveDialog1, QStringLiteral("результат"),
                QStringLiteral("pictures/image6.png"));
  // Goes back before the temporary folder is removed, so that the process is not left in a deleted
  // directory.
  QDir::setCurrent(previous);
}

// --- Listings ----------------------------------------------------------------------------

QStringList ReadListing(const QString& name) {
  // The macro must be a string literal, since it is joined with the slash at compile time.
  QFile file(QStringLiteral(TAINOR_LISTINGS_DIR "/") + name);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read listing %s\n", qPrintable(name));
    g_ok = false;
    return {};
  }
  QString text = QString::fromUtf8(file.readAll());
  // Drops one final newline, which would otherwise add an empty numbered line: "a\nb\n" gives two
  // lines, not three.
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  return text.split(QLatin1Char('\n'));
}

// One line in the colours of a code editor: keywords bold and dark blue, literals blue.
void DrawCodeLine(QPainter& p, const QFont& font, QPointF at, const QString& line) {
  // The alternatives are tried in order: quoted text, # with digits, number, word, spaces, then
  // any single character. The last one makes sure nothing in the line is lost: "x:=#13;" splits
  // into x, :, =, #13 and ;.
  static const QRegularExpression token(
      QStringLiteral("('[^']*'|#\\d+|\\d+|[A-Za-z_][A-Za-z0-9_]*|\\s+|.)"));
  static const QStringList keywords = {
      QStringLiteral("procedure"), QStringLiteral("begin"), QStringLiteral("end"),
      QStringLiteral("if"),        QStringLiteral("then"),  QStringLiteral("else"),
      QStringLiteral("for"),       QStringLiteral("to"),    QStringLiteral("do"),
      QStringLiteral("var"),       QStringLiteral("and"),   QStringLiteral("div"),
      QStringLiteral("mod"),       QStringLiteral("in")};
  QFont bold = font;
  bold.setBold(true);
  const QFontMetricsF metrics(font);
  qreal x = at.x();
  for (auto it = token.globalMatch(line); it.hasNext();) {
    const QString piece = it.next().captured(1);
    // Whole words are compared without regard to case, so "Begin" is a keyword and "beginning" is
    // not.
    const bool keyword = keywords.contains(piece.toLower());
    // front() needs a piece that is not empty, and every alternative of the pattern takes at least
    // one character. A digit inside a name, as in x1, does not count, because the name is one
    // piece.
    const bool literal = piece.startsWith(QLatin1Char('\'')) ||
                         piece.startsWith(QLatin1Char('#')) || piece.front().isDigit();
    p.setFont(keyword ? bold : font);
    p.setPen(keyword ? QColor(0x00, 0x00, 0x80) : literal ? QColor(0x00, 0x55, 0xcc) : Qt::black);
    p.drawText(QPointF(x, at.y()), piece);
    x += metrics.horizontalAdvance(piece);  // monospaced: bold takes the same room
  }
}

// The listing on an editor's white page with a line-number gutter, on a canvas of the
// picture's proportions, then reduced to the picture's size.
QImage ListingPicture(const QStringList& lines, int firstNumber, QSize size) {
  const QFont font = Font(QStringLiteral("DejaVu Sans Mono"), 13);
  const QFontMetricsF metrics(font);
  const qreal lineHeight = metrics.height() + 1;
  int longest = 0;
  for (const QString& line : lines) longest = std::max(longest, int(line.size()));
  const qreal gutter = metrics.horizontalAdvance(QStringLiteral("000")) + 14;
  const qreal textWidth =
      gutter + 8 + metrics.horizontalAdvance(QString(longest, QLatin1Char('m'))) + 8;
  const qreal textHeight = 8 + lines.size() * lineHeight + 8;
  // The larger ratio lets the text fit both ways. Text of 600x400 for a 198x191 picture gives 3.03
  // and 2.09; the canvas becomes about 600x579, with the spare height left white, and Reduce does
  // not distort it.
  const qreal scale = std::max(textWidth / size.width(), textHeight / size.height());
  QImage canvas(qCeil(size.width() * scale), qCeil(size.height() * scale), QImage::Format_RGB32);
  canvas.fill(Qt::white);
  QPainter p(&canvas);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.fillRect(QRectF(0, 0, gutter, canvas.height()), QColor(0xf0, 0xf0, 0xf0));
  p.setPen(QColor(0xc8, 0xc8, 0xc8));
  p.drawLine(QPointF(gutter, 0), QPointF(gutter, canvas.height()));
  for (int i = 0; i < lines.size(); ++i) {
    // Code is drawn from its baseline but the number from the top of its rectangle, so the ascent
    // is added here and taken off again below to keep both level.
    const qreal baseline = 8 + i * lineHeight + metrics.ascent();
    // Set again for each line, because DrawCodeLine leaves its own font and pen behind.
    p.setFont(font);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawText(QRectF(0, baseline - metrics.ascent(), gutter - 6, lineHeight),
               Qt::AlignRight | Qt::AlignTop, QString::number(firstNumber + i));
    DrawCodeLine(p, font, QPointF(gutter + 8, baseline), lines[i]);
  }
  // Painting must be finished before Reduce reads the canvas.
  p.end();
  return Reduce(canvas, size);
}

void ListingPictures() {
  // The second argument is only the number printed beside the first line: this listing counts 41,
  // 42 and so on, whatever its file holds.
  Save(ListingPicture(ReadListing(QStringLiteral("alphabets.txt")), 41, {198, 191}),
       QStringLiteral("pictures/image8.png"), {198, 191});
  Save(ListingPicture(ReadListing(QStringLiteral("atbash.txt")), 212, {198, 144}),
       QStringLiteral("pictures/image9.png"), {198, 144});
  Save(ListingPicture(ReadListing(QStringLiteral("caesar.txt")), 247, {198, 252}),
       QStringLiteral("pictures/image10.png"), {198, 252});
  Save(ListingPicture(ReadListing(QStringLiteral("transfer.txt")), 118, {199, 253}),
       QStringLiteral("pictures/image12.png"), {199, 253});
}

// --- Shift diagram -----------------------------------------------------------------------

// Upper row X..F, lower row A..I: each column pairs a letter with the one three places on.
QImage ShiftDiagram() {
  // Drawn at its final size and not passed through Reduce, which would drop the transparent
  // background.
  const QSize size(199, 84);
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QString upper = QStringLiteral("XYZABCDEF");
  const QString lower = QStringLiteral("ABCDEFGHI");
  // Nine cells of 22 from x = 1 end at 199, exactly the width of the image.
  constexpr int cell = 22;
  constexpr int left = 1;
  constexpr int top = 1;
  constexpr int lowerTop = 60;
  p.setFont(Font(QStringLiteral("DejaVu Sans"), 13, true));
  const auto drawRow = [&](const QString& letters, int y, int highlighted) {
    for (int i = 0; i < letters.size(); ++i) {
      // The half pixel puts the thin outline on pixel centres and keeps it sharp. With a side of
      // 21, neighbouring outlines stand next to each other and do not overlap.
      const QRectF r(left + i * cell + 0.5, y + 0.5, cell - 1, cell - 1);
      p.setPen(QPen(QColor(0x33, 0x3d, 0x4d), 1));
      p.setBrush(i == highlighted ? QColor(0xff, 0xc8, 0x4a) : QColor(0xfb, 0xfc, 0xfe));
      p.drawRect(r);
      p.setPen(Qt::black);
      p.drawText(r, Qt::AlignCenter, QString(letters[i]));
    }
  };
  // Index 4 is B in the upper row and E in the lower one, so the highlighted pair shows the shift
  // by three.
  drawRow(upper, top, 4);
  drawRow(lower, lowerTop, 4);
  // Arrows from A, B, C down to D, E, F.
  for (int i = 3; i <= 5; ++i) {
    const qreal x = left + i * cell + cell / 2.0;
    const QColor colour = i == 4 ? QColor(0xc0, 0x4a, 0x00) : QColor(0x1f, 0x4e, 0x8c);
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
    // The shaft runs from y = 26 to 53 and the head from 51 to 58, so they overlap and no gap
    // shows between them.
    p.drawLine(QPointF(x, top + cell + 3), QPointF(x, lowerTop - 7));
    QPainterPath head;
    head.moveTo(x, lowerTop - 2);
    head.lineTo(x - 4.5, lowerTop - 9);
    head.lineTo(x + 4.5, lowerTop - 9);
    head.closeSubpath();
    p.fillPath(head, colour);
  }
  p.setPen(QColor(0x1f, 0x4e, 0x8c));
  p.setFont(Font(QStringLiteral("DejaVu Sans"), 11, true));
  // Starts at x = 137, to the right of the last arrow at 122, and is centred in the space between
  // the rows.
  p.drawText(QRectF(left + 6 * cell + 4, top + cell, 3 * cell, lowerTop - top - cell),
             Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("+3"));
  return image;
}

// --- Start-up screen of the development tool ---------------------------------------------

QImage DevelopmentToolSplash() {
  const QSize size(198, 125);
  // Three times the final size, 594x375, so the reduction is an exact third; the 78-pixel title
  // ends up 26 pixels high.
  QImage canvas(size * 3, QImage::Format_RGB32);
  QPainter p(&canvas);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, canvas.width(), canvas.height());
  sky.setColorAt(0, QColor(0x12, 0x1c, 0x33));
  sky.setColorAt(1, QColor(0x1c, 0x63, 0x7d));
  p.fillRect(canvas.rect(), sky);
  // Rings of light on the right: only shapes, no emblem.
  p.setPen(Qt::NoPen);
  // Radii 200, 160, 120 and 80 with rising opacity from 18 to 42. The discs lie on top of each
  // other, so the light builds up towards the middle.
  for (int i = 0; i < 4; ++i) {
    p.setBrush(QColor(255, 255, 255, 18 + 8 * i));
    const qreal r = 200 - 40 * i;
    p.drawEllipse(QPointF(canvas.width() - 70, 110), r, r);
  }
  p.setPen(Qt::white);
  QFont title = Font(QStringLiteral("DejaVu Sans"), 78, true);
  title.setLetterSpacing(QFont::AbsoluteSpacing, 8);
  p.setFont(title);
  p.drawText(QPointF(36, 170), QStringLiteral("ORVEN"));
  p.fillRect(QRectF(40, 190, 230, 7), QColor(0xf3, 0x9c, 0x12));
  p.setPen(QColor(0xdd, 0xe6, 0xee));
  p.setFont(Font(QStringLiteral("DejaVu Sans"), 25));
  p.drawText(QPointF(40, 235), QStringLiteral("Development Studio"));
  p.setFont(Font(QStringLiteral("DejaVu Sans"), 17));
  p.setPen(QColor(0xb6, 0xc6, 0xd4));
  p.drawText(QPointF(40, 318), QStringLiteral("Version 4.0"));
  p.drawText(QRectF(0, 300, canvas.width() - 40, 24), Qt::AlignRight | Qt::AlignVCenter,
             QStringLiteral("Loading packages..."));
  p.fillRect(QRectF(40, 338, canvas.width() - 80, 6), QColor(255, 255, 255, 50));
  // The filled part is 62% of the track, about 319 of its 514 pixels.
  p.fillRect(QRectF(40, 338, (canvas.width() - 80) * 0.62, 6), QColor(0xf3, 0x9c, 0x12));
  p.end();
  return Reduce(canvas, size);
}

// --- Icon --------------------------------------------------------------------------------

// A cipher disc: an outer ring of letters' places around an inner disc, on blue.
QImage Icon() {
  QImage canvas(128, 128, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  QPainter p(&canvas);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient blue(0, 0, 128, 128);
  blue.setColorAt(0, QColor(0x2f, 0x6d, 0xb0));
  blue.setColorAt(1, QColor(0x17, 0x3a, 0x6b));
  p.setPen(Qt::NoPen);
  p.setBrush(blue);
  // The margin of 4 shrinks to one transparent pixel on each side when 128 is reduced to 32.
  p.drawRoundedRect(QRectF(4, 4, 120, 120), 24, 24);
  const QPointF centre(64, 64);
  p.setBrush(Qt::white);
  p.drawEllipse(centre, 48, 48);
  p.setBrush(QColor(0xf0, 0xa0, 0x28));
  p.drawEllipse(centre, 28, 28);
  p.setPen(QPen(QColor(0x17, 0x3a, 0x6b), 6, Qt::SolidLine, Qt::RoundCap));
  // Twelve marks 30 degrees apart; those at 0, 3, 6 and 9 are longer. Saving and restoring starts
  // each mark from the plain coordinates, as the shifts and turns would otherwise add up.
  for (int i = 0; i < 12; ++i) {
    p.save();
    p.translate(centre);
    p.rotate(i * 30);
    p.drawLine(QPointF(0, -34), QPointF(0, i % 3 == 0 ? -46 : -41));
    p.restore();
  }
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x17, 0x3a, 0x6b));
  p.drawEllipse(centre, 8, 8);
  p.end();
  return canvas.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

// Returns 2 when the folder argument is missing, 1 when a step has failed and 0 otherwise.
int main(int argc, char* argv[]) {
  // Must come before QApplication, which reads the variable when it is constructed. A platform
  // chosen by the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: tainor_pictures <help folder>\n");
    return 2;
  }
  g_out = QDir(QString::fromLocal8Bit(argv[1]));
  // Save does not create folders, so both are made here; folders that already exist do no harm.
  g_out.mkpath(QStringLiteral("pictures"));
  g_out.mkpath(QStringLiteral("icons"));

  // The icon first: the title bars of the screenshots show it.
  Save(Icon(), QStringLiteral("icons/tainor.png"), {32, 32});
  // The dialogs as a Russian desktop shows them.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  tainor::SetUpApplication(app);
  // Set after SetUpApplication, so this is the icon Framed finds, whatever that call has set.
  QApplication::setWindowIcon(QIcon(g_out.filePath(QStringLiteral("icons/tainor.png"))));
  tainor::CreateForms();

  MainWindowPictures();
  DialogPictures();
  Save(DevelopmentToolSplash(), QStringLiteral("pictures/image7.png"), {198, 125});
  ListingPictures();
  Save(ShiftDiagram(), QStringLiteral("pictures/image11.png"), {199, 84});

  // The forms are widgets and must be gone before the QApplication is destroyed at the end of
  // main.
  tainor::DestroyForms();
  return g_ok ? 0 : 1;
}
