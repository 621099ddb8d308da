# Extracts the messages of tainor-cli's sources and checks that each .po translates them all.
# Usage: cmake -DXGETTEXT=<xgettext> -DMSGCMP=<msgcmp> -DSOURCE=<cli folder> -DWORK=<folder>
#              -P check_messages.cmake
file(GLOB sources RELATIVE ${SOURCE} ${SOURCE}/src/*.cpp)
execute_process(COMMAND ${XGETTEXT} --from-code=UTF-8 --language=C++ -k_ -kN_ --no-location
                        -o ${WORK}/tainor-cli-now.pot ${sources}
                WORKING_DIRECTORY ${SOURCE} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "xgettext failed: ${result}")
endif()
file(GLOB catalogues ${SOURCE}/po/*.po)
foreach(po IN LISTS catalogues)
  execute_process(COMMAND ${MSGCMP} ${po} ${WORK}/tainor-cli-now.pot RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${po} lacks messages of the sources (see above); "
                        "make the .pot again and update the .po files")
  endif()
endforeach()
message(STATUS "every message translated in ${catalogues}")
