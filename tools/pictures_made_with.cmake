# The help pictures are screenshots, so the fonts and the renderer they were drawn with are
# part of them: another Qt, FreeType or HarfBuzz, or other font files, draw other pixels.
# help/pictures/made-with.txt names those the committed pictures were made with.
#
#   cmake -DMODE=record -DQT_VERSION=<v> -DHELP=<help folder> -P pictures_made_with.cmake
#       writes made-with.txt for this machine (after the pictures are made again);
#   cmake -DMODE=check -DQT_VERSION=<v> -DHELP=<help folder> -DPROGRAM=<tainor_pictures> -P ...
#       makes the pictures again and compares them with the committed ones where this
#       machine has what they were made with, and is skipped with the reason elsewhere.

cmake_policy(VERSION 3.25)

# The upstream version of each package (no epoch, no packaging revision): a security
# update of the same version draws the same pixels.
set(packages fonts-wine fonts-liberation fonts-dejavu-core fonts-noto-color-emoji libfreetype6
             libharfbuzz0b libfontconfig1)
set(here "Qt ${QT_VERSION}\n")
foreach(package IN LISTS packages)
  execute_process(COMMAND dpkg-query -W -f=\${Version} ${package} OUTPUT_VARIABLE version
                  RESULT_VARIABLE result ERROR_QUIET)
  if(NOT result EQUAL 0 OR version STREQUAL "")
    set(version "not installed")
  endif()
  string(REGEX REPLACE "^[0-9]+:" "" version "${version}")
  string(REGEX REPLACE "-[^-]*$" "" version "${version}")
  string(APPEND here "${package} ${version}\n")
endforeach()

set(made_with "${HELP}/pictures/made-with.txt")
if(MODE STREQUAL "record")
  file(WRITE "${made_with}" "${here}")
  return()
endif()

file(READ "${made_with}" made)
if(NOT made STREQUAL here)
  string(REPLACE "\n" "; " made "${made}")
  string(REPLACE "\n" "; " here "${here}")
  message("skipped: the pictures were made with ${made}this machine has ${here}so they "
          "cannot come out pixel for pixel alike here")
  return()
endif()
execute_process(COMMAND "${PROGRAM}" --check "${HELP}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the pictures made again differ from the committed ones")
endif()
