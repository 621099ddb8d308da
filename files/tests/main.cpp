// The test processes pin their environment: English system texts, no display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "testenv.h"

int main(int argc, char** argv) {
  testenv::UseEnglishSystemTexts();
  testenv::UseOffscreenUnlessTold();
  // Copies of files written in place go to a folder of the test's own.
  const QTemporaryDir cache;
  qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
