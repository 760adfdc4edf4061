# The Debian package: `cpack -G DEB` in a configured build folder. Its dependencies are found by
# dpkg-shlibdeps from the libraries the program links. Parlo packages itself (a native package), so
# its one changelog, share/doc/changelog, is both the program's and the package's: its newest entry
# names the version and the maintainer, and configuring stops when it names another version.
file(STRINGS ${PROJECT_SOURCE_DIR}/share/doc/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^parlo \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "share/doc/changelog: its newest entry is not for version ${PROJECT_VERSION}: ${changelog_top}")
endif()
file(STRINGS ${PROJECT_SOURCE_DIR}/share/doc/changelog changelog_signature REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- (.*>)  .*$" "\\1" PARLO_MAINTAINER "${changelog_signature}")

set(CPACK_PACKAGE_NAME parlo)
set(CPACK_PACKAGE_VENDOR "Parlo developers")
set(CPACK_PACKAGE_CONTACT "${PARLO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PARLO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chat rooms for an office network, kept in shared folders")
# Lines of at most 80 characters, as the package's description is shown.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Parlo is a chat program for an office network that needs no server process."
  "Every client keeps the rooms, their members and their transcripts as plain"
  "text files in one folder tree on a network share, reached directly over SMB"
  "or through a mounted folder. Windows clients of the same share read and write"
  "the same files."
  "."
  "Rooms can have passwords; administrators manage users and rooms from two"
  "screens. A desktop character can speak each new line aloud. The command"
  "parlo-cli posts to a room, follows it and lists its members, for scripts and"
  "bots.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
