# The Debian package: `cpack -G DEB` in a configured build folder. Its dependencies are found by
# dpkg-shlibdeps from the libraries the program links.
set(CPACK_PACKAGE_NAME parlo)
set(CPACK_PACKAGE_VENDOR "Parlo developers")
set(CPACK_PACKAGE_CONTACT "Parlo developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chat rooms for an office network, kept in shared folders")
set(CPACK_PACKAGE_DESCRIPTION "Parlo is a chat program for an office network that needs no server process. \
Every client keeps the rooms, their members and their transcripts as plain text files in one folder \
tree on a network share, reached directly over SMB or through a mounted folder.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
