# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package of an installed build tree: `cpack -G DEB` (scripts/package.sh runs it).
set(CORVALE_DEB_RELEASE 1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvale)
set(CPACK_PACKAGE_VENDOR Brimwell)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "watch and manage the network connections of this computer")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CORVALE_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Brimwell <support@brimwell.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://brimwell.example/corvale/)
# The libraries come from dpkg-shlibdeps; what is loaded or read at run time it cannot see: the
# services file for port names, and for the window its platform plugins (X11 and Wayland) and the
# ALSA plugins that take the alarm to a sound server. xdg-utils opens the help pages and mail,
# and Qt's translations put its own dialogs and buttons in the user's language.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET corvale_window)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "netbase, qt6-qpa-plugins, qt6-wayland, libasound2-plugins")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-translations-l10n")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS netbase)
endif()
# Lines of the long description stay within 80 columns; CPack writes them as they are.
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "Corvale lists the TCP and UDP connections of this computer, IPv4 and IPv6,"
       "straight from the kernel, and keeps the list current: connections that appear"
       "or go away are highlighted for a while. Filter rules choose which connections"
       "the list shows; monitor rules sound an alarm, show a desktop notification or"
       "close the connection when one matches, and a connection log writes them to a"
       "file."
       "."
       "Further views show the TCP, UDP, IP and ICMP counters and the network"
       "configuration, and run ping and trace; managers change the routing table and"
       "the ARP cache and release or renew DHCP addresses. The same program prints"
       "the connections, counters and configuration as text or JSON reports from the"
       "command line, without a window.")

# What Debian wants in the package beyond the install tree: the compressed manual page, the
# copyright file and the packaging changelog.
set(CPACK_CORVALE_DEBIAN_DIR ${CMAKE_SOURCE_DIR}/doc/debian)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/DebStaging.cmake)

include(CPack)
