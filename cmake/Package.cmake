# The Debian package: cpack -G DEB in the build folder (scripts/package.sh)
# makes sorvane_<version>_<arch>.deb from what cmake --install puts in /usr,
# stripped, with its dependencies read from the programs (dpkg-shlibdeps),
# and the changelog and copyright where Debian keeps them.
set(SORVANE_PACKAGE_MAINTAINER "ZANDREL <sorvane@zandrel.com>" CACHE STRING "The Debian package's maintainer")

# copyright in Debian's machine-readable format, the licence as its text.
file(READ ${PROJECT_SOURCE_DIR}/license.txt licence)
string(REGEX REPLACE "\n+$" "" licence "${licence}")
string(REGEX REPLACE "\n([ \t]*\n)+" "\n.\n" licence "${licence}")  # a blank line is " ."
string(REPLACE "\n" "\n " licence " ${licence}")
file(WRITE ${CMAKE_BINARY_DIR}/package/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Sorvane
Upstream-Contact: ${SORVANE_PACKAGE_MAINTAINER}
Source: https://www.zandrel.com/

Files: *
Copyright: 2026 ZANDREL
License: LicenseRef-Sorvane
${licence}
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sorvane)
set(CPACK_PACKAGE_VENDOR ZANDREL)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
set(CPACK_PACKAGE_CONTACT "${SORVANE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find a text in many files at once and replace it")
set(CPACK_PACKAGE_DESCRIPTION
"Sorvane replaces a text in many files in one run. The file list is built
from file dialogs, drag and drop, a search by name, the clipboard or list
files; the Find text is plain text, whole words or a regular expression.
Each file is read and written back in its own encoding, keeps every byte
that did not match, and is either exactly old or exactly new whatever
fails; every change is logged.
.
The package holds the desktop program, sorvane, and the command-line
program for scripts, sorvane-cli, with their manual pages and shell
completions.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.zandrel.com/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
