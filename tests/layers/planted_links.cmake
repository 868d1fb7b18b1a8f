# Configures a small project whose text/, collection/ and matching/ link as
# a case says, with the link check of cmake/check_links.cmake at its end:
# a link the layer list forbids, and a use the list names but nothing
# links, must fail the configuration; links as the list says must pass.
# Run as: cmake -DCHECK_DIR=<cmake folder> -DWORK_DIR=<scratch folder> -P planted_links.cmake
cmake_minimum_required(VERSION 3.25)

# what matching/ links | what collection/ links | fail or pass | message
set(cases
  "t,c|t|fail|matching/ links collection/"
  "t|t|pass|"
  "t|-|fail|collection/ may use text/"
)

file(REMOVE_RECURSE "${WORK_DIR}")
file(WRITE "${WORK_DIR}/project/CMakeLists.txt"
  "cmake_minimum_required(VERSION 3.25)\n"
  "project(planted_links NONE)\n"
  "add_subdirectory(text)\nadd_subdirectory(collection)\nadd_subdirectory(matching)\n"
  "include(${CHECK_DIR}/check_links.cmake)\n")
file(WRITE "${WORK_DIR}/project/text/CMakeLists.txt" "add_library(t INTERFACE)\n")
file(WRITE "${WORK_DIR}/project/collection/CMakeLists.txt"
  "add_library(c INTERFACE)\nif(NOT COLLECTION_LINKS STREQUAL \"-\")\n"
  "  target_link_libraries(c INTERFACE \${COLLECTION_LINKS})\nendif()\n")
file(WRITE "${WORK_DIR}/project/matching/CMakeLists.txt"
  "add_library(m INTERFACE)\ntarget_link_libraries(m INTERFACE \${MATCHING_LINKS})\n")

set(failures 0)
set(n 0)
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 matching)
  list(GET parts 1 collection)
  list(GET parts 2 expected)
  list(GET parts 3 wanted)
  string(REPLACE "," ";" matching "${matching}")
  math(EXPR n "${n} + 1")
  execute_process(COMMAND ${CMAKE_COMMAND} -S "${WORK_DIR}/project" -B "${WORK_DIR}/build${n}"
                          "-DMATCHING_LINKS=${matching}" "-DCOLLECTION_LINKS=${collection}"
                  RESULT_VARIABLE result ERROR_VARIABLE messages OUTPUT_QUIET)
  string(REGEX REPLACE "[ \t\r\n]+" " " messages "${messages}")
  if(expected STREQUAL "fail" AND (result EQUAL 0 OR NOT messages MATCHES "${wanted}"))
    message(SEND_ERROR "${entry}: the configuration passed or said something else:\n${messages}")
    math(EXPR failures "${failures} + 1")
  elseif(expected STREQUAL "pass" AND NOT result EQUAL 0)
    message(SEND_ERROR "${entry}: the configuration failed:\n${messages}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} planted link(s) judged wrongly")
endif()
