# Installing the programs as desktop programs: `cmake --install <build> --prefix P` lays out
#   P/bin                 the programs and the `defaults` command
#   P/lib/teleskiff-suite libforgekitrt.so, a library of the suite's own that no other program
#                         links, found by Prefloom through its RUNPATH $ORIGIN/../lib/teleskiff-suite
#                         (a folder of its own keeps it out of the loader's search and cache)
#   P/share/<program>     a program's resource files (Teleskiff's property lists, Prefloom's
#                         pictures and translations)
#   P/share/applications  one desktop entry per program
#   P/share/icons/hicolor each program's icon, drawn as SVG and rendered to PNG at 48, 128 and 256
#   P/share/man/man1      one manual page per command, compressed
#   P/share/doc/teleskiff-suite/copyright and changelog.gz (SuitePackage.cmake)
# The build tree has the same layout below the build folder, so each program finds its files
# through one lookup relative to its own executable, wherever it runs from.
set(SUITE_PACKAGE_NAME teleskiff-suite)
set(SUITE_INSTALL_BINDIR bin)
set(SUITE_INSTALL_PRIVATE_LIBDIR lib/${SUITE_PACKAGE_NAME})
set(SUITE_INSTALL_DATADIR share)
set(SUITE_INSTALL_MANDIR ${SUITE_INSTALL_DATADIR}/man)
set(SUITE_ICON_SIZES 48 128 256)

# suite_desktop_program(TARGET ICON file.svg DESKTOP_ENTRY file.desktop MANUAL_PAGE file.1):
# installs the program TARGET with its desktop entry, its manual page and its icon (named after
# TARGET, as the entry's Icon= names it),
# and compiles the icon's PNGs into the program under ":/program-icon/<size>.png", where
# platform::ProgramIcon finds them for the program's windows.
function(suite_desktop_program target)
  cmake_parse_arguments(ARG "" "ICON;DESKTOP_ENTRY;MANUAL_PAGE" "" ${ARGN})
  get_filename_component(svg "${ARG_ICON}" ABSOLUTE)
  find_program(SUITE_RSVG_CONVERT rsvg-convert REQUIRED)
  set(hicolor "${CMAKE_BINARY_DIR}/${SUITE_INSTALL_DATADIR}/icons/hicolor")
  set(pngs)
  foreach(size IN LISTS SUITE_ICON_SIZES)
    set(png "${hicolor}/${size}x${size}/apps/${target}.png")
    add_custom_command(OUTPUT "${png}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${hicolor}/${size}x${size}/apps"
      COMMAND "${SUITE_RSVG_CONVERT}" --width ${size} --height ${size} --output "${png}" "${svg}"
      DEPENDS "${svg}"
      COMMENT "Rendering ${target}'s icon at ${size}x${size}"
      VERBATIM)
    set_source_files_properties("${png}" PROPERTIES QT_RESOURCE_ALIAS "${size}.png")
    install(FILES "${png}" DESTINATION "${SUITE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
    list(APPEND pngs "${png}")
  endforeach()
  qt_add_resources(${target} "${target}_program_icon" PREFIX /program-icon FILES ${pngs})
  target_link_libraries(${target} PRIVATE platform_programicon)

  install(TARGETS ${target} RUNTIME DESTINATION "${SUITE_INSTALL_BINDIR}")
  install(FILES "${svg}" DESTINATION "${SUITE_INSTALL_DATADIR}/icons/hicolor/scalable/apps" RENAME "${target}.svg")
  install(FILES "${ARG_DESKTOP_ENTRY}" DESTINATION "${SUITE_INSTALL_DATADIR}/applications" RENAME "${target}.desktop")
  suite_manual_page(${target} "${ARG_MANUAL_PAGE}")
endfunction()

# suite_gzipped_file(SOURCE DESTINATION OUTPUT_VARIABLE): compresses SOURCE into the build tree's
# DESTINATION folder (same name with .gz) and installs it there, as Debian ships documentation:
# at the highest level and without the name and time stamp that would make every build differ.
function(suite_gzipped_file source destination output_variable)
  get_filename_component(name "${source}" NAME)
  set(gzipped "${CMAKE_BINARY_DIR}/${destination}/${name}.gz")
  add_custom_command(OUTPUT "${gzipped}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/${destination}"
    COMMAND sh -c "gzip -9 -n -c \"$1\" > \"$2\"" gzip "${source}" "${gzipped}"
    DEPENDS "${source}"
    VERBATIM)
  install(FILES "${gzipped}" DESTINATION "${destination}")
  set(${output_variable} "${gzipped}" PARENT_SCOPE)
endfunction()

# suite_manual_page(TARGET page.1): the command's manual page, installed into man1 and built
# with TARGET, so that `man` finds it below the build tree's share/man as below the prefix's.
function(suite_manual_page target page)
  get_filename_component(source "${page}" ABSOLUTE)
  suite_gzipped_file("${source}" "${SUITE_INSTALL_MANDIR}/man1" gzipped)
  add_custom_target(${target}_manual_page ALL DEPENDS "${gzipped}")
  add_dependencies(${target} ${target}_manual_page)
endfunction()
