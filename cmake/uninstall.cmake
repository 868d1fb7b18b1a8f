# Removes every file that the last "cmake --install" wrote, as its
# install_manifest.txt lists them, and then the folders that install made
# (as install_folders.cmake recorded them) once they are empty. Nothing else
# is touched: a collection kept in the program's folder stays, and so do
# the folders that held anything before.
#
# The manifest names files without the DESTDIR an install was staged in:
# the uninstall takes them under the same DESTDIR, and refuses to run under
# another one, so that removing a staged install never reaches the files
# of a real one, nor the other way round.
# Run as: cmake -DMANIFEST=<build>/install_manifest.txt
#               -DRECORD=<build>/install_folders.txt -P uninstall.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} is missing (run cmake --install first)")
endif()
set(destdir "$ENV{DESTDIR}")
set(folders "")
if(EXISTS "${RECORD}")
  file(STRINGS "${RECORD}" folders)
  list(POP_FRONT folders installed_destdir)
  string(REGEX REPLACE "^DESTDIR=" "" installed_destdir "${installed_destdir}")
  if(NOT "${installed_destdir}" STREQUAL "${destdir}")
    if(installed_destdir STREQUAL "")
      message(FATAL_ERROR "The last install was not staged: run the uninstall without DESTDIR (it is ${destdir})")
    endif()
    message(FATAL_ERROR "The last install was staged in ${installed_destdir}: "
                        "run the uninstall with DESTDIR=${installed_destdir}")
  endif()
endif()
file(STRINGS "${MANIFEST}" installed)
foreach(file IN LISTS installed)
  set(file "${destdir}${file}")
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing: ${file}")
    file(REMOVE "${file}")
  endif()
endforeach()
# The deepest folders first, each only when it is empty by now.
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  set(folder "${destdir}${folder}")
  if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
    file(GLOB inside LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
    if(inside STREQUAL "")
      message(STATUS "Removing folder: ${folder}")
      file(REMOVE_RECURSE "${folder}")
    endif()
  endif()
endforeach()
file(REMOVE "${MANIFEST}" "${RECORD}")
