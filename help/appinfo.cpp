#include "appinfo.h"

#include <QApplication>
#include <QIcon>

#include "buildinfo.h"

namespace tainor {

void ApplyApplicationInfo(QApplication& app) {
  // No display name: X11 would append it to every caption ("Справка — TAINOR").
  app.setApplicationName(QString::fromUtf8(buildinfo::kProductName));
  // The product's version, as a version resource gives it; the file version lives in buildinfo.
  app.setApplicationVersion(QString::fromUtf8(buildinfo::kProductVersion));
  app.setOrganizationName(QString::fromUtf8(buildinfo::kCompanyName));
  app.setDesktopFileName(QString::fromUtf8(buildinfo::kAppId));
  // The whole set, so that each place (title bar, task bar, switcher) takes a sharp size.
  QIcon icon;
  for (const int size : kIconSizes) {
    icon.addFile(QStringLiteral(":/help/icons/tainor-%1.png").arg(size), {size, size});
  }
  QApplication::setWindowIcon(icon);
}

}  // namespace tainor
