// Renders the twelve help pictures and the application icon: screenshots of the program's
// own main window and file dialogs, listings of its source, the shift diagram and the
// start-up screen of the development tool, each reduced smoothly to the size its picture
// box expects, and each again at twice that size for screens at a scale above 1 (drawn at
// twice the resolution, not enlarged), all reproducible pixel for pixel. Usage:
// tainor_pictures <help folder> writes pictures/imageN.png, pictures/imageN@2x.png and
// icons/tainor-<size>.png there; tainor_pictures --check
// <help folder> makes them in a scratch folder and compares them with the folder's.
#include <fcntl.h>
#include <sys/stat.h>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QHeaderView>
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
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <cstdio>
#include <functional>

#include <tainor/engine.h>

#include "appinfo.h"
#include "application.h"
#include "form1controls.h"
#include "testenv.h"
#include "textbox/textbox.h"
#include "unit1.h"

namespace {

QDir g_out;
bool g_ok = true;
int g_scale = 1;       // 1 for imageN.png, 2 for imageN@2x.png
bool g_quiet = false;  // when checking: only the verdict

void Settle(int ms = 50) {
  QTest::qWait(ms);
  QApplication::processEvents();
}

// A help picture of the current scale: its name and size follow g_scale.
void Save(const QImage& image, QString relative, QSize expected) {
  if (g_scale != 1 && relative.startsWith(QLatin1String("pictures/"))) {
    relative.replace(QLatin1String(".png"), QStringLiteral("@%1x.png").arg(g_scale));
    expected *= g_scale;
  }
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
  if (!g_quiet) std::printf("%s\n", qPrintable(path));
}

// Opaque 8-bit RGB, reduced with area averaging to the size at the current scale.
QImage Reduce(const QImage& image, QSize size) {
  QImage reduced = image.convertToFormat(QImage::Format_RGB32)
                       .scaled(size * g_scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_RGB888);
  reduced.setDevicePixelRatio(1);
  return reduced;
}

// A blank picture of the given size in design pixels, at the current scale.
QImage Canvas(QSize size, QImage::Format format) {
  QImage canvas(size * g_scale, format);
  canvas.setDevicePixelRatio(g_scale);
  return canvas;
}

// A widget as it shows, at the current scale.
QImage Shot(QWidget* widget) {
  if (g_scale == 1) return widget->grab().toImage();
  QImage shot = Canvas(widget->size(), QImage::Format_RGB32);
  shot.fill(widget->palette().color(QPalette::Window));
  widget->render(&shot);
  return shot;
}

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
  const QSize size = client.deviceIndependentSize().toSize();
  QImage framed = Canvas(QSize(size.width() + 2 * border, size.height() + title + 2 * border),
                         QImage::Format_RGB32);
  const QRect all(QPoint(0, 0), framed.deviceIndependentSize().toSize());
  QPainter p(&framed);
  p.fillRect(all, QColor(0xd6, 0xd9, 0xdf));
  p.setPen(QColor(0x6b, 0x72, 0x80));
  p.drawRect(all.adjusted(0, 0, -1, -1));
  const QRect bar(border, border, size.width(), title);
  QLinearGradient gradient(bar.topLeft(), bar.topRight());
  gradient.setColorAt(0, QColor(0x2b, 0x4c, 0x7e));
  gradient.setColorAt(1, QColor(0x56, 0x7e, 0xb5));
  p.fillRect(bar, gradient);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QIcon icon = QApplication::windowIcon();
  int textLeft = bar.left() + 6;
  if (closeAndMinimize && !icon.isNull()) {
    p.drawPixmap(QRect(bar.left() + 3, bar.top() + 3, 16, 16), icon.pixmap(QSize(16, 16), g_scale));
    textLeft = bar.left() + 24;
  }
  p.setPen(Qt::white);
  p.setFont(Font(QStringLiteral("Tahoma"), 11, true));
  p.drawText(QRect(textLeft, bar.top(), bar.width() - 80, title), Qt::AlignVCenter, caption);
  if (closeAndMinimize) {
    const auto box = [&](int right) {
      const QRect r(bar.right() - right, bar.top() + 3, 18, 16);
      p.setPen(QColor(0x3a, 0x3f, 0x4a));
      p.setBrush(QColor(0xe9, 0xec, 0xf1));
      p.drawRoundedRect(r.adjusted(0, 0, -1, -1), 2, 2);
      return r;
    };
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
  QImage image = Shot(window).convertToFormat(QImage::Format_RGB32);
  QPainter p(&image);
  const QPoint origin = window->mapToGlobal(QPoint(0, 0));
  for (QWidget* popup : popups) {
    p.drawImage(popup->mapToGlobal(QPoint(0, 0)) - origin, Shot(popup));
  }
  return image;
}

QWidget* VisiblePopup(const char* className) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->inherits(className)) return widget;
  }
  return nullptr;
}

