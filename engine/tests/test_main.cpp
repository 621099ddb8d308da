/*
 * Starts the test run, calling InitAlphabets once before any test body.
 */
#include <gtest/gtest.h>

#include "tainor/engine.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  tainor::InitAlphabets();
  return RUN_ALL_TESTS();
}
