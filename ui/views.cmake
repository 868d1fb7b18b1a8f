# The list-row and record-view texts, without Qt: the windows and the
# command-line tool compose them with the same code.
add_library(karuno_views STATIC
  ${CMAKE_CURRENT_LIST_DIR}/row_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_text.cpp
)
target_link_libraries(karuno_views PUBLIC karuno_engine)
