# The Debian package: `cpack -G DEB` in the build tree. Its library
# dependencies are read from the programs by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME ferrix)
set(CPACK_PACKAGE_VENDOR "Ferrix developers")
set(CPACK_PACKAGE_CONTACT "Ferrix developers <ferrix@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "graphical FTP client for the Linux desktop")
set(CPACK_PACKAGE_DESCRIPTION "Ferrix shows the local disk and an FTP server side by side and moves
files between them, keeps session profiles in an INI file, parses the
directory listings of many kinds of server, and runs unattended transfers
named on its command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
