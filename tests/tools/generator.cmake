# Tests of the collection generator and karuno-gen.
karuno_add_test(NAME tools_generator_test SOURCES generator_test.cpp LIBS karuno_generator)
add_dependencies(tools_generator_test karuno-gen)

# run.sh's sample laying (a shell script over the generator).
add_test(NAME lay_sample_test
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/lay_sample_test.sh ${PROJECT_SOURCE_DIR}/scripts/lay-sample.sh
          $<TARGET_FILE:karuno-gen>)
