# SPDX-License-Identifier: GPL-3.0-or-later
# The manual page, with the version the program prints; a packager compresses it.
configure_file(${CMAKE_SOURCE_DIR}/doc/corvale.1.in ${CMAKE_BINARY_DIR}/doc/corvale.1 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/doc/corvale.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
