# C/Migemo (Debian's libmigemo-dev): the library that reads romaji as the
# Japanese words it may stand for. Defines the imported target
# Migemo::Migemo, which gives the header alone: matching/ loads the
# library at the first romaji (dlopen), by the name Migemo_SONAME.
find_path(Migemo_INCLUDE_DIR migemo.h)
find_library(Migemo_LIBRARY migemo)
# The name the loader knows the library by (libmigemo.so.1 in Debian),
# read from the library found.
if(Migemo_LIBRARY AND NOT Migemo_SONAME)
  set(soname "")
  if(CMAKE_OBJDUMP)
    execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${Migemo_LIBRARY} OUTPUT_VARIABLE headers ERROR_QUIET)
    string(REGEX MATCH "SONAME +([^\n ]+)" found "${headers}")
    set(soname "${CMAKE_MATCH_1}")
  endif()
  if(NOT soname)
    set(soname libmigemo.so.1)
  endif()
  set(Migemo_SONAME "${soname}" CACHE STRING "The file name C/Migemo is loaded by at run time")
endif()
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Migemo REQUIRED_VARS Migemo_LIBRARY Migemo_INCLUDE_DIR Migemo_SONAME)
if(Migemo_FOUND AND NOT TARGET Migemo::Migemo)
  add_library(Migemo::Migemo INTERFACE IMPORTED)
  set_target_properties(Migemo::Migemo PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${Migemo_INCLUDE_DIR}"
    INTERFACE_COMPILE_DEFINITIONS "KARUNO_MIGEMO_SONAME=\"${Migemo_SONAME}\""
    INTERFACE_LINK_LIBRARIES "${CMAKE_DL_LIBS}")
endif()
