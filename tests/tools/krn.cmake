# krn, run in-process on generated collections.
karuno_add_test(NAME krn_test
  SOURCES
    krn/krn_fixture.cpp
    krn/browse_test.cpp
    krn/search_test.cpp
    krn/index_memo_test.cpp
    krn/pack_export_test.cpp
  LIBS karuno_krn karuno_generator
)
