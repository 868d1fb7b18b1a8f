# Installation: the program, krn, the help file and the icon in one folder
# (the program reads its collection from its own folder, so that folder is
# the installation), plus a desktop entry and an icon for the menus.
#
#   cmake --install build --prefix ~/.local
#
# lays out ~/.local/lib/karuno/{karuno,krn,KarWin.png,...},
# ~/.local/bin/krn (a link), ~/.local/share/applications/karuno.desktop and
# ~/.local/share/icons/hicolor/32x32/apps/karuno.png.
include(GNUInstallDirs)

set(KARUNO_INSTALL_DIR "lib/karuno" CACHE STRING
    "Folder, relative to the prefix, that holds the program and its collection")

if(TARGET karuno)
  install(TARGETS karuno RUNTIME DESTINATION ${KARUNO_INSTALL_DIR})
endif()
install(TARGETS krn RUNTIME DESTINATION ${KARUNO_INSTALL_DIR})

# The help file (the help viewer looks for it beside the program) and the icon.
install(FILES ${PROJECT_SOURCE_DIR}/resources/KARWIN.HLP DESTINATION ${KARUNO_INSTALL_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/KarWin.png DESTINATION ${KARUNO_INSTALL_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/KarWin.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps RENAME karuno.png)

# krn on the PATH as a link into the folder, and the desktop entry, both
# written at install time so that they name the prefix given to
# cmake --install.
install(CODE "
  set(bin_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bin_dir}\")
  file(CREATE_LINK \"\${CMAKE_INSTALL_PREFIX}/${KARUNO_INSTALL_DIR}/krn\" \"\${bin_dir}/krn\" SYMBOLIC)
  message(STATUS \"Installing: \${bin_dir}/krn\")
")
if(TARGET karuno)
  install(CODE "
    set(karuno_folder \"\${CMAKE_INSTALL_PREFIX}/${KARUNO_INSTALL_DIR}\")
    set(apps_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
    configure_file(\"${CMAKE_CURRENT_LIST_DIR}/karuno.desktop.in\" \"\${apps_dir}/karuno.desktop\" @ONLY)
    message(STATUS \"Installing: \${apps_dir}/karuno.desktop\")
  ")
endif()
