# Install layout and the Debian package (cpack -G DEB, see scripts/package).
#
# The program keeps its own rules when installed: the executable's folder holds the PDF engine
# and is where editor.ini is read. So the program lives in /usr/lib/brisklet with libpdfium.so
# beside it (found through the RUNPATH $ORIGIN), and /usr/bin/brisklet is a symbolic link to it;
# /proc/self/exe and $ORIGIN both resolve the link to the real folder.

set(BRISKLET_INSTALL_DIR lib/brisklet)

install(TARGETS brisklet RUNTIME DESTINATION ${BRISKLET_INSTALL_DIR})
if(EXISTS ${PDFIUM_LIBRARY})
  install(FILES ${PDFIUM_LIBRARY} DESTINATION ${BRISKLET_INSTALL_DIR})
else()
  message(WARNING "libpdfium.so not fetched (scripts/fetch-pdfium): a package would open no PDF")
endif()

# A relative link, so it holds in any staging folder and after unpacking anywhere.
set(BRISKLET_LINK ${CMAKE_CURRENT_BINARY_DIR}/packaging/brisklet)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/packaging)
file(CREATE_LINK ../${BRISKLET_INSTALL_DIR}/brisklet ${BRISKLET_LINK} SYMBOLIC)
install(FILES ${BRISKLET_LINK} DESTINATION bin)

install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/brisklet.desktop DESTINATION share/applications)

# The embedded 256 x 256 icon, and smaller copies for menus and panels, made at build time.
set(BRISKLET_ICON_SIZES 16 24 32 48 64 128)
find_program(IMAGEMAGICK_CONVERT convert REQUIRED)
set(BRISKLET_ICONS)
foreach(size ${BRISKLET_ICON_SIZES})
  set(icon ${CMAKE_CURRENT_BINARY_DIR}/packaging/icons/${size}x${size}/brisklet.png)
  add_custom_command(
    OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/packaging/icons/${size}x${size}
    # -strip and no time chunks keep the files the same from build to build.
    COMMAND ${IMAGEMAGICK_CONVERT} ${ICON_SOURCE} -resize ${size}x${size} -strip
            -define png:exclude-chunks=date,time PNG32:${icon}
    DEPENDS ${ICON_SOURCE}
    COMMENT "Scaling the application icon to ${size}x${size}")
  list(APPEND BRISKLET_ICONS ${icon})
  install(FILES ${icon} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(brisklet_icons ALL DEPENDS ${BRISKLET_ICONS})
install(FILES ${ICON_SOURCE} DESTINATION share/icons/hicolor/256x256/apps RENAME brisklet.png)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brisklet)
set(CPACK_PACKAGE_VENDOR "Brisklet")
set(BRISKLET_MAINTAINER "Brisklet developers <brisklet@localhost>" CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${BRISKLET_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fast single-window viewer for images, text, CSV and PDF")
set(CPACK_PACKAGE_DESCRIPTION
  "Brisklet shows one file per window according to its kind: images (PNG, JPEG,
BMP, GIF, WebP, TIFF, ICO), plain text in any common encoding, Markdown
(rendered or as source), CSV tables and PDF documents. It can re-compress
images and PDF files, split a PDF into pages, and hand the open file to
another program.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack would add postinst and postrm scripts that run ldconfig because the engine lies under
# /usr/lib; it is in no folder ldconfig caches, and a postrm would keep the package in dpkg's
# records after removal. Naming scripts that do not exist turns that off and adds none.
set(BRISKLET_NO_SCRIPTS ${CMAKE_CURRENT_BINARY_DIR}/packaging/no-maintainer-scripts)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${BRISKLET_NO_SCRIPTS}/postinst;${BRISKLET_NO_SCRIPTS}/postrm")
# Dependencies on the libraries the program links come from dpkg-shlibdeps. The bundled engine
# is no Debian library and no link dependency (it is loaded at run time from the program's
# folder, which the RUNPATH $ORIGIN names): shlibdeps is told that folder is private, so it
# asks no package for the engine and only adds what the engine itself needs (libc6, libgcc-s1).
# dpkg-shlibdeps runs in the staging root, hence the relative folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS usr/${BRISKLET_INSTALL_DIR})
# Needed at run time but not linked: the fonts (DejaVu; Noto CJK for Japanese; Arundina for
# Thai; Symbola for emoji and symbols) and xdg-open, which opens a file with its associated application.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-noto-cjk, fonts-symbola, fonts-arundina, xdg-utils")
include(CPack)
