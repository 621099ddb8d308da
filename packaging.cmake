# The Debian package: `cpack -G DEB` in a release build (scripts/package.sh does all of it).
# It holds whatever the install rules put under /usr; its Depends are the libraries the
# programs really link (dpkg-shlibdeps) plus what they need at run time that no library
# names: Qt's X11 platform plugin and the fonts the windows are designed for.
set(TAINOR_PACKAGE_MAINTAINER "TAINOR <tainor@example.org>" CACHE STRING
    "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tainor)
set(CPACK_PACKAGE_VERSION "${TAINOR_PRODUCT_VERSION}")
set(CPACK_PACKAGE_VENDOR "${TAINOR_COMPANY_NAME}")
set(CPACK_PACKAGE_CONTACT "${TAINOR_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "encipher texts with classical ciphers")
set(CPACK_PACKAGE_DESCRIPTION
    "TAINOR enciphers and deciphers short texts with four classical ciphers (Atbash, Caesar, \
a keyed Caesar and a 13 x 13 substitution square) over Russian, English and symbol \
alphabets, typed or taken from .txt files. Its user interface is in Russian.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # tainor_<product version>_<architecture>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-wine, fonts-liberation")
# Qt's own dialogs speak the desktop's language with these; the program runs without them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)

include(CPack)
