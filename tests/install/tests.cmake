# SPDX-License-Identifier: GPL-3.0-or-later
# What an installation ships, installed into a prefix of the test's own.
if(TARGET corvale_window)
  set(corvale_install_window gui)
else()
  set(corvale_install_window nogui)
endif()
foreach(part layout run window desktop icons)
  add_test(NAME Install.${part}
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/install/check-install.sh ${CMAKE_BINARY_DIR} ${CMAKE_INSTALL_LIBDIR}
                   ${corvale_install_window} ${part})
endforeach()

# The manual page and --help agree, and the check catches the slips it is there for.
add_test(NAME Install.manpage COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/install/check-manpage.py $<TARGET_FILE:corvale>
                                      ${CMAKE_BINARY_DIR}/doc/corvale.1)
add_test(NAME Install.manpage_mutations COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/install/check-manpage.py --mutations
                                                $<TARGET_FILE:corvale> ${CMAKE_BINARY_DIR}/doc/corvale.1)
