# Installs the build into a fresh folder and checks that tainor-cli, its man page, its message
# catalogues and its bash completion land where a shell, man, gettext and bash-completion
# look for them, and that the installed program runs and finds its messages.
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
set(russian "${PREFIX}/${CMAKE_INSTALL_LOCALEDIR}/ru/LC_MESSAGES/tainor-cli.mo")
set(english "${PREFIX}/${CMAKE_INSTALL_LOCALEDIR}/en/LC_MESSAGES/tainor-cli.mo")
set(completion "${PREFIX}/${CMAKE_INSTALL_DATADIR}/bash-completion/completions/tainor-cli")
foreach(path program manual russian english completion)
  if(NOT EXISTS "${${path}}")
    message(FATAL_ERROR "not installed: ${${path}}")
  endif()
endforeach()

execute_process(COMMAND "${program}" --version OUTPUT_VARIABLE shown RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT shown MATCHES "^tainor-cli \\(TAINOR\\) ${VERSION}\nLicense GPL-3.0-or-later")
  message(FATAL_ERROR "the installed program says \"${shown}\" (${result})")
endif()
# Under a Russian locale, as a Russian user runs it: glibc 2.39 and later ignore LANGUAGE
# under C.UTF-8 as under C. scripts/setup.sh test generates ru_RU.UTF-8.
execute_process(COMMAND locale -a OUTPUT_VARIABLE locales)
if(NOT locales MATCHES "(^|\n)ru_RU\\.(utf8|UTF-8)(\n|$)")
  message(FATAL_ERROR "no ru_RU.UTF-8 locale to check the Russian messages under "
                      "(generate it: scripts/setup.sh test)")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LANGUAGE --unset=LANG LC_ALL=ru_RU.UTF-8
                        "${program}" --help OUTPUT_VARIABLE shown RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT shown MATCHES "^Использование:")
  message(FATAL_ERROR "the installed program does not find its Russian messages: ${shown}")
endif()
file(STRINGS "${manual}" title REGEX "^\\.TH ")
if(NOT title MATCHES "TAINOR ${VERSION}")
  message(FATAL_ERROR "the man page's title line lacks the version: ${title}")
endif()
message(STATUS "installed tainor-cli ${VERSION} and its man page")
