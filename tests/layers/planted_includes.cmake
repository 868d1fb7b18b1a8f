# Plants one include in an otherwise empty tree and runs the layer check on
# it: an include its folder may not use must fail the check and be named in
# its message, an allowed one must pass. A case of several files (joined
# by +, each with its line) plants them all: a circle of includes fails.
# Run as: cmake -DCHECK=<check_layers.cmake> -DWORK_DIR=<scratch folder> -P planted_includes.cmake
cmake_minimum_required(VERSION 3.25)

# file | line planted in it | fail or pass
set(cases
  "matching/fold_text.cpp|#include \"collection/data_file.h\"|fail"
  "views/status_line.cpp|#include \"indexing/index_builder.h\"|fail"
  "text/cp932.h|#include \"collection/categories.h\"|fail"
  "collection/data_file.cpp|#include \"matching/fold_text.h\"|fail"
  "browse/engine.h|#include \"indexing/index_builder.h\"|fail"
  "browse/engine.cpp|#include \"views/row_text.h\"|fail"
  "search/whole_text_search.cpp|#include \"browse/engine.h\"|fail"
  "views/row_text.cpp|#include \"browse/view_state.h\"|pass"
  "indexing/index_builder.cpp|#include \"views/row_text.h\"|fail"
  "platform/window.cpp|#include \"collection/categories.h\"|fail"
  "resources/karmenu.cpp|#include \"ui/application.h\"|fail"
  "ui/main_window.cpp|#include \"tests/support/sjis.h\"|fail"
  "tools/krn/context.cpp|#include \"platform/window.h\"|fail"
  "tools/generator/collection_generator.cpp|#include \"resources/resource_ids.h\"|fail"
  "tests/ui/layout_test.cpp|#include \"bench/measure.h\"|fail"
  "bench/search/search_benchmark.cpp|#include \"ui/main_window.h\"|fail"
  "matching/folded_search.h|  #  include \"collection/data_file.h\"|fail"
  "matching/folded_search.hpp|#include <collection/data_file.h>|fail"
  "matching/fold_text.cpp|#include \"text/sjis_bytes.h\"|pass"
  "matching/fold_text.cpp|#include <gtest/gtest.h>|pass"
  "views/row_text.cpp|#include \"matching/fold_text.h\"|pass"
  "ui/main_window.cpp|#include \"platform/window.h\"|pass"
  "tests/ui/layout_test.cpp|#include \"ui/main_window.h\"|pass"
  "ui/main_window.cpp|#include \"platform/internal/state.h\"|fail"
  "ui/main_window.h|#include <platform/internal/widgets.h>|fail"
  "tests/platform/window_test.cpp|#include \"platform/internal/state.h\"|fail"
  "platform/window.cpp|#include \"platform/internal/state.h\"|pass"
  "platform/window.h|#include <QWidget>|fail"
  "platform/inspect.h|#include <QWidget>|pass"
  "platform/internal/widgets.h|#include <QWidget>|pass"
  "ui/application.h+ui/list_find.cpp|#include \"ui/list_find.h\"+#include \"ui/application.h\"|fail"
  "ui/a.h+ui/b.h+ui/c.cpp|#include \"ui/b.h\"+#include \"ui/c.h\"+#include \"ui/a.h\"|fail"
  "ui/application.h+ui/list_find.cpp|#include \"ui/find_state.h\"+#include \"ui/application.h\"|pass"
  "tools/krn/a.h+tools/krn/b.h|#include \"tools/krn/b.h\"+#include \"tools/krn/a.h\"|pass"
)

set(failures 0)
set(n 0)
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 file)
  list(GET parts 1 line)
  list(GET parts 2 expected)
  math(EXPR n "${n} + 1")
  set(tree "${WORK_DIR}/${n}")
  file(REMOVE_RECURSE "${tree}")
  string(REPLACE "+" ";" planted_files "${file}")
  string(REPLACE "+" ";" planted_lines "${line}")
  foreach(planted IN ZIP_LISTS planted_files planted_lines)
    file(WRITE "${tree}/${planted_0}" "// planted\n${planted_1}\n")
  endforeach()
  list(GET planted_files 0 file)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${CHECK}
                  RESULT_VARIABLE result ERROR_VARIABLE messages OUTPUT_QUIET)
  if(expected STREQUAL "fail" AND (result EQUAL 0 OR NOT messages MATCHES "${file}"))
    message(SEND_ERROR "${file}: '${line}' passed the check:\n${messages}")
    math(EXPR failures "${failures} + 1")
  elseif(expected STREQUAL "pass" AND NOT result EQUAL 0)
    message(SEND_ERROR "${file}: '${line}' failed the check:\n${messages}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} planted include(s) judged wrongly")
endif()
