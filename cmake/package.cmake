# The Debian package (cpack -G DEB; scripts/package builds it): the programs, stripped, with
# every file `cmake --install` puts; its dependencies are read from the programs by
# dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vemlo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vemlo developers")
set(CPACK_PACKAGE_CONTACT "Vemlo developers <dev@vemlo.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text editor and file processor that keeps every byte")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://vemlo.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Open, Explore and the launch programs hand names to xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
# The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Vemlo is a small, fast desktop text editor and file processor. It keeps the\n"
    "document as raw 8-bit bytes: every byte value, NUL included, and every kind\n"
    "of line end stays exactly as it was.\n"
    ".\n"
    "It transforms the selection (case, lines, sorting, ciphers, hexadecimal,\n"
    "Base64, SHA-1), processes whole files on disk without loading them, captures\n"
    "the clipboard and keeps snippets in a clip file. vemlo-tool runs the same\n"
    "operations from scripts and pipes.")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
# The package's files are root's, with the usual modes.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Packing (and `cmake --install`) takes the programs as built, without building everything
# first, so the package test packs this build's programs.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
