# The AppStream metadata that software centres (GNOME Software, KDE
# Discover) read: share/metainfo/ID.metainfo.xml, from
# data/mirax.metainfo.xml.in. Its name and summary are read from the
# desktop entry and its description is the package's (release.cmake), so
# the three never disagree. It comes only with the window player, as the
# desktop entry it names does. The ID is explained in docs/packaging.md.
set(MIRAX_APPSTREAM_ID org.example.mirax)
set(_entry ${CMAKE_SOURCE_DIR}/data/mirax.desktop)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_entry})
foreach(_key Name Comment)
  file(STRINGS ${_entry} _line REGEX "^${_key}=" LIMIT_COUNT 1)
  string(REGEX REPLACE "^${_key}=" "" _value "${_line}")
  if(_value STREQUAL "" OR _value MATCHES "[&<>]")
    message(FATAL_ERROR "data/mirax.desktop: no ${_key}, or one that needs XML escapes: '${_value}'")
  endif()
  string(TOUPPER ${_key} _upper)
  set(MIRAX_DESKTOP_${_upper} "${_value}")
endforeach()

# One <p> a paragraph, its lines joined.
if(MIRAX_DESCRIPTION MATCHES "[&<>]")
  message(FATAL_ERROR "the package description needs XML escapes, which the metainfo does not make")
endif()
string(REGEX REPLACE "\n\n+" ";" _paragraphs "${MIRAX_DESCRIPTION}")
set(MIRAX_DESCRIPTION_XML "")
foreach(_paragraph IN LISTS _paragraphs)
  string(STRIP "${_paragraph}" _paragraph)
  string(REPLACE "\n" " " _paragraph "${_paragraph}")
  string(APPEND MIRAX_DESCRIPTION_XML "    <p>${_paragraph}</p>\n")
endforeach()
string(REGEX REPLACE "\n$" "" MIRAX_DESCRIPTION_XML "${MIRAX_DESCRIPTION_XML}")

set(MIRAX_METAINFO ${CMAKE_BINARY_DIR}/${MIRAX_APPSTREAM_ID}.metainfo.xml)
configure_file(${CMAKE_SOURCE_DIR}/data/mirax.metainfo.xml.in ${MIRAX_METAINFO} @ONLY)
if(TARGET mirax)
  install(FILES ${MIRAX_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()
