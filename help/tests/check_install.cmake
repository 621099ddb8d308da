# Installs the build into a fresh folder and checks that the program, its icons, its
# desktop entry and its AppStream metainfo land where a desktop looks for them.
# Usage: cmake -DBUILD_DIR=<build> -DCONFIG=<configuration> -DPREFIX=<empty folder>
#        -P check_install.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --config "${CONFIG}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

include(GNUInstallDirs)
set(program "${PREFIX}/${CMAKE_INSTALL_BINDIR}/tainor")
set(id org.tainor.tainor)
set(desktop "${PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/${id}.desktop")
set(metainfo "${PREFIX}/${CMAKE_INSTALL_DATADIR}/metainfo/${id}.metainfo.xml")
set(paths "${program}" "${desktop}" "${metainfo}" "${PREFIX}/${CMAKE_INSTALL_MANDIR}/man1/tainor.1")
foreach(size 16 22 24 32 48 64 128 256)
  list(APPEND paths "${PREFIX}/${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps/${id}.png")
endforeach()
foreach(path ${paths})
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

file(STRINGS "${desktop}" entry ENCODING UTF-8)
foreach(line "[Desktop Entry]" "Type=Application" "Name=TAINOR" "Exec=tainor" "Icon=${id}"
             "X-TAINOR-FileVersion=2.5.0.196" "X-TAINOR-ProductVersion=2.4.0.196"
             "X-TAINOR-FileDescription=TAINOR" "X-TAINOR-InternalName=TAINOR"
             "X-TAINOR-OriginalFileName=TAINOR" "X-TAINOR-LegalCopyright=© Авторы TAINOR"
             "X-TAINOR-LegalTrademarks=Программа для учебных целей")
  list(FIND entry "${line}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks the line ${line}")
  endif()
endforeach()

# Both validators, where the machine has them: the strict desktop-entry rules (hints are
# failures too) and the AppStream rules without the network.
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
  execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} --no-hints "${desktop}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(NOT result EQUAL 0 OR NOT said STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate: ${said}")
  endif()
  execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} "${desktop}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(NOT result EQUAL 0 OR NOT said STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate gives hints: ${said}")
  endif()
endif()
find_program(APPSTREAMCLI appstreamcli)
if(APPSTREAMCLI)
  execute_process(COMMAND ${APPSTREAMCLI} validate --no-net "${metainfo}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate: ${said}")
  endif()
endif()
file(RELATIVE_PATH shown "${PREFIX}" "${program}")
message(STATUS "installed ${shown}, its icons, its desktop entry and its metainfo")
