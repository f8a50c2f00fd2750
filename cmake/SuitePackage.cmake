# One Debian package for the suite, made by `cpack -G DEB` (in the build folder) from the install
# rules: the three programs with everything `cmake --install` puts under the prefix, below /usr.
# Its dependencies on shared libraries (Qt, FFmpeg, libmpv, ...) come from dpkg-shlibdeps; the
# programs it runs by name, and the pieces Qt loads at run time, are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME teleskiff-suite)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Teleskiff, Cinebrook and Prefloom authors")
set(CPACK_PACKAGE_CONTACT "Teleskiff, Cinebrook and Prefloom authors <maintainers@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "remote desktop viewer, video library and browser preferences tweaker")
set(CPACK_PACKAGE_DESCRIPTION
  "Three desktop programs: Teleskiff, a viewer for RFB (VNC) servers; Cinebrook, a video library\n\
with thumbnails, playlists and a player; Prefloom, a window of switches for hidden preferences\n\
of the web browser, with the `defaults` command it runs.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libforgekitrt.so ships in the package itself: dpkg-shlibdeps finds it there, and what it
# needs counts among the package's dependencies.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/${SUITE_INSTALL_LIBDIR}")
# Prefloom runs `ps` at every start. Cinebrook opens libmpv when the first movie plays rather
# than linking it, so dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "procps, libmpv2")
# Teleskiff's SSH tunnel runs `ssh`; links and reveal-in-folder go through xdg-open; Mesa draws
# Teleskiff's OpenGL view where there is no other driver.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "openssh-client, xdg-utils, libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Every Debian package states its copyright in /usr/share/doc/<package>/copyright.
configure_file("${CMAKE_CURRENT_LIST_DIR}/copyright.in" "${CMAKE_BINARY_DIR}/copyright" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/copyright" DESTINATION "${SUITE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME}")

include(CPack)
