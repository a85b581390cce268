# The Debian package of the program (`cpack -G DEB` in a release build folder). Its
# dependencies are the packages of the libraries the programs link (dpkg-shlibdeps) and the
# runtime pieces Qt and the metafile decoder load by name, which no linker sees.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME umbravue)
set(CPACK_PACKAGE_VENDOR Umbravue)
set(CPACK_PACKAGE_CONTACT "Umbravue developers <developers@umbravue.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "encrypted photo viewer that keeps photos private")
# Lines of at most 79 characters: Debian's tools show them indented by one.
set(CPACK_PACKAGE_DESCRIPTION
  "Umbravue encrypts ordinary photo files with a personal code into .zelt files
and shows them decrypted in memory only. A plain viewer browses ordinary
photos and hosts photo tools. The interface is Russian. umbravue-cli
encrypts, decrypts and checks without windows.")
# The first packaging of this version: the Debian revision 1, named in the changelog.
set(CPACK_DEBIAN_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)  # absolute: CPack strips nothing under a relative one
# The package is made from a release build (README) and its programs are stripped, so neither
# a symbol table nor the debug information of a build with it reaches the package.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(UMBRAVUE_GUI)
  # TIFF and WebP through Qt's image format plugins, Qt's dialogs in Russian, the fonts libwmf draws
  # metafile text with.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-image-formats-plugins, qt6-translations-l10n, fonts-urw-base35")
  # Qt's platform plugin for Wayland sessions; xdg-open for the program's web site.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, xdg-utils")
endif()

# umbravue_install_gzipped(<configured file> <destination>): installs the file compressed as
# Debian's tools do it (gzip -9n: no name or time stamp, so the bytes repeat).
function(umbravue_install_gzipped file destination)
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${file}.gz
    COMMAND sh -c "gzip -9n < '${file}' > '${file}.gz'"
    DEPENDS ${file}
    VERBATIM)
  add_custom_target(umbravue_gzip_${name} ALL DEPENDS ${file}.gz)
  install(FILES ${file}.gz DESTINATION ${destination})
endfunction()

# The manual pages of both programs.
foreach(page umbravue.1 umbravue-cli.1)
  configure_file(${PROJECT_SOURCE_DIR}/docs/man/${page} man/${page} @ONLY)
  umbravue_install_gzipped(${PROJECT_BINARY_DIR}/man/${page} ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# What every Debian package documents: its copyright (machine-readable) and its changelog.
set(packageDocs ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
configure_file(${CMAKE_CURRENT_LIST_DIR}/package/changelog.in package/changelog.Debian @ONLY)
umbravue_install_gzipped(${PROJECT_BINARY_DIR}/package/changelog.Debian ${packageDocs})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/package/copyright DESTINATION ${packageDocs})
include(CPack)
