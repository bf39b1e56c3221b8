# `cpack -G DEB` in a build directory makes a Debian package of what
# `cmake --install` installs, under /usr, with its library dependencies
# found by dpkg-shlibdeps (package dpkg-dev) and its programs stripped.
# The package is a game in Debian's sense (section games, programs in
# /usr/games, the intro's manual page in section 6); see docs/packaging.md.
# Its version, summary and description come from release.cmake.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mirax)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${MIRAX_SUMMARY}")
set(CPACK_PACKAGE_DESCRIPTION "${MIRAX_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "mirax developers <devel@mirax.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# The folders of the package are rwxr-xr-x, whatever the umask of the one
# who makes it (install makes folders through it: 077 would make them
# private, and the installed DOS programs unreadable to users).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/package_folders.cmake)
# The package's own ar headers get the same modes under any umask too.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/package_modes.cmake)
# Recording video needs ffmpeg, and the DOS programs a DOS machine or
# DOSBox; neither is needed to watch the intro.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ffmpeg, dosbox")

# Two packages of one commit are the same bytes, wherever and whenever they
# are made: cpack reads package_date.cmake before it makes the package, and
# that sets SOURCE_DATE_EPOCH, the one time stamp of every archive member.
find_package(Git QUIET)
configure_file(${CMAKE_SOURCE_DIR}/cmake/package_date.cmake.in
               ${CMAKE_BINARY_DIR}/package_date.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/package_date.cmake)
include(CPack)
