# The notes exchange and the watch lists, each step in-process against the Sync Manager.
add_executable(conduit_notes_tests
  ${CMAKE_CURRENT_LIST_DIR}/NotesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WatchListsTest.cpp
)
# The fixture reads and writes .pdb files; the store makes the HotSync installation whose
# creator values hold the proxy settings.
target_link_libraries(conduit_notes_tests PRIVATE dravoltcore palmpdb hotsyncstore testsupport)
gtest_discover_tests(conduit_notes_tests)
