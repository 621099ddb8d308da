# What the installed files say of the release, for every build: its date and the homepage.
# The Debian package itself is built by debian/ (dpkg-buildpackage; scripts/package.sh
# builds one per release), which sets SOURCE_DATE_EPOCH, the hardening flags and the
# debug symbols.

# The project has no public homepage: a placeholder in a reserved domain until it has one.
# debian/rules passes its own TAINOR_HOMEPAGE here, so both say the same.
set(TAINOR_HOMEPAGE "https://tainor.example.org/" CACHE STRING
    "Homepage named by the metainfo, the man pages and the Debian package")

# The release date of the man pages and the metainfo: SOURCE_DATE_EPOCH where it is set
# (dpkg-buildpackage sets it from debian/changelog), else the date of the newest entry of
# debian/changelog; never the day of the build, so that two builds give the same files.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_LIST_DIR}/debian/changelog)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  string(TIMESTAMP TAINOR_RELEASE_DATE "%Y-%m-%d" UTC)
else()
  file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog trailer REGEX "^ -- " LIMIT_COUNT 1)
  if(NOT trailer MATCHES "  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    message(FATAL_ERROR "debian/changelog: no date in its newest entry's trailer: ${trailer}")
  endif()
  set(day "${CMAKE_MATCH_1}")
  set(year "${CMAKE_MATCH_3}")
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(FIND months "${CMAKE_MATCH_2}" month)
  math(EXPR month "${month} + 1")
  foreach(part day month)
    if(${part} MATCHES "^[0-9]$")
      set(${part} "0${${part}}")
    endif()
  endforeach()
  set(TAINOR_RELEASE_DATE "${year}-${month}-${day}")
endif()
