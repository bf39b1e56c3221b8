# `cpack -G DEB` in a build directory makes a Debian package of what
# `cmake --install` installs, under /usr, with its library dependencies
# found by dpkg-shlibdeps (package dpkg-dev) and its programs stripped.
# The package is a game in Debian's sense (section games, programs in
# /usr/games, the intro's manual page in section 6); see docs/packaging.md.

# The changelog's latest entry names the version being packaged.
file(STRINGS ${CMAKE_SOURCE_DIR}/data/debian/changelog _changelog_top LIMIT_COUNT 1)
if(NOT _changelog_top MATCHES "^mirax \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "data/debian/changelog starts with '${_changelog_top}', "
                      "not an entry for version ${PROJECT_VERSION}")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mirax)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "1990s bulletin-board advertisement intro with FM music")
# One paragraph line per line of the control file, each within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION [=[
A VGA mode 13h intro, rebuilt to run frame for frame as designed: palette
effects, a bouncing lens, typed two-tone text that melts between pages
and an eight-channel FM tune, on a virtual PC.

The package holds three programs: mirax plays the intro in a window with
live sound, mirax-capture writes its frames, sound and video to files,
and hdrstamp patches the header of its DOS executable. The DOS builds of
the intro and the stamper come with them, to be copied to a DOS machine.]=])
set(CPACK_PACKAGE_CONTACT "mirax developers <devel@mirax.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
