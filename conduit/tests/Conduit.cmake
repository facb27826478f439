# Dravolt as the HotSync Manager sees it: its exports and services in-process.
add_executable(conduit_tests
  ${CMAKE_CURRENT_LIST_DIR}/DravoltExportsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SyncContextTest.cpp
)
target_link_libraries(conduit_tests PRIVATE dravoltcore palmpdb testsupport ${CMAKE_DL_LIBS})
target_compile_definitions(conduit_tests PRIVATE DRAVOLT_CONDUIT="$<TARGET_FILE:dravolt>")
add_dependencies(conduit_tests dravolt)
gtest_discover_tests(conduit_tests)
