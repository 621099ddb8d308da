# Installs the build into a fresh folder and checks that tainor-cli and its man page land
# where a shell and man look for them, and that the installed program runs.
# Usage: cmake -DBUILD_DIR=<build> -DCONFIG=<configuration> -DPREFIX=<empty folder>
#              -DVERSION=<product version>
#              -P check_install.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --config "${CONFIG}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

include(GNUInstallDirs)
set(program "${PREFIX}/${CMAKE_INSTALL_BINDIR}/tainor-cli")
set(manual "${PREFIX}/${CMAKE_INSTALL_MANDIR}/man1/tainor-cli.1")
foreach(path program manual)
  if(NOT EXISTS "${${path}}")
    message(FATAL_ERROR "not installed: ${${path}}")
  endif()
endforeach()

execute_process(COMMAND "${program}" --version OUTPUT_VARIABLE shown RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT shown STREQUAL "tainor-cli (TAINOR) ${VERSION}\n")
  message(FATAL_ERROR "the installed program says \"${shown}\" (${result})")
endif()
file(STRINGS "${manual}" title REGEX "^\\.TH ")
if(NOT title MATCHES "TAINOR ${VERSION}")
  message(FATAL_ERROR "the man page's title line lacks the version: ${title}")
endif()
message(STATUS "installed tainor-cli ${VERSION} and its man page")
