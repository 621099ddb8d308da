#include "appinfo.h"

#include <QApplication>

namespace tainor {

void ApplyApplicationInfo(QApplication& app) { app.setApplicationName(QStringLiteral("TAINOR")); }

}  // namespace tainor
