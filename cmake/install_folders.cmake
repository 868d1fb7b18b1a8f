# Run by the install before it installs any file: records in
# KARUNO_INSTALL_RECORD the DESTDIR of this install and every folder it is
# about to make (those of KARUNO_INSTALL_FOLDERS, relative to the prefix,
# and their parents that do not exist yet), so that uninstall removes the
# folders the install made and no other, under the same DESTDIR.
#
# The record's first line is "DESTDIR=" and the DESTDIR, each further
# line a folder as the manifest names files, without the DESTDIR. Another
# install under the same DESTDIR before an uninstall adds to the record:
# the folders that an earlier one made are still its own.
set(destdir "$ENV{DESTDIR}")
set(made "")
if(EXISTS "${KARUNO_INSTALL_RECORD}")
  file(STRINGS "${KARUNO_INSTALL_RECORD}" record)
  list(POP_FRONT record recorded_destdir)
  if("${recorded_destdir}" STREQUAL "DESTDIR=${destdir}")
    set(made ${record})
  endif()
endif()
foreach(folder IN LISTS KARUNO_INSTALL_FOLDERS)
  if(NOT IS_ABSOLUTE "${folder}")
    set(folder "${CMAKE_INSTALL_PREFIX}/${folder}")
  endif()
  cmake_path(NORMAL_PATH folder)
  string(REGEX REPLACE "/+$" "" folder "${folder}")
  while(NOT folder STREQUAL "" AND NOT folder STREQUAL "/" AND NOT IS_DIRECTORY "${destdir}${folder}")
    list(APPEND made "${folder}")
    cmake_path(GET folder PARENT_PATH folder)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES made)
list(JOIN made "\n" lines)
file(WRITE "${KARUNO_INSTALL_RECORD}" "DESTDIR=${destdir}\n${lines}\n")
