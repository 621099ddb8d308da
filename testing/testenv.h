// How every test process pins its environment before Qt starts, so that it runs alike on a
// desk and in CI: the offscreen platform unless the caller chose one (QT_QPA_PLATFORM=xcb
// shows the windows on a desktop), and English system texts where a test reads them.
#pragma once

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

}  // namespace testenv
