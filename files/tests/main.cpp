// The test processes pin their environment: English system texts, no display.
#include <gtest/gtest.h>

#include <QApplication>

#include "testenv.h"

int main(int argc, char** argv) {
  testenv::UseEnglishSystemTexts();
  testenv::UseOffscreenUnlessTold();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
