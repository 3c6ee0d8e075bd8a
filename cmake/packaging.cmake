# Installation and packages. Natively: the command-line tool, its manual page and the web
# page, packed by CPack as a .deb. For 32-bit Windows: the plug-in holdsync.fxt, a short
# install note and the web page, packed as a .zip to unpack into the host application's
# plug-ins folder. The web page comes from the web preset's build (HOLDSYNC_WEB_PAGE), which
# must be built first for the packages to carry it.
if(NOT EXISTS ${HOLDSYNC_WEB_PAGE})
  message(STATUS "The packages will lack the web page until the web preset is built (${HOLDSYNC_WEB_PAGE})")
endif()
set(CPACK_PACKAGE_NAME holdsync)
set(CPACK_PACKAGE_VENDOR "holdsync")
set(CPACK_PACKAGE_CONTACT "holdsync developers <holdsync@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Checks that fermatas agree across the staves of a score")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_README ${CMAKE_SOURCE_DIR}/README.md)

if(WIN32)
  install(FILES $<TARGET_FILE:holdsync_plugin> DESTINATION .)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/INSTALL.txt DESTINATION .)
  install(FILES ${HOLDSYNC_WEB_PAGE} DESTINATION . OPTIONAL)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME holdsync-${PROJECT_VERSION}-windows-x86)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  include(GNUInstallDirs)
  install(TARGETS holdsync_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/holdsync.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${HOLDSYNC_WEB_PAGE} DESTINATION ${CMAKE_INSTALL_DATADIR}/holdsync OPTIONAL)
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # The libraries the tool links (pugixml, libzip) become the package's dependencies.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The command-line tool holdsync reads MusicXML scores and reports every
staff that lacks a fermata in a measure where another staff holds one, as
text, JSON or SARIF. The web page holdsync.html runs the same check in a
browser, offline (holdsync --web prints where it is).")
  set(CPACK_STRIP_FILES ON)
endif()
include(CPack)
