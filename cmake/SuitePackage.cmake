# One Debian package for the suite, made by `cpack -G DEB` (in the build folder) from the install
# rules: the three programs with everything `cmake --install` puts under the prefix, below /usr.
# Its dependencies on shared libraries (Qt, FFmpeg, libmpv, ...) come from dpkg-shlibdeps; the
# programs it runs by name, and the pieces Qt loads at run time, are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${SUITE_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Teleskiff, Cinebrook and Prefloom authors")
# One contact: a comma in the name would make it read as two.
set(CPACK_PACKAGE_CONTACT "Teleskiff Suite Maintainers <maintainers@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "remote desktop viewer, video library and browser preferences tweaker")
# Lines of the long description stay within 80 columns, as package tools show them.
set(CPACK_PACKAGE_DESCRIPTION
  "Three desktop programs: Teleskiff, a viewer for RFB (VNC) servers;\n\
Cinebrook, a video library with thumbnails, playlists and a player;\n\
Prefloom, a window of switches for hidden preferences of the web browser,\n\
with the `defaults` command it runs.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libforgekitrt.so ships in the package itself: dpkg-shlibdeps finds it there, and what it
# needs counts among the package's dependencies.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/${SUITE_INSTALL_PRIVATE_LIBDIR}")
# CPack adds postinst and postrm scripts that run ldconfig for any library in a folder of
# /usr/lib, private ones too. The loader never searches the suite's own folder, so they would do
# nothing, and a postrm would keep the package in dpkg's "config-files" state after a remove.
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/DropLdconfigScripts.cmake")
# Prefloom runs `ps` at every start. Cinebrook opens libmpv when the first movie plays rather
# than linking it, so dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "procps, libmpv2")
# Teleskiff's SSH tunnel runs `ssh`; links and reveal-in-folder go through xdg-open; Mesa draws
# Teleskiff's OpenGL view where there is no other driver.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "openssh-client, xdg-utils, libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Every Debian package states its copyright in /usr/share/doc/<package>/copyright and, being
# native (no upstream apart from it), its history in changelog.gz there.
set(SUITE_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/copyright.in" "${CMAKE_BINARY_DIR}/copyright" @ONLY)
configure_file("${CMAKE_CURRENT_LIST_DIR}/changelog.in" "${CMAKE_BINARY_DIR}/changelog" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/copyright" DESTINATION "${SUITE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME}")
suite_gzipped_file("${CMAKE_BINARY_DIR}/changelog" "${SUITE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME}" changelog)
add_custom_target(suite_package_changelog ALL DEPENDS "${changelog}")

include(CPack)
