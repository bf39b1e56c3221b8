# Run by cpack on the package it has made (CPACK_POST_BUILD_SCRIPTS). A .deb
# is an ar archive of three members, debian-binary, control.tar.gz and
# data.tar.gz, and CPack takes each member's mode for its ar header from
# the file it wrote, so the umask of the one who packages shows there
# (100664 under the common 002). The modes are set to 100644, as dpkg-deb
# writes them, in place: each header is 60 characters of text, the mode
# 8 of them at offset 40, and a member's data, padded to an even length,
# follows its header.
find_program(_dd dd REQUIRED)
set(_mode_text ${CPACK_TOPLEVEL_DIRECTORY}/ar-member-mode.txt)
file(WRITE ${_mode_text} "100644  ")
foreach(_package IN LISTS CPACK_PACKAGE_FILES)
  file(SIZE ${_package} _package_size)
  file(READ ${_package} _magic LIMIT 8)
  if(NOT _magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "${_package} is not an ar archive")
  endif()
  set(_header 8)
  while(_header LESS _package_size)
    file(READ ${_package} _fields OFFSET ${_header} LIMIT 60)
    string(SUBSTRING "${_fields}" 48 10 _member_size)
    string(STRIP "${_member_size}" _member_size)
    if(NOT _member_size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${_package}: no ar member header at byte ${_header}")
    endif()
    math(EXPR _mode_at "${_header} + 40")
    execute_process(COMMAND ${_dd} of=${_package} bs=1 seek=${_mode_at} count=8 conv=notrunc status=none
                    INPUT_FILE ${_mode_text} COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR _header "${_header} + 60 + ${_member_size} + ${_member_size} % 2")
  endwhile()
endforeach()
file(REMOVE ${_mode_text})
