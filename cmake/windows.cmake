# What the Windows build (cmake/mingw-w64.cmake, the `windows` preset) adds to the tree.

# A Windows folder is flat: the programs at its top, the companion's message catalogues in
# locale\ beside them (windows/ships.txt); the build lays them out the same way. Set before
# anything includes GNUInstallDirs (GoogleTest below does).
set(CMAKE_INSTALL_BINDIR . CACHE PATH "The programs, at the top of the folder" FORCE)
set(CMAKE_INSTALL_LOCALEDIR locale CACHE PATH "The message catalogues, beside the programs" FORCE)

# GoogleTest built for Windows from Debian's own sources (the googletest package), found by
# every tests folder's find_package(GTest) through cmake/windows/GTestConfig.cmake.
if(BUILD_TESTING)
  set(TAINOR_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${TAINOR_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  set(GTest_DIR ${CMAKE_CURRENT_LIST_DIR}/windows CACHE PATH "" FORCE)
endif()

# The program's version information and icon are Windows resources (help/tainor.rc.in).
enable_language(RC)

# The same sources give the same files: no link time in the PE headers, no build folder in
# the programs' texts (an assertion's file name).
add_link_options(-Wl,--no-insert-timestamp)
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)