// --- Main window -------------------------------------------------------------------------

void MainWindowPictures() {
  const Form1Controls ui(Form1);
  Form1->show();
  Settle();
  const QString caption = Form1->windowTitle();

  // Welcome panel.
  Save(Reduce(Framed(GrabWithPopups(Form1, {}), caption, true), {197, 300}),
       QStringLiteral("pictures/image1.png"), {197, 300});

  // The menu "К работе..." opened by a click on the menu bar.
  QMenuBar* bar = ui.MainMenu1;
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
  const std::u16string codes = tainor::ProcessText(
      u"Встреча у школы в 15:00.", tainor::CipherKind::Square, tainor::Operation::Encrypt, u"");
  ui.Memo1->setText(QString::fromStdU16String(codes));
  ui.ComboBox1->showPopup();
  Settle(150);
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

// The dialogs are made in a folder the tool fills itself, with fixed dates, and show
// neither this machine's paths nor its user: the sidebar holds the computer and the
// folder, the folder box a neutral path, the type column Russian words of our own.
const QString kShownFolderPath = QStringLiteral("/home/ученик/Документы");
const QDateTime kFileTime(QDate(2024, 9, 2), QTime(10, 15));

class RussianTypes : public QFileIconProvider {
 public:
  QString type(const QFileInfo& info) const override {
    if (info.isDir()) return QStringLiteral("Папка");
    if (info.suffix() == QLatin1String("txt")) return QStringLiteral("Текстовый документ");
    return QStringLiteral("Файл");
  }
};

struct DialogFolder {
  QTemporaryDir root;
  QString empty;      // where the dialog opens, before it knows how to name the types
  QString documents;  // what the picture shows
};

void SetFileTime(const QString& path, const QDateTime& time) {
  const struct timespec at = {time_t(time.toSecsSinceEpoch()), 0};
  const struct timespec times[2] = {at, at};
  if (utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0) {
    std::fprintf(stderr, "cannot set the time of %s\n", qPrintable(path));
    g_ok = false;
  }
}

void FillDialogFolder(DialogFolder& folder) {
  const QDir root(folder.root.path());
  root.mkpath(QStringLiteral("пусто"));
  root.mkpath(QStringLiteral("Документы/Архив"));
  folder.empty = root.filePath(QStringLiteral("пусто"));
  folder.documents = root.filePath(QStringLiteral("Документы"));
  const QDir dir(folder.documents);
  // Name, size in bytes, minutes after the first file's time.
  const struct {
    const char* name;
    int bytes;
    int minutes;
  } files[] = {{"письмо.txt", 1843, 0},
               {"сообщение.txt", 1270, 35},
               {"результат.txt", 2540, 50},
               {"шифровка.txt", 3482, 75},
               {"рисунок.png", 20480, 90}};  // filtered out: not a text file
  for (const auto& f : files) {
    const QString path = dir.filePath(QString::fromUtf8(f.name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(f.bytes, 'x')) != f.bytes) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      g_ok = false;
    }
    file.close();
    SetFileTime(path, kFileTime.addSecs(60 * f.minutes));
  }
  SetFileTime(dir.filePath(QStringLiteral("Архив")), kFileTime.addDays(-3));
}

