# GoogleTest for Windows is built with the tree from Debian's sources (cmake/windows.cmake):
# its targets GTest::gtest and GTest::gtest_main exist already.
if(NOT TARGET GTest::gtest OR NOT TARGET GTest::gtest_main)
  set(GTest_FOUND FALSE)
  set(GTest_NOT_FOUND_MESSAGE "GoogleTest for Windows is built by cmake/windows.cmake")
endif()
