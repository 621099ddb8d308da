/*
 * Runs the help window: the constructor fills the text boxes and ties each menu entry to a
 * handler, and each handler hands one picture and one text box to ShowTopic, which hides the rest.
 * Pictures follow a separate path: showing the window or moving it to another screen calls
 * FitPicturesToScreen, which reloads them when the pixel ratio has changed.
 */
#include "unit3.h"

#include <QImageReader>
#include <QPixmap>
#include <QShortcut>
#include <QWindow>

#include "helptexts.h"
#include "platform/accessibility.h"
#include "platform/events.h"
#include "platform/forms.h"
#include "platform/look.h"
#include "ui_unit3.h"

// The constructor does not set this; it stays null until the code that creates the window assigns
// it.
TForm3* Form3 = nullptr;

TForm3::TForm3(QWidget* owner) : QMainWindow(owner), ui_(std::make_unique<Ui::TForm3>()) {
  ui_->setupUi(this);
  // Order matters in both lists: index n gets help text n + 1 here and picture file n + 1 in
  // FitPicturesToScreen.
  memos_ = {ui_->Memo1, ui_->Memo2, ui_->Memo3,  ui_->Memo4,  ui_->Memo5,  ui_->Memo6, ui_->Memo7,
            ui_->Memo8, ui_->Memo9, ui_->Memo10, ui_->Memo11, ui_->Memo12, ui_->Memo13};
  images_ = {ui_->Image1, ui_->Image2, ui_->Image3, ui_->Image4,  ui_->Image5,  ui_->Image6,
             ui_->Image7, ui_->Image8, ui_->Image9, ui_->Image10, ui_->Image11, ui_->Image12};
  for (int n = 0; n < memos_.size(); ++n) {
    memos_[n]->setPlainText(tainor::help::HelpText(n + 1));
  }
  tainor::ApplyDesignedLook(this);
  tainor::SetUpAccessibility(this);

  tainor::OnClick(ui_->TAINOR1, [this] { TAINOR1Click(); });
  tainor::OnClick(ui_->N4, [this] { N4Click(); });
  tainor::OnClick(ui_->N8, [this] { N8Click(); });
  tainor::OnClick(ui_->N5, [this] { N5Click(); });
  tainor::OnClick(ui_->N9, [this] { N9Click(); });
  tainor::OnClick(ui_->N6, [this] { N6Click(); });
  tainor::OnClick(ui_->ORVEN1, [this] { ORVEN1Click(); });
  tainor::OnClick(ui_->N7, [this] { N7Click(); });
  tainor::OnClick(ui_->N2, [this] { N2Click(); });
  tainor::OnClick(ui_->N3, [this] { N3Click(); });
  tainor::OnClick(ui_->N10, [this] { N10Click(); });
  tainor::OnClick(ui_->N11, [this] { N11Click(); });

  tainor::SetFormBorder(this, tainor::TitleButtons::CloseAndMinimize);
  // Escape closes the window as its close box does: a tiling desktop may show no close box.
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
          &QWidget::close);
}

// Defined here, where ui_unit3.h makes Ui::TForm3 complete, as unique_ptr needs that to delete it.
TForm3::~TForm3() = default;

void TForm3::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The native window exists only once the widget is shown, so the connection waits until here;
  // UniqueConnection keeps repeated shows from adding more.
  if (QWindow* window = windowHandle()) {
    connect(window, &QWindow::screenChanged, this, &TForm3::FitPicturesToScreen,
            Qt::UniqueConnection);
  }
  FitPicturesToScreen();
}

// At a scale of 1 the pictures as they are; above it, the pictures made at twice the size,
// reduced smoothly to the screen's pixels (at 1.25 and 1.5) rather than enlarged ones, which
// blur.
void TForm3::FitPicturesToScreen() {
  const qreal ratio = devicePixelRatioF();
  // The stored ratio starts at 1, so a first show at scale 1 leaves the pictures setupUi put
  // there.
  if (ratio == picturesRatio_) return;
  picturesRatio_ = ratio;
  for (int n = 0; n < images_.size(); ++n) {
    const QString name = QStringLiteral(":/help/pictures/image%1").arg(n + 1);
    if (ratio <= 1) {
      images_[n]->setPixmap(QPixmap(name + QStringLiteral(".png")));
      continue;
    }
    const QSize size = QImageReader(name + QStringLiteral(".png")).size();
    QImage picture(name + QStringLiteral("@2x.png"));
    // For a 197 x 300 picture, 1.25 gives 246 x 375 pixels; 2 gives 394 x 600, the large file's
    // own size, so nothing is scaled.
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    if (picture.size() != pixels)
      picture = picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Without this the label would lay the picture out at its pixel count, 246 wide instead of
    // about 197.
    picture.setDevicePixelRatio(ratio);
    images_[n]->setPixmap(QPixmap::fromImage(picture));
  }
}

void TForm3::ShowIntro() {
  ui_->Memo1->show();
  for (QLabel* image : images_) image->hide();
  for (QPlainTextEdit* memo : memos_) {
    if (memo != ui_->Memo1) memo->hide();
  }
  // Comes after the hiding, since Qt moves the focus away from a box that is hidden while holding
  // it.
  ui_->Memo1->setFocus();
}

void TForm3::ShowTopic(QLabel* image, QPlainTextEdit* memo) {
  image->show();
  memo->show();
  for (QPlainTextEdit* other : memos_) {
    if (other != memo) other->hide();
  }
  for (QLabel* other : images_) {
    if (other != image) other->hide();
  }
  // The keyboard, and a screen reader with it, goes to the text just chosen.
  memo->setFocus();
}

// Memo1 holds the intro, so picture n goes with text box n + 1 in all these handlers.
void TForm3::TAINOR1Click() { ShowTopic(ui_->Image1, ui_->Memo2); }
void TForm3::N4Click() { ShowTopic(ui_->Image2, ui_->Memo3); }
void TForm3::N8Click() { ShowTopic(ui_->Image3, ui_->Memo4); }
void TForm3::N5Click() { ShowTopic(ui_->Image4, ui_->Memo5); }
void TForm3::N9Click() { ShowTopic(ui_->Image5, ui_->Memo6); }
void TForm3::N6Click() { ShowTopic(ui_->Image6, ui_->Memo7); }
void TForm3::ORVEN1Click() { ShowTopic(ui_->Image7, ui_->Memo8); }
void TForm3::N7Click() { ShowTopic(ui_->Image8, ui_->Memo9); }
void TForm3::N2Click() { ShowTopic(ui_->Image9, ui_->Memo10); }
void TForm3::N3Click() { ShowTopic(ui_->Image10, ui_->Memo11); }
void TForm3::N10Click() { ShowTopic(ui_->Image11, ui_->Memo12); }
void TForm3::N11Click() { ShowTopic(ui_->Image12, ui_->Memo13); }
