#include "files/filedialogs.h"

#include <QAbstractFileIconProvider>
#include <QAbstractItemView>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QMimeDatabase>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalBlocker>
#include <QStyle>
#include <QTemporaryDir>
#include <QTreeView>

namespace tainor {

namespace {

using namespace Qt::Literals::StringLiterals;

// Qt's own dialog keeps its history, its folders and its column widths in the user's
// QtProject.conf, which every Qt program shares. This program keeps nothing between runs:
// this process's user settings live in a private folder that goes when the program ends,
// so the dialog still remembers its state from one use to the next within a run.
void KeepSettingsWithinThisRun() {
  static QTemporaryDir folder;
  static const bool done = [] {
    // Nothing can ever be created under /dev/null, so no settings file is written there.
    const QString path = folder.isValid() ? folder.path() : u"/dev/null"_s;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path);
    return true;
  }();
  Q_UNUSED(done);
}

// Qt's own dialog, with two faults mended.
//
// It reads double quotes in the name field as a list of names ("a" "b"), so that
// `отчёт "v2"` stood for the file v2 and `он сказал "да".txt` for the file да. Here the
// field holds one name, taken as typed; names without quotes Qt reads right (blanks
// included), and it keeps reading them.
//
// It sizes the detail columns for English texts ("128.88 GB", "mp3Folder"), so Russian
// sizes, types and dates were cut off. Each column is made as wide as its header and the
// widest text of its kind, and the dialog grows by what its list then lacks.
class TextFileDialog : public QFileDialog {
 public:
  explicit TextFileDialog(QWidget* owner) : QFileDialog(owner) {
    // Qt's own dialog: native ones can hang without a desktop.
    setOption(QFileDialog::DontUseNativeDialog);
    // Qt follows the name field with the list's selection and the accept button by its
    // own reading of the name, which picks the decoy of a name with quotes or, for `12"`,
    // reads no name at all. Its handlers run first; a name with quotes is set right after.
    if (QLineEdit* field = NameField())
      connect(field, &QLineEdit::textChanged, this, &TextFileDialog::FollowName);
  }

  // The confirmed name as a full path.
  QString ChosenPath() const {
    if (!typedPath_.isEmpty()) return typedPath_;
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : files.constFirst();
  }

 protected:
  void accept() override {
    typedPath_.clear();
    const QLineEdit* field = NameField();
    const QString typed = field ? field->text() : QString();
    if (!typed.contains(u'"')) {
      QFileDialog::accept();
      return;
    }
    const QString path = directory().absoluteFilePath(typed);
    if (QFileInfo(path).isDir()) {
      setDirectory(path);
      NameField()->clear();
      return;
    }
    typedPath_ = path;
    QDialog::accept();
  }

  void showEvent(QShowEvent* event) override {
    QFileDialog::showEvent(event);
    FitColumns();
  }

 private:
  QLineEdit* NameField() const { return findChild<QLineEdit*>(u"fileNameEdit"_s); }

