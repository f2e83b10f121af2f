# Desktop integration and the Debian package: menu entry, icons, AppStream metainfo, the udev
# rule that lets the logged-in user open the analyzer, the package's documents, and CPack.
# Included from the top CMakeLists.txt, after the programs are defined.

# The software centre's name for the program, and the project's public address. The address is
# a placeholder until the project has a public home; the screenshots are published below it.
set(TAVREL_APP_ID org.tavrel.Tavrel)
set(TAVREL_HOMEPAGE "https://tavrel.example.org" CACHE STRING "Project home page, also the base of the screenshot URLs")
set(TAVREL_LICENSE MIT)
set(TAVREL_MAINTAINER "Tavrel maintainers <maintainers@users.noreply.c-seed-c4cbd8c1.example>")
set(TAVREL_DEB_RELEASE 1)
set(TAVREL_DEB_VERSION ${PROJECT_VERSION}-${TAVREL_DEB_RELEASE})
set(TAVREL_ICON_SIZES 16 32 48 64 128 256)

set(PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(PACKAGING_OUT ${PROJECT_BINARY_DIR}/packaging)

# --- icons: PNGs at the usual sizes, drawn from the SVG at build time ---
if(TARGET tavrel)
  find_program(RSVG_CONVERT rsvg-convert REQUIRED)
  set(icon_files)
  foreach(size ${TAVREL_ICON_SIZES})
    set(png ${PACKAGING_OUT}/icons/${size}x${size}/apps/tavrel.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PACKAGING_OUT}/icons/${size}x${size}/apps
      COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${PACKAGING_DIR}/tavrel.svg
      DEPENDS ${PACKAGING_DIR}/tavrel.svg
      COMMENT "Icon ${size}x${size}")
    set_source_files_properties(${png} PROPERTIES QT_RESOURCE_ALIAS tavrel-${size}.png)
    list(APPEND icon_files ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  # The same PNGs in the program, for the window icon (_NET_WM_ICON) wherever it runs.
  qt_add_resources(tavrel app_icon PREFIX /icons FILES ${icon_files})
endif()
install(FILES ${PACKAGING_DIR}/tavrel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# --- menu entry, software-centre metainfo, udev rules ---
install(FILES ${PACKAGING_DIR}/tavrel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The types of the files the desktop entry opens, merged by update-mime-database with the system's.
install(FILES ${PACKAGING_DIR}/tavrel-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME tavrel.xml)
configure_file(${PACKAGING_DIR}/tavrel.metainfo.xml.in ${PACKAGING_OUT}/${TAVREL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PACKAGING_OUT}/${TAVREL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PACKAGING_DIR}/60-tavrel-logic-analyzer.rules DESTINATION lib/udev/rules.d)
install(FILES ${PACKAGING_DIR}/61-tavrel-logic-analyzer-plugdev.rules DESTINATION ${CMAKE_INSTALL_DATADIR}/tavrel/udev)

# --- the package's documents: copyright and the Debian changelog (compressed as Debian wants) ---
configure_file(${PACKAGING_DIR}/debian/changelog.in ${PACKAGING_OUT}/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${PACKAGING_OUT}/changelog.Debian.gz
  COMMAND gzip -9nkf ${PACKAGING_OUT}/changelog.Debian
  DEPENDS ${PACKAGING_OUT}/changelog.Debian)
add_custom_target(tavrel_package_docs ALL DEPENDS ${PACKAGING_OUT}/changelog.Debian.gz)
install(FILES ${PACKAGING_DIR}/debian/copyright ${PACKAGING_OUT}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# --- CPack: cpack -G DEB in the build folder ---
set(CPACK_PACKAGE_NAME tavrel)
set(CPACK_PACKAGE_VENDOR "The Tavrel developers")
set(CPACK_PACKAGE_CONTACT "${TAVREL_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "host program for an eight-channel USB logic analyzer")
# One line each, under 80 columns, as the package's extended description shows them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Tavrel is the desktop program of an eight-channel USB logic analyzer"
  "(USB ID 03eb:c7b4). In one window the operator connects to the analyzer,"
  "sets how fast it samples, starts a capture, reads the 32768-sample capture"
  "back over USB and inspects the channels as step waveforms with zoom,"
  "scrolling, a measurement marker and a glitch filter."
  "The package holds the window program, the command-line program where it"
  "is built, and the udev rule that lets the user at the seat open the analyzer.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TAVREL_DEB_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAVREL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TAVREL_HOMEPAGE}")
# Library dependencies computed by dpkg-shlibdeps from the installed programs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Our own postrm also keeps CPack from adding an ldconfig call for the private session module.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PACKAGING_DIR}/debian/postinst ${PACKAGING_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Man pages, whoever installs them, go into the package compressed (gzip -9n).
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/CompressManPages.cmake)
set(CPACK_GENERATOR DEB)
include(CPack)
