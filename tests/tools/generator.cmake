# Tests of the collection generator and karuno-gen.
karuno_add_test(NAME tools_generator_test SOURCES generator_test.cpp LIBS karuno_generator)
add_dependencies(tools_generator_test karuno-gen)
