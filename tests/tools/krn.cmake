# krn, run in-process on generated collections, and as the installed
# program where its process matters (standard output, exit status).
karuno_add_test(NAME krn_test
  SOURCES
    krn/krn_fixture.cpp
    krn/browse_test.cpp
    krn/search_test.cpp
    krn/index_memo_test.cpp
    krn/pack_export_test.cpp
    krn/command_line_test.cpp
    krn/machine_rows_test.cpp
    krn/round_trip_test.cpp
    krn/import_test.cpp
    krn/query_all_test.cpp
    krn/record_commands_test.cpp
    krn/stats_test.cpp
  LIBS karuno_krn karuno_generator
)
add_dependencies(krn_test krn)
target_compile_definitions(krn_test PRIVATE
  KRN_BINARY="$<TARGET_FILE:krn>"
  KARUNO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  KARUNO_VERSION="${PROJECT_VERSION}")

# krn memo as a process of its own, under a file-size limit and failing reads.
karuno_add_test(NAME krn_memo_process_test
  SOURCES krn/krn_fixture.cpp krn/memo_process_test.cpp
  LIBS karuno_krn karuno_generator
)
add_dependencies(krn_memo_process_test krn)
target_compile_definitions(krn_memo_process_test PRIVATE KRN_BINARY="$<TARGET_FILE:krn>")

# The bash completion loaded into bash and asked to complete.
add_test(NAME krn_completion_test COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/krn/completion_test.sh $<TARGET_FILE:krn>)

# Every krn example of the README, run as written on the sample collection.
add_test(NAME krn_readme_examples_test
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/krn/readme_examples_test.sh $<TARGET_FILE:krn> $<TARGET_FILE:karuno-gen>
          ${PROJECT_SOURCE_DIR}/README.md)

# In the build tree krn lies beside the program, so that both take the same
# collection (the program's folder, which run.sh fills).
if(TARGET karuno)
  add_test(NAME krn_beside_the_program
    COMMAND sh -c "[ \"$1\" = \"$2\" ] || { echo \"krn is in $1, the program in $2\"; exit 1; }" _
            $<TARGET_FILE_DIR:krn> $<TARGET_FILE_DIR:karuno>)
endif()

# ICU (import) and C/Migemo (romaji) are loaded at their first use: neither
# krn nor the program is linked with them, so that no other command pays
# for loading them.
set(late_loaded $<TARGET_FILE:krn>)
if(TARGET karuno)
  list(APPEND late_loaded $<TARGET_FILE:karuno>)
endif()
add_test(NAME krn_links_no_library_loaded_on_use
  COMMAND sh -c "for program; do readelf -d \"$program\" | grep -E 'NEEDED.*(migemo|icu)' && exit 1; done; exit 0"
          _ ${late_loaded})

# krn as a process under reads that fail in the kernel.
karuno_add_test(NAME krn_fault_process_test
  SOURCES krn/krn_fixture.cpp krn/fault_process_test.cpp
  LIBS karuno_krn karuno_generator
)
add_dependencies(krn_fault_process_test krn)
target_compile_definitions(krn_fault_process_test PRIVATE KRN_BINARY="$<TARGET_FILE:krn>")