// Runs the main window's dialog and grabs it once the folder is listed.
void DialogPicture(tainor::FileDialog& dialog, const DialogFolder& folder, const QString& typedName,
                   const QString& relative) {
  RussianTypes types;
  QTimer::singleShot(0, [&] {
    auto* shown = qobject_cast<QFileDialog*>(VisiblePopup("QFileDialog"));
    if (!shown) {
      std::fprintf(stderr, "no file dialog for %s\n", qPrintable(relative));
      g_ok = false;
      return;
    }
    // Designed so that with its frame the dialog has the proportions of its picture.
    shown->resize(560, 398);
    shown->setIconProvider(&types);
    shown->setSidebarUrls({QUrl(QStringLiteral("file:")), QUrl::fromLocalFile(folder.documents)});
    shown->setDirectory(folder.documents);
    shown->setHistory({});
    // Listed, and every entry's type known (the dialog learns them on a thread of its own);
    // a slow machine only waits longer, so the picture never catches a half-listed folder.
    auto* model = shown->findChild<QFileSystemModel*>();
    const auto listed = [&] {
      const QModelIndex parent = model->index(folder.documents);
      if (model->rowCount(parent) != 5) return false;
      for (int row = 0; row < 5; ++row) {
        if (model->index(row, 2, parent).data().toString().isEmpty()) return false;
      }
      return true;
    };
    for (int i = 0; model && !listed(); ++i) {
      if (i == 1500) {
        std::fprintf(stderr, "%s: the folder was not listed in 30 s\n", qPrintable(relative));
        g_ok = false;
        break;
      }
      Settle(20);
    }
    Settle(100);
    if (auto* name = shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
      name->setText(typedName);
    }
    // As a dialog just opened in the folder shows it: nowhere to go back to.
    if (auto* back = shown->findChild<QToolButton*>(QStringLiteral("backButton"))) {
      back->setEnabled(false);
    }
    // Columns wide enough for their words, as a user would drag them. The size column is
    // hidden (the header's menu offers that): Qt writes sizes with Latin units ("KiB").
    if (auto* list = shown->findChild<QTreeView*>(QStringLiteral("treeView"))) {
      const int widths[] = {150, 0, 140, 130};
      for (int column = 0; column < 4; ++column) {
        list->header()->resizeSection(column, widths[column]);
      }
      list->header()->hideSection(1);
    }
    if (auto* lookIn = shown->findChild<QComboBox*>(QStringLiteral("lookInCombo"))) {
      lookIn->setItemText(lookIn->currentIndex(), kShownFolderPath);
    }
    Settle(100);
    Save(Reduce(Framed(Shot(shown), shown->windowTitle(), true), {198, 149}), relative, {198, 149});
    shown->reject();
  });
  dialog.Execute();
}

void DialogPictures() {
  DialogFolder folder;
  FillDialogFolder(folder);
  const QString previous = QDir::currentPath();
  QDir::setCurrent(folder.empty);
  DialogPicture(Form1->OpenDialog1, folder, QStringLiteral("\"сообщение.txt\""),
                QStringLiteral("pictures/image4.png"));
  DialogPicture(Form1->SaveDialog1, folder, QStringLiteral("результат"),
                QStringLiteral("pictures/image6.png"));
  QDir::setCurrent(previous);
}

// --- Listings ----------------------------------------------------------------------------

QStringList ReadListing(const QString& name) {
  QFile file(QStringLiteral(TAINOR_LISTINGS_DIR "/") + name);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read listing %s\n", qPrintable(name));
    g_ok = false;
    return {};
  }
  QString text = QString::fromUtf8(file.readAll());
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  return text.split(QLatin1Char('\n'));
}

// One line in the colours of a code editor: keywords bold and dark blue, literals blue.
void DrawCodeLine(QPainter& p, const QFont& font, QPointF at, const QString& line) {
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
    const bool keyword = keywords.contains(piece.toLower());
    const bool literal = piece.startsWith(QLatin1Char('\'')) ||
                         piece.startsWith(QLatin1Char('#')) || piece.front().isDigit();
    p.setFont(keyword ? bold : font);
    p.setPen(keyword ? QColor(0x00, 0x00, 0x80) : literal ? QColor(0x00, 0x55, 0xcc) : Qt::black);
    p.drawText(QPointF(x, at.y()), piece);
    x += metrics.horizontalAdvance(piece);  // monospaced: bold takes the same room
  }
}

