# `cpack -G DEB` in a build directory makes a Debian package of what
# `cmake --install` installs, under /usr, with its library dependencies
# found by dpkg-shlibdeps (package dpkg-dev).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mirax)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "1990s bulletin-board advertisement intro with FM music")
set(CPACK_PACKAGE_DESCRIPTION
    "A VGA mode 13h intro (palette effects, a bouncing lens, typed two-tone text that melts between pages, an eight-channel FM tune) on a virtual PC: mirax plays it in a window with live sound, mirax-capture writes its frames, sound and video to files, hdrstamp patches the header of its DOS executable.")
set(CPACK_PACKAGE_CONTACT "mirax developers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
