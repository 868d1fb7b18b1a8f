# Fails when a file includes a header of a folder that its folder may not
# use (cmake/layers.cmake). Every folder of the list is checked, and every
# include of one of the project's folders, in quotes or in angle brackets.
# Run as: cmake -DSOURCE_DIR=<source tree> -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/layers.cmake")

set(include_pattern "^[ \t]*#[ \t]*include[ \t]*[\"<]([a-z_]+)/")
set(faults 0)
foreach(folder IN LISTS karuno_folders)
  karuno_folder_reach(${folder} may_use)
  list(APPEND may_use ${folder})
  file(GLOB_RECURSE files
    "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.hpp" "${SOURCE_DIR}/${folder}/*.inc"
    "${SOURCE_DIR}/${folder}/*.c" "${SOURCE_DIR}/${folder}/*.cc" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "${include_pattern}")
    foreach(line IN LISTS includes)
      string(REGEX MATCH "${include_pattern}" _ "${line}")
      set(used "${CMAKE_MATCH_1}")
      # Includes of other libraries (<gtest/...>, <sys/...>) are no folder of ours.
      if(used IN_LIST karuno_folders AND NOT used IN_LIST may_use)
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
        message(SEND_ERROR "${shown}: ${folder}/ may not use ${used}/ (${line})")
        math(EXPR faults "${faults} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) against cmake/layers.cmake")
endif()
