# The folders and which of them each one uses: the one list that both the
# libraries' links and the includes of every file keep to. A folder may
# include its own headers and those of the folders it uses, and of the
# folders these use in turn (the links are PUBLIC, so a use is a use of
# everything below it too). Read by the top CMakeLists.txt, which checks
# the links against it when it configures, and by cmake/check_layers.cmake,
# which checks the includes on every build.
#
# A new folder gets a line here and is checked from then on; a new use
# between folders is a changed line here and the link that goes with it.

set(karuno_folders text collection matching search indexing browse stats views platform resources ui tools tests bench)

set(karuno_uses_text "")
set(karuno_uses_collection text)
set(karuno_uses_matching text)
set(karuno_uses_search collection matching)
set(karuno_uses_indexing collection matching)
set(karuno_uses_browse search)
set(karuno_uses_stats collection matching)
set(karuno_uses_views browse stats)
set(karuno_uses_platform text)
set(karuno_uses_resources platform indexing search)
set(karuno_uses_ui views indexing resources)
set(karuno_uses_tools views indexing search)
# The tests and benchmarks may use everything; each suite links only what
# it needs, so their links are held to the list, not the list to them.
set(karuno_uses_tests ${karuno_folders})
list(REMOVE_ITEM karuno_uses_tests tests bench)
set(karuno_uses_bench tools indexing)
set(karuno_leaf_folders tests bench)
# The folders whose files may not include each other in a circle, a file
# and its header taken as one (cmake/check_layers.cmake).
set(karuno_acyclic_folders text collection matching search indexing browse views resources ui)

# Sets `out` to the folders that `folder` may use: its uses and theirs, in
# no particular order, without the folder itself. Fails on a cycle.
function(karuno_folder_reach folder out)
  set(reached "")
  set(pending ${karuno_uses_${folder}})
  while(pending)
    list(POP_FRONT pending next)
    if(next STREQUAL folder)
      message(FATAL_ERROR "cmake/layers.cmake: ${folder}/ uses itself through ${reached}")
    endif()
    if(NOT next IN_LIST reached)
      list(APPEND reached ${next})
      list(APPEND pending ${karuno_uses_${next}})
    endif()
  endwhile()
  set(${out} ${reached} PARENT_SCOPE)
endfunction()
