# C/Migemo (Debian's libmigemo-dev): the library that reads romaji as the
# Japanese words it may stand for. Defines the imported target
# Migemo::Migemo.
find_path(Migemo_INCLUDE_DIR migemo.h)
find_library(Migemo_LIBRARY migemo)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Migemo REQUIRED_VARS Migemo_LIBRARY Migemo_INCLUDE_DIR)
if(Migemo_FOUND AND NOT TARGET Migemo::Migemo)
  add_library(Migemo::Migemo UNKNOWN IMPORTED)
  set_target_properties(Migemo::Migemo PROPERTIES
    IMPORTED_LOCATION "${Migemo_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${Migemo_INCLUDE_DIR}")
endif()
