# What an installed Sekuvo consists of besides the programs and libraries, which install
# themselves where they are built, and the Debian package made of every install rule.
#
#   cmake --install build --prefix /usr/local   installs into a prefix
#   cpack --config build/CPackConfig.cmake -G DEB   (or: cmake --build build --target package)
#       makes sekuvo_<version>_amd64.deb in the build directory
#
# The layout follows the FHS: <prefix>/bin/sekuvo, its run-time libraries in <prefix>/lib/sekuvo/
# (where the program looks for them, beside its bin/), its language modules in
# <prefix>/share/sekuvo/, the desktop entry, the questionnaire file type, the icon, the manual
# page and the documentation in their places below <prefix>/share.
include(GNUInstallDirs)
# Debian names the documentation folder after the package, not the project.
set(SEKUVO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/sekuvo)

# Files that Debian wants compressed: gzip -9n keeps no name or time, so the result depends on
# the contents only.
function(sekuvo_gzipped source output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${source} ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${source}"
    VERBATIM)
endfunction()

set(SEKUVO_PACKAGE_FILES ${CMAKE_BINARY_DIR}/package-files)
file(MAKE_DIRECTORY ${SEKUVO_PACKAGE_FILES})
# The manual page names the version it describes.
configure_file(${CMAKE_SOURCE_DIR}/doc/sekuvo.1.in ${SEKUVO_PACKAGE_FILES}/sekuvo.1 @ONLY)
sekuvo_gzipped(${SEKUVO_PACKAGE_FILES}/sekuvo.1 ${SEKUVO_PACKAGE_FILES}/sekuvo.1.gz)
sekuvo_gzipped(${CMAKE_SOURCE_DIR}/cmake/debian/changelog ${SEKUVO_PACKAGE_FILES}/changelog.gz)
add_custom_target(sekuvo_package_files ALL
  DEPENDS ${SEKUVO_PACKAGE_FILES}/sekuvo.1.gz ${SEKUVO_PACKAGE_FILES}/changelog.gz)

install(FILES ${SEKUVO_PACKAGE_FILES}/sekuvo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/resources/sekuvo.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/sekuvo-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME sekuvo.xml)
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/sekuvo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/copyright ${SEKUVO_PACKAGE_FILES}/changelog.gz
              ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/doc/calling-program.md
        DESTINATION ${SEKUVO_DOC_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/resources/examples/machine.reg
        DESTINATION ${SEKUVO_DOC_DIR}/examples)

# ---- The Debian package --------------------------------------------------------------------

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sekuvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Zebdal)
set(CPACK_PACKAGE_CONTACT "Zebdal <sekuvo@zebdal.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "secure a filled-in Zebdal questionnaire and hand it to e-mail")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Sekuvo secures one filled-in statistical questionnaire file for the statistics\n\
office Zebdal: it encrypts the file for the office (Triple-DES with an RSA-2048\n\
wrapped key and a SHA-1 hash) and opens the user's own mail program with the\n\
secured file attached, or saves it to be mailed by hand.\n\
.\n\
People use it through a small Dutch window; questionnaire programs drive it by\n\
command line or parameter file, unattended, and read the outcome from a result\n\
status file and the exit status.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs and modules need, as the package tools compute them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own buttons and dialogs in Dutch or English; the desktop's mail and file-type tools.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-translations-l10n")
if(SEKUVO_BUILD_UI)
  # Without its platform plugins Qt cannot open a window on any desktop.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
