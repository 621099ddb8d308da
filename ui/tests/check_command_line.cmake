# Runs the program with --help and --version where no display exists (and no platform is
# forced) and checks what each prints, that nothing goes to standard error and that it ends
# with status 0 instead of opening the window.
# Usage: cmake -DPROGRAM=<tainor, after the emulator that runs it if any> -DVERSION=<product version>
#        -P check_command_line.cmake

set(help_lines "Usage: " "  -h, --help     Show this help and exit."
               "  -v, --version  Show the version and exit." "see tainor-cli(1)")
set(version_lines
    "TAINOR ${VERSION}\nLicense GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\nThis is free software: you are free to change and redistribute it.\nThere is NO WARRANTY, to the extent permitted by law.\n")
# Each case: a name, then the arguments separated by "|", then which text it must print.
set(cases
    "long help|--help|help" "short help|-h|help" "long version|--version|version"
    "short version|-v|version" "after a Qt option|-platform|xcb|--version|version"
    "help first|--help|--version|help")

foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(POP_FRONT fields name)
  list(POP_BACK fields expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                          --unset=QT_QPA_PLATFORM ${PROGRAM} ${fields}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
  if(NOT status STREQUAL "0")
    message(SEND_ERROR "${name}: exit status ${status}, standard error: ${err}")
  endif()
  if(NOT err STREQUAL "")
    message(SEND_ERROR "${name}: standard error is not empty: ${err}")
  endif()
  if(expected STREQUAL "version")
    if(NOT out STREQUAL version_lines)
      message(SEND_ERROR "${name}: printed '${out}' instead of '${version_lines}'")
    endif()
  else()
    foreach(line IN LISTS help_lines)
      string(FIND "${out}" "${line}" at)
      if(at EQUAL -1)
        message(SEND_ERROR "${name}: the help lacks '${line}': ${out}")
      endif()
    endforeach()
  endif()
endforeach()
