# SPDX-License-Identifier: GPL-3.0-or-later
# What a desktop needs to list and show the program: its entry, the software-centre metainfo and the
# icons, the PNG sizes rendered from the SVG at build time.
set(CORVALE_APP_ID example.brimwell.corvale)
set(CORVALE_ICON_SIZES 16 32 48 64 128)

install(FILES ${CMAKE_SOURCE_DIR}/res/corvale.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/res/${CORVALE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/res/icons/app.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME corvale.svg)
install(FILES ${CMAKE_SOURCE_DIR}/res/icons/app-symbolic.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/symbolic/apps RENAME corvale-symbolic.svg)

# Without rsvg-convert the scalable icon alone is installed, which every current desktop can show.
find_program(CORVALE_RSVG_CONVERT rsvg-convert)
if(CORVALE_RSVG_CONVERT)
  set(corvale_icon_pngs)
  foreach(size IN LISTS CORVALE_ICON_SIZES)
    set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/corvale.png)
    add_custom_command(OUTPUT ${png}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
                       COMMAND ${CORVALE_RSVG_CONVERT} -w ${size} -h ${size} -o ${png}
                               ${CMAKE_SOURCE_DIR}/res/icons/app.svg
                       DEPENDS ${CMAKE_SOURCE_DIR}/res/icons/app.svg VERBATIM)
    list(APPEND corvale_icon_pngs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(icon_pngs ALL DEPENDS ${corvale_icon_pngs})
else()
  message(STATUS "rsvg-convert not found: the PNG icons are not made, the scalable one is installed")
endif()