// The listing on an editor's white page with a line-number gutter, drawn on a canvas of
// the picture's proportions and reduced to the picture's size. The reduction is the same
// for every listing, chosen so that the lines stand 7.3 px apart in the picture and stay
// legible at its natural size: a listing that does not fit is an error, never shrunk.
// A line "... n" (indented like its neighbours) stands for n lines left out: it shows "..."
// and the numbers jump by n.
QImage ListingPicture(const QStringList& lines, int firstNumber, QSize size, const QString& name) {
  const QFont font = Font(QStringLiteral("DejaVu Sans Mono"), 13);
  const QFontMetricsF metrics(font);
  const qreal lineHeight = metrics.height() + 1;
  constexpr qreal kLinePitch = 7.3;  // px in the picture
  const qreal scale = lineHeight / kLinePitch;
  constexpr qreal margin = 6;
  const qreal gutter = metrics.horizontalAdvance(QStringLiteral("000")) + 10;
  const QSize canvasSize(qCeil(size.width() * scale), qCeil(size.height() * scale));
  QImage canvas = Canvas(canvasSize, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  const qreal textLeft = gutter + margin;
  const qreal room = canvasSize.width() - textLeft - margin;
  if (margin + lines.size() * lineHeight > canvasSize.height()) {
    std::fprintf(stderr, "%s: %lld lines, room for %d\n", qPrintable(name),
                 static_cast<long long>(lines.size()),
                 int((canvasSize.height() - margin) / lineHeight));
    g_ok = false;
  }
  QPainter p(&canvas);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.fillRect(QRectF(0, 0, gutter, canvasSize.height()), QColor(0xf0, 0xf0, 0xf0));
  p.setPen(QColor(0xc8, 0xc8, 0xc8));
  p.drawLine(QPointF(gutter, 0), QPointF(gutter, canvasSize.height()));
  static const QRegularExpression leftOut(QStringLiteral("^(\\s*)\\.\\.\\. (\\d+)$"));
  int number = firstNumber;
  for (int i = 0; i < lines.size(); ++i) {
    const qreal top = margin + i * lineHeight;
    const qreal baseline = top + metrics.ascent();
    if (const auto match = leftOut.match(lines[i]); match.hasMatch()) {
      p.setFont(font);
      p.setPen(QColor(0x80, 0x80, 0x80));
      p.drawText(QPointF(textLeft, baseline), match.captured(1) + QStringLiteral("..."));
      number += match.captured(2).toInt();
      continue;
    }
    if (metrics.horizontalAdvance(lines[i]) > room) {
      std::fprintf(stderr, "%s: line %d is wider than the picture: %s\n", qPrintable(name), i + 1,
                   qPrintable(lines[i]));
      g_ok = false;
    }
    p.setFont(font);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawText(QRectF(0, top, gutter - 5, lineHeight), Qt::AlignRight | Qt::AlignTop,
               QString::number(number++));
    DrawCodeLine(p, font, QPointF(textLeft, baseline), lines[i]);
  }
  p.end();
  return Reduce(canvas, size);
}

void ListingPicture(const QString& listing, int firstNumber, const QString& relative, QSize size) {
  Save(ListingPicture(ReadListing(listing), firstNumber, size, listing), relative, size);
}

void ListingPictures() {
  ListingPicture(QStringLiteral("alphabets.txt"), 41, QStringLiteral("pictures/image8.png"),
                 {198, 191});
  ListingPicture(QStringLiteral("atbash.txt"), 212, QStringLiteral("pictures/image9.png"),
                 {198, 144});
  ListingPicture(QStringLiteral("caesar.txt"), 247, QStringLiteral("pictures/image10.png"),
                 {198, 252});
  ListingPicture(QStringLiteral("transfer.txt"), 118, QStringLiteral("pictures/image12.png"),
                 {199, 253});
}

// --- Shift diagram -----------------------------------------------------------------------

// Upper row X..F, lower row A..I: each column pairs a letter with the one three places on.
QImage ShiftDiagram() {
  const QSize size(199, 84);
  QImage image = Canvas(size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QString upper = QStringLiteral("XYZABCDEF");
  const QString lower = QStringLiteral("ABCDEFGHI");
  constexpr int cell = 22;
  constexpr int left = 1;
  constexpr int top = 1;
  constexpr int lowerTop = 60;
  p.setFont(Font(QStringLiteral("DejaVu Sans"), 13, true));
  const auto drawRow = [&](const QString& letters, int y, int highlighted) {
    for (int i = 0; i < letters.size(); ++i) {
      const QRectF r(left + i * cell + 0.5, y + 0.5, cell - 1, cell - 1);
      p.setPen(QPen(QColor(0x33, 0x3d, 0x4d), 1));
      p.setBrush(i == highlighted ? QColor(0xff, 0xc8, 0x4a) : QColor(0xfb, 0xfc, 0xfe));
      p.drawRect(r);
      p.setPen(Qt::black);
      p.drawText(r, Qt::AlignCenter, QString(letters[i]));
    }
  };
  drawRow(upper, top, 4);
  drawRow(lower, lowerTop, 4);
  // Arrows from A, B, C down to D, E, F.
  for (int i = 3; i <= 5; ++i) {
    const qreal x = left + i * cell + cell / 2.0;
    const QColor colour = i == 4 ? QColor(0xc0, 0x4a, 0x00) : QColor(0x1f, 0x4e, 0x8c);
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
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
  p.drawText(QRectF(left + 6 * cell + 4, top + cell, 3 * cell, lowerTop - top - cell),
             Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("+3"));
  return image;
}

// --- Start-up screen of the development tool ---------------------------------------------

QImage DevelopmentToolSplash() {
  const QSize size(198, 125);
  // Drawn at three times the size, at either scale.
  QImage canvas(size * 3, QImage::Format_RGB32);
  QPainter p(&canvas);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, canvas.width(), canvas.height());
  sky.setColorAt(0, QColor(0x12, 0x1c, 0x33));
  sky.setColorAt(1, QColor(0x1c, 0x63, 0x7d));
  p.fillRect(canvas.rect(), sky);
  // Rings of light on the right: only shapes, no emblem.
  p.setPen(Qt::NoPen);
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
  p.fillRect(QRectF(40, 338, (canvas.width() - 80) * 0.62, 6), QColor(0xf3, 0x9c, 0x12));
  p.end();
  return Reduce(canvas, size);
}

// --- Icon --------------------------------------------------------------------------------

// A cipher disc: an outer ring of letters' places around an inner disc, on blue. Drawn
// for each size from the same 128-unit design, so that no size is a blurred copy of
// another; below 32 px only the four main marks stay, drawn thicker, so the disc still reads.
QImage Icon(int size) {
  QImage canvas(size, size, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  QPainter p(&canvas);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 128.0, size / 128.0);
  const bool small = size < 32;
  QLinearGradient blue(0, 0, 128, 128);
  blue.setColorAt(0, QColor(0x2f, 0x6d, 0xb0));
  blue.setColorAt(1, QColor(0x17, 0x3a, 0x6b));
  p.setPen(Qt::NoPen);
  p.setBrush(blue);
  p.drawRoundedRect(QRectF(4, 4, 120, 120), 24, 24);
  const QPointF centre(64, 64);
  p.setBrush(Qt::white);
  p.drawEllipse(centre, small ? 52 : 48, small ? 52 : 48);
  p.setBrush(QColor(0xf0, 0xa0, 0x28));
  p.drawEllipse(centre, 28, 28);
  p.setPen(QPen(QColor(0x17, 0x3a, 0x6b), small ? 10 : 6, Qt::SolidLine, Qt::RoundCap));
  for (int i = 0; i < 12; ++i) {
    if (small && i % 3 != 0) continue;
    p.save();
    p.translate(centre);
    p.rotate(i * 30);
    p.drawLine(QPointF(0, -34), QPointF(0, i % 3 == 0 ? -46 : -41));
    p.restore();
  }
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x17, 0x3a, 0x6b));
  p.drawEllipse(centre, small ? 10 : 8, small ? 10 : 8);
  p.end();
  return canvas.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

// Every file the tool makes, relative to the help folder.
QStringList MadeFiles() {
  QStringList files;
  for (int n = 1; n <= 12; ++n) {
    files << QStringLiteral("pictures/image%1.png").arg(n)
          << QStringLiteral("pictures/image%1@2x.png").arg(n);
  }
  for (const int size : tainor::kIconSizes) {
    files << QStringLiteral("icons/tainor-%1.png").arg(size);
  }
  return files;
}

// Compares what was just made with what the help folder holds, pixel for pixel.
bool SameAsCommitted(const QDir& made, const QDir& committed) {
  bool same = true;
  for (const QString& file : MadeFiles()) {
    const QImage now = QImage(made.filePath(file)).convertToFormat(QImage::Format_ARGB32);
    const QImage kept = QImage(committed.filePath(file)).convertToFormat(QImage::Format_ARGB32);
    if (kept.isNull() || now.size() != kept.size()) {
      std::fprintf(stderr, "%s: missing or of another size\n", qPrintable(file));
      same = false;
      continue;
    }
    long long differing = 0;
    for (int y = 0; y < now.height(); ++y) {
      const auto* a = reinterpret_cast<const QRgb*>(now.constScanLine(y));
      const auto* b = reinterpret_cast<const QRgb*>(kept.constScanLine(y));
      for (int x = 0; x < now.width(); ++x) differing += a[x] != b[x];
    }
    if (differing != 0) {
      std::fprintf(stderr, "%s: %lld of %lld pixels differ\n", qPrintable(file), differing,
                   static_cast<long long>(now.width()) * now.height());
      same = false;
    }
  }
  if (same) {
    std::printf("all %lld pictures and icons made again are identical\n",
                static_cast<long long>(MadeFiles().size()));
  } else {
    std::fprintf(stderr,
                 "The committed pictures are not what the program makes now. If the change is "
                 "meant, make them again with\n  cmake --build --preset dev --target "
                 "help_pictures\nlook at them and commit help/pictures and help/icons.\n");
  }
  return same;
}

int main(int argc, char* argv[]) {
  testenv::UseOffscreenUnlessTold();
  // The dates and sizes in the file dialogs as a Russian desktop writes them, whatever
  // this machine's own settings and time zone.
  qputenv("LC_ALL", "ru_RU.UTF-8");
  qputenv("TZ", "UTC");
  // Qt's file dialog keeps its state (folders, columns) in the user's settings: start from
  // none, and leave the user's alone.
  QTemporaryDir settings;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
  QApplication app(argc, argv);
  // A steady text cursor: a blinking one would be caught at either phase.
  QApplication::setCursorFlashTime(0);
  const bool check = argc == 3 && qstrcmp(argv[1], "--check") == 0;
  if (argc != 2 && !check) {
    std::fprintf(stderr,
                 "usage: tainor_pictures <help folder>          make them into the folder\n"
                 "       tainor_pictures --check <help folder>  make them again and compare\n");
    return 2;
  }
  const QDir help(QString::fromLocal8Bit(argv[argc - 1]));
  QTemporaryDir scratch;
  g_out = check ? QDir(scratch.path()) : help;
  g_quiet = check;
  g_out.mkpath(QStringLiteral("pictures"));
  g_out.mkpath(QStringLiteral("icons"));

  // The icons first: the title bars of the screenshots show them.
  QIcon icon;
  for (const int size : tainor::kIconSizes) {
    const QString name = QStringLiteral("icons/tainor-%1.png").arg(size);
    Save(Icon(size), name, {size, size});
    icon.addFile(g_out.filePath(name), {size, size});
  }
  // The dialogs as a Russian desktop shows them.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  tainor::SetUpApplication(app);
  QApplication::setWindowIcon(icon);
  tainor::CreateForms();

  for (const int scale : {1, 2}) {
    g_scale = scale;
    if (scale != 1) {
      // The windows start afresh, at the welcome panel, as for the first size.
      tainor::DestroyForms();
      tainor::CreateForms();
    }
    MainWindowPictures();
    DialogPictures();
    Save(DevelopmentToolSplash(), QStringLiteral("pictures/image7.png"), {198, 125});
    ListingPictures();
    Save(ShiftDiagram(), QStringLiteral("pictures/image11.png"), {199, 84});
  }

  tainor::DestroyForms();
  if (!g_ok) return 1;
  return !check || SameAsCommitted(g_out, help) ? 0 : 1;
}
