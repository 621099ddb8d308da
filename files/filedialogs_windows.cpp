// The file dialogs as Windows shows them: its own open and save dialogs (IFileDialog).
// Qt's Windows plugin gives the same dialogs, but its save dialog always takes the name
// filter's first suffix as the default extension, so Windows would add ".txt" to a typed
// name; here the program sets every option itself.
#include <shobjidl.h>
#include <windows.h>
#include <wrl/client.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QWidget>

#include "files/filedialogs.h"

namespace tainor {

namespace {

using Microsoft::WRL::ComPtr;

const wchar_t* Wide(const QString& text) { return reinterpret_cast<const wchar_t*>(text.utf16()); }

// The dialog needs a single-threaded apartment on the calling thread, for as long as it runs.
class ComApartment {
 public:
  ComApartment() : result_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComApartment() {
    if (SUCCEEDED(result_)) ::CoUninitialize();
  }
  bool Usable() const { return SUCCEEDED(result_); }

 private:
  HRESULT result_;
};

// The window the dialog is modal to. Only Qt's Windows plugin gives a system window; on the
// offscreen platform of the tests the dialog stands alone.
HWND OwnerWindow(QWidget* owner) {
  if (!owner || QGuiApplication::platformName() != QLatin1String("windows")) return nullptr;
  return reinterpret_cast<HWND>(owner->window()->winId());
}

QString PathOf(IShellItem* item) {
  wchar_t* path = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path) return {};
  const QString result = QDir::fromNativeSeparators(QString::fromWCharArray(path));
  ::CoTaskMemFree(path);
  return result;
}

}  // namespace

bool FileDialog::Execute() {
  const ComApartment apartment;
  if (!apartment.Usable()) return false;
  ComPtr<IFileDialog> dialog;
  const HRESULT made =
      ::CoCreateInstance(kind_ == Kind::Open ? CLSID_FileOpenDialog : CLSID_FileSaveDialog, nullptr,
                         CLSCTX_INPROC_SERVER, IID_PPV_ARGS(dialog.GetAddressOf()));
  if (FAILED(made)) return false;

  // Windows' own choices stand, but for these: replacing an existing file asks nothing, and
  // the open dialog confirms a typed name of a file that does not exist too (the program
  // then says so itself). Only files with a path: the text-file layer opens paths.
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  options &= ~(FOS_OVERWRITEPROMPT | FOS_FILEMUSTEXIST);
  options |= FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR;
  dialog->SetOptions(options);

  // One entry, shown by its description; it lists only *.txt. No default extension, so
  // nothing is added to a typed name.
  const QString description = QStringLiteral("Текстовые файлы");
  const QString pattern = QStringLiteral("*.txt");
  const COMDLG_FILTERSPEC textFiles{Wide(description), Wide(pattern)};
  dialog->SetFileTypes(1, &textFiles);

  // A kept name is offered again, in its folder.
  if (!FileName.isEmpty()) {
    const QFileInfo kept(FileName);
    ComPtr<IShellItem> folder;
    const QString native = QDir::toNativeSeparators(kept.absolutePath());
    if (SUCCEEDED(::SHCreateItemFromParsingName(Wide(native), nullptr,
                                                IID_PPV_ARGS(folder.GetAddressOf())))) {
      dialog->SetFolder(folder.Get());
    }
    const QString name = kept.fileName();
    dialog->SetFileName(Wide(name));
  }

  if (FAILED(dialog->Show(OwnerWindow(owner_)))) return false;  // cancelled, among others
  ComPtr<IShellItem> result;
  if (FAILED(dialog->GetResult(result.GetAddressOf())) || !result) return false;
  const QString chosen = PathOf(result.Get());
  if (chosen.isEmpty()) return false;
  FileName = chosen;
  return true;
}

}  // namespace tainor
