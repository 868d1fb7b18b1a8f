# The data-file writer's own suite.
karuno_add_test(NAME datafile_writer_test SOURCES datafile_writer_test.cpp LIBS karuno_datafile_writer)
