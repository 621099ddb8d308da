# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the posix thread model, which
# std::thread and std::mutex need). Qt for Windows is found in TAINOR_WINDOWS_QT (a cache
# variable, or the environment variable of that name), with the system's Qt host tools;
# scripts/windows.sh builds it and sets it. Programs run under Wine: gtest's discovery, ctest.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT DEFINED TAINOR_WINDOWS_QT AND DEFINED ENV{TAINOR_WINDOWS_QT})
  set(TAINOR_WINDOWS_QT "$ENV{TAINOR_WINDOWS_QT}")
endif()
set(TAINOR_WINDOWS_QT "${TAINOR_WINDOWS_QT}" CACHE PATH "Qt for Windows (scripts/windows.sh qt)")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${TAINOR_WINDOWS_QT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Debian's host tools lie in its multiarch folders, outside the cross root.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

find_program(TAINOR_WINE64 wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(TAINOR_WINE64 wine64)
if(TAINOR_WINE64)
  # The MinGW runtime's DLLs (libstdc++, libgcc_s, libwinpthread) and Qt's.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                  OUTPUT_VARIABLE runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(runtime "${runtime}" DIRECTORY)
  set(TAINOR_WINDOWS_DLL_PATH "${runtime}:/usr/x86_64-w64-mingw32/lib:${TAINOR_WINDOWS_QT}/bin")
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/windows/wine-run.sh ${TAINOR_WINE64}
      ${TAINOR_WINDOWS_DLL_PATH})
endif()
# gtest's test lists are read when ctest runs, under Wine, not while building.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
