# What `cmake --install` puts where: the three programs, their manual pages
# (compressed, as man reads them), the copyright and changelog files, and a
# desktop entry with the icon. The programs go to games/ under the prefix,
# where Debian keeps games and demos (/usr/games, /usr/local/games, both on
# its default PATH); MIRAX_INSTALL_PROGRAM_DIR=bin puts them in bin/.
include(GNUInstallDirs)
set(MIRAX_INSTALL_PROGRAM_DIR games CACHE STRING "Where the programs are installed, under the prefix")
foreach(_program mirax mirax-capture hdrstamp)
  if(TARGET ${_program})
    install(TARGETS ${_program} RUNTIME DESTINATION ${MIRAX_INSTALL_PROGRAM_DIR})
    # A stripped install (`--strip`, and the package) also drops the
    # compilers' version notes, as Debian's own packages do.
    if(CMAKE_OBJCOPY)
      install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${MIRAX_INSTALL_PROGRAM_DIR}/${_program}\"
    COMMAND_ERROR_IS_FATAL ANY)
endif()")
    endif()
  endif()
endforeach()

# The manual pages and the changelog are installed as `gzip -9n` makes them:
# no name or time stamp inside, so the same sources give the same bytes.
find_program(MIRAX_GZIP gzip REQUIRED)
set(_compressed_dir ${CMAKE_BINARY_DIR}/compressed)
set(_compressed)
function(mirax_compress source name)
  set(_out ${_compressed_dir}/${name}.gz)
  add_custom_command(OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${_compressed_dir}/${name}
    COMMAND ${MIRAX_GZIP} -9nf ${_compressed_dir}/${name}
    DEPENDS ${source}
    COMMENT "Compressing ${name}"
    VERBATIM)
  set(_compressed ${_compressed} ${_out} PARENT_SCOPE)
endfunction()
mirax_compress(${CMAKE_SOURCE_DIR}/docs/man/mirax.6 mirax.6)
mirax_compress(${CMAKE_SOURCE_DIR}/docs/man/mirax-capture.1 mirax-capture.1)
mirax_compress(${CMAKE_SOURCE_DIR}/docs/man/hdrstamp.1 hdrstamp.1)
mirax_compress(${CMAKE_SOURCE_DIR}/data/debian/changelog changelog)
add_custom_target(mirax_compressed_docs ALL DEPENDS ${_compressed})

install(FILES ${_compressed_dir}/mirax-capture.1.gz ${_compressed_dir}/hdrstamp.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/data/debian/copyright ${_compressed_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The window player's page, menu entry and icon come only with the player
# (a build without SDL2 has none).
if(TARGET mirax)
  install(FILES ${_compressed_dir}/mirax.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  install(FILES ${CMAKE_SOURCE_DIR}/data/mirax.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  if(TARGET mirax_icon)
    install(FILES ${MIRAX_ICON_PNG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME mirax.png)
  endif()
endif()
