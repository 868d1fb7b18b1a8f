# Installation. Every file is installed by install(TARGETS) or
# install(FILES), so that install_manifest.txt lists all of them:
#
#   <prefix>/lib/karuno/karuno, krn, krn-serve, KARWIN.HLP    the program's folder
#   <prefix>/bin/karuno, bin/krn                   relative links into it
#   <prefix>/share/applications/karuno.desktop
#   <prefix>/share/metainfo/io.github.karuno.metainfo.xml
#   <prefix>/share/icons/hicolor/{16x16,...,256x256,scalable}/apps/karuno.*
#   <prefix>/share/man/man1/karuno.1, krn.1
#   <prefix>/share/bash-completion/completions/krn, zsh/site-functions/_krn,
#            fish/vendor_completions.d/krn.fish   krn's shell completions
#   <prefix>/share/man/man5/krn-pack.5             the text format of krn pack
#   <prefix>/share/doc/karuno/LICENSE, README.md, CONTRIBUTING.md, docs/...   the read-me with
#            the documents and screenshots it links to, laid out as in the
#            sources so that its relative links work
#
# The program takes its own folder as the collection when the user may
# write it (a prefix in the home folder), else $XDG_DATA_HOME/karuno.
# Uninstall with the target "uninstall" (cmake/uninstall.cmake), which
# removes what the manifest lists and the folders the install made, under
# the DESTDIR the install was staged in.
include(GNUInstallDirs)

# Every rule below goes through karuno_install, which notes its folder, so
# that an install records which folders it makes and uninstall removes
# exactly those (cmake/install_folders.cmake, run before any file is
# installed).
set(KARUNO_INSTALL_FOLDERS "")
function(karuno_install)
  list(FIND ARGN DESTINATION at)
  math(EXPR at "${at} + 1")
  list(GET ARGN ${at} folder)
  set(KARUNO_INSTALL_FOLDERS ${KARUNO_INSTALL_FOLDERS} ${folder} PARENT_SCOPE)
  install(${ARGN})
endfunction()
install(CODE "set(KARUNO_INSTALL_RECORD [[${PROJECT_BINARY_DIR}/install_folders.txt]])
  include([[${PROJECT_BINARY_DIR}/install_folders_list.cmake]])
  include([[${CMAKE_CURRENT_LIST_DIR}/install_folders.cmake]])")

set(KARUNO_INSTALL_DIR "lib/karuno" CACHE STRING "Folder, relative to the prefix, that holds the program and krn")

if(TARGET karuno)
  karuno_install(TARGETS karuno RUNTIME DESTINATION ${KARUNO_INSTALL_DIR})
endif()
karuno_install(TARGETS krn krn-serve RUNTIME DESTINATION ${KARUNO_INSTALL_DIR})
# The help viewer looks for the help file beside the program.
karuno_install(FILES ${PROJECT_SOURCE_DIR}/resources/KARWIN.HLP DESTINATION ${KARUNO_INSTALL_DIR})

# The links on the PATH are made here, relative, and installed as links.
set(link_dir ${PROJECT_BINARY_DIR}/install-links)
file(MAKE_DIRECTORY ${link_dir})
file(RELATIVE_PATH program_folder /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${KARUNO_INSTALL_DIR})
set(linked krn)
if(TARGET karuno)
  list(APPEND linked karuno)
endif()
foreach(program IN LISTS linked)
  file(CREATE_LINK ${program_folder}/${program} ${link_dir}/${program} SYMBOLIC)
  karuno_install(FILES ${link_dir}/${program} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

if(TARGET karuno)
  karuno_install(FILES ${PROJECT_SOURCE_DIR}/resources/karuno.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  karuno_install(FILES ${PROJECT_SOURCE_DIR}/resources/io.github.karuno.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  foreach(size 16 32 48 64 128 256)
    karuno_install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/hicolor/${size}x${size}/apps/karuno.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  karuno_install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/hicolor/scalable/apps/karuno.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  karuno_install(FILES ${PROJECT_SOURCE_DIR}/docs/man/karuno.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
karuno_install(FILES ${PROJECT_SOURCE_DIR}/docs/man/krn.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# krn's completions, made at build time (tools/krn/CMakeLists.txt), where
# bash-completion, zsh and fish look under a prefix.
karuno_install(FILES ${PROJECT_BINARY_DIR}/completions/krn DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
karuno_install(FILES ${PROJECT_BINARY_DIR}/completions/_krn DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)
karuno_install(FILES ${PROJECT_BINARY_DIR}/completions/krn.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
karuno_install(FILES ${PROJECT_SOURCE_DIR}/docs/man/krn-pack.5 DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
karuno_install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CONTRIBUTING.md
              DESTINATION ${CMAKE_INSTALL_DOCDIR})
file(GLOB doc_pages ${PROJECT_SOURCE_DIR}/docs/*.md)
karuno_install(FILES ${doc_pages} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
karuno_install(FILES ${PROJECT_SOURCE_DIR}/docs/man/krn.1 ${PROJECT_SOURCE_DIR}/docs/man/karuno.1
              ${PROJECT_SOURCE_DIR}/docs/man/krn-pack.5
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs/man)
file(GLOB screenshots ${PROJECT_SOURCE_DIR}/docs/screenshots/*.png)
karuno_install(FILES ${screenshots} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs/screenshots)
# krn serve as a systemd user service, an example to copy.
karuno_install(FILES ${PROJECT_SOURCE_DIR}/docs/systemd/krn-serve.service DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs/systemd)

list(REMOVE_DUPLICATES KARUNO_INSTALL_FOLDERS)
file(WRITE ${PROJECT_BINARY_DIR}/install_folders_list.cmake "set(KARUNO_INSTALL_FOLDERS [[${KARUNO_INSTALL_FOLDERS}]])\n")

add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
          -DRECORD=${PROJECT_BINARY_DIR}/install_folders.txt -P
          ${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake
  COMMENT "Removing what install_manifest.txt lists and the folders the install made"
  VERBATIM)
