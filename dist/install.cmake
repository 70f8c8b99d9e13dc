# Installing like any program: the editor (tonewright and, in libexec,
# tonewright-devices) and junosim, the desktop entry with
# its launcher and icon, the manual page; and the Debian package (make deb).
include(GNUInstallDirs)
# Installing (and so packaging) never builds: `make install` and `make deb` build first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS tonewright RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The editor and the commands that use the window, MIDI, the sound or the
# printer: tonewright starts it from here (TW_DEVICES_FROM_BIN, beside bin).
install(TARGETS tonewright-devices RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/tonewright)
if(TARGET junosim)
  install(TARGETS junosim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The launcher finds the editor relative to itself, so the installed tree may
# be moved (as when a package is unpacked somewhere else).
set(TW_LAUNCHER_DIR ${CMAKE_INSTALL_LIBEXECDIR}/tonewright)
file(RELATIVE_PATH TW_LAUNCHER_TO_BIN /${TW_LAUNCHER_DIR} /${CMAKE_INSTALL_BINDIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/tonewright-home.in
  ${CMAKE_BINARY_DIR}/dist/tonewright-home @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/dist/tonewright-home DESTINATION ${TW_LAUNCHER_DIR})

# A desktop entry needs the launcher's full path, which is known only when
# installing (cmake --install --prefix, make install PREFIX=..., the package);
# it is written straight to its place, so that installs to two places at once
# do not share a file.
install(CODE "
  set(TW_LAUNCHER \"\${CMAKE_INSTALL_PREFIX}/${TW_LAUNCHER_DIR}/tonewright-home\")
  set(entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/tonewright.desktop\")
  message(STATUS \"Installing: \${entry}\")
  file(READ \"${CMAKE_CURRENT_LIST_DIR}/tonewright.desktop.in\" text)
  file(CONFIGURE OUTPUT \"\${entry}\" CONTENT \"\${text}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${entry}\")
")
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tonewright.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tonewright-48.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps RENAME tonewright.png)
# Manual pages go in compressed, as Debian installs them (gzip -9n: no name or
# time stamp inside, so a rebuild gives the same bytes).
# The changelog likewise, as Debian keeps a package's own.
foreach(file tonewright.1 junosim.1 changelog)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/dist/${file}.gz
    COMMAND gzip -9nc ${CMAKE_CURRENT_LIST_DIR}/${file} > ${CMAKE_BINARY_DIR}/dist/${file}.gz
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${file} VERBATIM)
  list(APPEND TW_GZIPPED ${CMAKE_BINARY_DIR}/dist/${file}.gz)
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${TW_GZIPPED})
install(FILES ${CMAKE_BINARY_DIR}/dist/tonewright.1.gz ${CMAKE_BINARY_DIR}/dist/junosim.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The licence (MIT) as Debian's machine-readable copyright file, beside the README.
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_CURRENT_LIST_DIR}/copyright
  ${CMAKE_BINARY_DIR}/dist/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: its dependencies are the shared libraries the programs
# load, as dpkg-shlibdeps finds them; nothing for building or testing.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tonewright)
set(CPACK_PACKAGE_VENDOR TONEWRIGHT)
set(CPACK_PACKAGE_CONTACT "TONEWRIGHT <tonewright@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "patch editor and librarian for the Roland Juno-106")
# Lines of at most 80 characters, as the package's description is shown.
set(CPACK_PACKAGE_DESCRIPTION "A full-screen editor for the patches of the Roland Juno-106
synthesizer over MIDI. It shows every parameter of the patch the synthesizer
sends, with its envelope, and the sliders as they move, and it sends, saves,
loads, lists and prints patches. With junosim, a simulated Juno-106 for
trying it without the synthesizer.")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Installed with the prefix /usr into the package's tree (DESTDIR), so that
# the desktop entry names /usr/libexec/tonewright/tonewright-home.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
