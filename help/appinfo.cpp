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
  app.setDesktopFileName(QStringLiteral("tainor"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/help/icons/tainor.png")));
}

}  // namespace tainor
