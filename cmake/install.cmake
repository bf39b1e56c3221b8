# What `cmake --install` puts where: the three programs, their manual pages,
# and a desktop entry with the icon.
include(GNUInstallDirs)
foreach(_program mirax mirax-capture hdrstamp)
  if(TARGET ${_program})
    install(TARGETS ${_program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/docs/man/mirax.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/docs/man/mirax-capture.1 ${CMAKE_SOURCE_DIR}/docs/man/hdrstamp.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/data/mirax.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
if(TARGET mirax_icon)
  install(FILES ${MIRAX_ICON_PNG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME mirax.png)
endif()
