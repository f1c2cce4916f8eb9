# SPDX-License-Identifier: GPL-3.0-or-later
# Runs in CPack after the install into the staging tree, before the .deb is made from it.
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${root}/share/doc/${CPACK_PACKAGE_NAME})
set(version ${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})

# A changelog whose newest entry is another version would describe some other package.
file(STRINGS ${CPACK_CORVALE_DEBIAN_DIR}/changelog top LIMIT_COUNT 1)
if(NOT top MATCHES "^${CPACK_PACKAGE_NAME} \\(([^)]+)\\) " OR NOT CMAKE_MATCH_1 STREQUAL version)
  message(FATAL_ERROR "doc/debian/changelog starts with '${top}', not the package's version ${version}")
endif()

# -n: no name or time stamp in the gzip header, so that the same tree makes the same bytes.
function(corvale_gzip source target)
  execute_process(COMMAND gzip -9nc ${source} OUTPUT_FILE ${target} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${source} failed: ${rc}")
  endif()
  file(CHMOD ${target} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

file(GLOB_RECURSE pages ${root}/share/man/*.[1-9])
foreach(page IN LISTS pages)
  corvale_gzip(${page} ${page}.gz)
  file(REMOVE ${page})
endforeach()

file(MAKE_DIRECTORY ${doc})
file(COPY ${CPACK_CORVALE_DEBIAN_DIR}/copyright DESTINATION ${doc}
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
corvale_gzip(${CPACK_CORVALE_DEBIAN_DIR}/changelog ${doc}/changelog.Debian.gz)

# As Debian's own packages are stripped: the compiler's version notes go as well.
file(GLOB programs ${root}/bin/*)
file(GLOB_RECURSE modules ${root}/lib/*.so)
foreach(elf IN LISTS programs modules)
  execute_process(COMMAND strip --remove-section=.comment --remove-section=.note ${elf} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "strip ${elf} failed: ${rc}")
  endif()
endforeach()

# CPack's generator adds an ldconfig call for any shared object below /usr/lib, here the window
# module in the program's own folder, which the loader's cache never lists: the call does nothing.
set(overrides ${root}/share/lintian/overrides)
file(MAKE_DIRECTORY ${overrides})
file(WRITE ${overrides}/${CPACK_PACKAGE_NAME}
     "${CPACK_PACKAGE_NAME}: maintscript-calls-ldconfig [postinst]\n"
     "${CPACK_PACKAGE_NAME}: maintscript-calls-ldconfig [postrm]\n")
file(CHMOD ${overrides}/${CPACK_PACKAGE_NAME} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The folders made here get 0755 whatever the caller's umask.
file(CHMOD ${root}/share/doc ${doc} ${root}/share/lintian ${overrides}
     PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
