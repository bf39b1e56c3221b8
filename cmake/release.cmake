# The release being built: the changelog's latest entry, which must name
# the project's version, gives its date; the summary and description are
# what the package and the software centres' metadata say of it.

# MIRAX_RELEASE_EPOCH and MIRAX_RELEASE_DATE (YYYY-MM-DD): the entry's date.
set(_changelog ${CMAKE_SOURCE_DIR}/data/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_changelog})
file(STRINGS ${_changelog} _changelog_top LIMIT_COUNT 1)
if(NOT _changelog_top MATCHES "^mirax \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "data/debian/changelog starts with '${_changelog_top}', "
                      "not an entry for version ${PROJECT_VERSION}")
endif()
file(STRINGS ${_changelog} _changelog_trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT _changelog_trailer MATCHES "^ -- .+>  (.+)$")
  message(FATAL_ERROR "data/debian/changelog: no date in its latest entry's trailer '${_changelog_trailer}'")
endif()
set(_changelog_date "${CMAKE_MATCH_1}")
find_program(MIRAX_DATE date REQUIRED)
execute_process(COMMAND ${MIRAX_DATE} -u -d "${_changelog_date}" +%s
                OUTPUT_VARIABLE MIRAX_RELEASE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${MIRAX_DATE} -u -d "@${MIRAX_RELEASE_EPOCH}" +%Y-%m-%d
                OUTPUT_VARIABLE MIRAX_RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

# The one-line summary of the package (no article, as Debian's checker
# wants; the desktop entry's comment says the same as a phrase).
set(MIRAX_SUMMARY "1990s bulletin-board advertisement intro with FM music")
# Paragraphs apart by an empty line; each line becomes a line of the
# package's control file, so it stays within 80 columns.
set(MIRAX_DESCRIPTION [=[
A VGA mode 13h intro, rebuilt to run frame for frame as designed: palette
effects, a bouncing lens, typed two-tone text that melts between pages
and an eight-channel FM tune, on a virtual PC.

The package holds three programs: mirax plays the intro in a window with
live sound, mirax-capture writes its frames, sound and video to files,
and hdrstamp patches the header of its DOS executable. The DOS builds of
the intro and the stamper come with them, to be copied to a DOS machine.]=])
