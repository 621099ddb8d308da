# Installs the build into a fresh folder and checks that the program, its icon and its
# desktop entry land where a desktop looks for them.
# Usage: cmake -DBUILD_DIR=<build> -DPREFIX=<empty folder> -P check_install.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

include(GNUInstallDirs)
set(program "${PREFIX}/${CMAKE_INSTALL_BINDIR}/tainor")
set(desktop "${PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/tainor.desktop")
set(icon "${PREFIX}/${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps/tainor.png")
foreach(path program desktop icon)
  if(NOT EXISTS "${${path}}")
    message(FATAL_ERROR "not installed: ${${path}}")
  endif()
endforeach()

file(STRINGS "${desktop}" entry)
foreach(line "[Desktop Entry]" "Type=Application" "Name=TAINOR" "Exec=tainor" "Icon=tainor"
             "X-TAINOR-FileVersion=2.5.0.196" "X-TAINOR-ProductVersion=2.4.0.196")
  list(FIND entry "${line}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks the line ${line}")
  endif()
endforeach()
file(RELATIVE_PATH shown "${PREFIX}" "${program}")
message(STATUS "installed ${shown}, its icon and its desktop entry")
