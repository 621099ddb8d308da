// How every test process pins its environment before Qt starts, so that it runs alike on a
// desk and in CI: the offscreen platform unless the caller chose one (QT_QPA_PLATFORM=xcb
// shows the windows on a desktop), and English system texts where a test reads them.
#pragma once

#include <QLibrary>
#include <QSysInfo>
#include <QtGlobal>
#include <clocale>

namespace testenv {

inline void UseOffscreenUnlessTold() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The system's own error texts ("Permission denied") and Qt's, in English.
inline void UseEnglishSystemTexts() {
  qputenv("LC_ALL", "C.UTF-8");
  std::setlocale(LC_ALL, "C.UTF-8");
}

// True when the program runs under Wine, whose ntdll names its version.
inline bool UnderWine() {
  static const bool wine =
      QSysInfo::kernelType() == QLatin1String("winnt") &&
      QLibrary::resolve(QStringLiteral("ntdll"), "wine_get_version") != nullptr;
  return wine;
}

}  // namespace testenv

// Wine's stand-ins for Windows' fonts lay text out otherwise (other advances, other line
// wraps), so a test of pixels or line wraps made for the designed fonts is skipped there,
// with its reason in the results. It runs on Linux and on Windows itself.
#define TAINOR_SKIP_UNDER_WINE_FONTS(what)                                                  \
  do {                                                                                      \
    if (testenv::UnderWine()) QSKIP("under Wine, whose fonts are not Windows' own: " what); \
  } while (false)
