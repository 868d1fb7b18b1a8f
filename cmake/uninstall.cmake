# Removes every file that the last "cmake --install" wrote, as its
# install_manifest.txt lists them. Nothing else is touched: a collection
# kept in the program's folder stays, and so do the folders.
# Run as: cmake -DMANIFEST=<build>/install_manifest.txt -P uninstall.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} is missing (run cmake --install first)")
endif()
file(STRINGS "${MANIFEST}" installed)
foreach(file IN LISTS installed)
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing: ${file}")
    file(REMOVE "${file}")
  endif()
endforeach()
