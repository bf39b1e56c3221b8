# mirax_all_listed(DIR PATTERN NAME...)
# Sources and test scripts are named one by one in their CMakeLists.txt; a
# file that the list leaves out would silently never be built or run. Fails
# the configure when a file in DIR matching PATTERN is not among NAMEs.
function(mirax_all_listed dir pattern)
  file(GLOB _present RELATIVE ${dir} CONFIGURE_DEPENDS ${dir}/${pattern})
  if(_present)
    list(REMOVE_ITEM _present ${ARGN})
  endif()
  if(_present)
    string(REPLACE ";" ", " _present "${_present}")
    message(FATAL_ERROR "${dir}: ${_present} not listed in ${CMAKE_CURRENT_LIST_FILE}")
  endif()
endfunction()
