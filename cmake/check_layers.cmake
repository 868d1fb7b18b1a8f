# Fails when a folder includes a header of a folder it may not use. Each
# layer may use those below it: text <- collection <- matching <- search <-
# indexing <- views; the windowing layer sees text/ only, the resources
# the windowing layer and the engine (the dialog templates take their
# labels and words from the engine's tables), and the tools everything
# without Qt. ui/, tests/ and bench/ may use every folder.
# Run as: cmake -DSOURCE_DIR=<source tree> -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)
set(may_use_text text)
set(may_use_collection collection ${may_use_text})
set(may_use_matching matching ${may_use_collection})
set(may_use_search search ${may_use_matching})
set(may_use_indexing indexing ${may_use_search})
set(may_use_views views ${may_use_indexing})
set(may_use_platform platform text)
set(may_use_resources resources ${may_use_platform} ${may_use_indexing})
set(may_use_tools tools ${may_use_views})

set(faults 0)
foreach(folder text collection matching search indexing views platform resources tools)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^#include \"[a-z_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" used "${line}")
      if(NOT used IN_LIST may_use_${folder})
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
        message(SEND_ERROR "${shown}: ${folder}/ may not use ${used}/ (${line})")
        math(EXPR faults "${faults} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) against the layers")
endif()