  // Runs on every change of the name field, after Qt's own handlers. A name with quotes
  // stands for one file: the list shows that file selected alone, or nothing. Qt wrote
  // the decoy's name beside it into the field when it selected the decoy for a picked
  // file; the field gets the picked file's name back. Meanwhile the field is silent, so
  // that Qt does not read the name once more.
  void FollowName(const QString& text) {
    if (!text.contains(u'"')) return;
    QLineEdit* field = NameField();
    auto* list = findChild<QAbstractItemView*>(u"listView"_s);
    auto* files = qobject_cast<QFileSystemModel*>(list ? list->model() : nullptr);
    if (field && files && list->selectionModel()) {
      const QSignalBlocker silent(field);
      const QModelIndex file = files->index(directory().absoluteFilePath(text));
      if (file.isValid()) {
        list->selectionModel()->select(
            file, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      } else {
        list->selectionModel()->clearSelection();
      }
      if (field->text() != text) field->setText(text);
    }
    if (QPushButton* button = AcceptButton()) button->setEnabled(true);
  }

  QPushButton* AcceptButton() const {
    auto* box = findChild<QDialogButtonBox*>(u"buttonBox"_s);
    if (!box) return nullptr;
    for (QAbstractButton* button : box->buttons()) {
      if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
        return qobject_cast<QPushButton*>(button);
    }
    return nullptr;
  }

  // The texts the file list shows in its columns Size, Type and Date Modified, at their
  // widest: the list formats them in the system's locale.
  QList<QStringList> ColumnSamples() const {
    const QLocale system = QLocale::system();
    QStringList sizes;
    for (const qint64 size : {qint64{1023}, (qint64{1023} << 10) + 1013,
                              (qint64{1023} << 20) + 1013 * 1024, (qint64{1023} << 30)}) {
      sizes << system.formattedDataSize(size);
    }
    QStringList types{QMimeDatabase().mimeTypeForName(u"text/plain"_s).comment()};
    if (const QAbstractFileIconProvider* icons = iconProvider()) {
      types << icons->type(QFileInfo(QDir::tempPath())) << icons->type(QFileInfo(QDir::rootPath()));
    }
    QStringList dates;
    for (const QDateTime& time : {QDateTime(QDate(2026, 12, 22), QTime(4, 52)),
                                  QDateTime(QDate(2000, 10, 30), QTime(20, 58)),
                                  QDateTime(QDate(1999, 8, 28), QTime(18, 8))}) {
      dates << system.toString(time, QLocale::ShortFormat);
    }
    return {{}, sizes, types, dates};
  }

  void FitColumns() {
    auto* view = findChild<QTreeView*>(u"treeView"_s);
    if (!view) return;
    QHeaderView* header = view->header();
    const QFontMetrics metrics(view->font());
    // The list's own text margins, and a little air.
    const int margin =
        2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) +
        metrics.averageCharWidth();
    const QList<QStringList> samples = ColumnSamples();
    int total = 0;
    for (int column = 0; column < header->count(); ++column) {
      if (header->isSectionHidden(column)) continue;
      int width = qMax(header->sectionSize(column), header->sectionSizeHint(column));
      for (const QString& text : samples.value(column))
        width = qMax(width, metrics.horizontalAdvance(text) + margin);
      header->resizeSection(column, width);
      total += width;
    }
    const int lacking = total +
                        view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view) -
                        view->viewport()->width();
    if (lacking <= 0) return;
    QRect frame = geometry();
    frame.setWidth(frame.width() + lacking);
    frame.moveLeft(frame.left() - lacking / 2);
    if (const QScreen* shown = screen()) {
      const QRect room = shown->availableGeometry();
      frame.setWidth(qMin(frame.width(), room.width()));
      if (frame.right() > room.right()) frame.moveRight(room.right());
      if (frame.left() < room.left()) frame.moveLeft(room.left());
    }
    setGeometry(frame);
  }

  QString typedPath_;
};

}  // namespace

bool FileDialog::Execute() {
  KeepSettingsWithinThisRun();
  TextFileDialog dialog(owner_);
  // Replacing an existing file asks nothing; no extension is added to a typed name.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setDefaultSuffix(QString());
  // One entry, shown by its description alone; it lists only *.txt.
  dialog.setNameFilter(QStringLiteral("Текстовые файлы (*.txt)"));
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(kind_ == Kind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  // The open dialog confirms a typed name of a file that does not exist too.
  dialog.setFileMode(QFileDialog::AnyFile);
  // A kept name is offered again, in its folder.
  if (!FileName.isEmpty()) dialog.selectFile(FileName);
  if (dialog.exec() != QDialog::Accepted) return false;
  const QString chosen = dialog.ChosenPath();
  if (chosen.isEmpty()) return false;
  FileName = chosen;
  return true;
}

}  // namespace tainor
