# Tests of the handheld program, run as a child process against an installation in a sandbox.
add_executable(palm_handheld_tests ${CMAKE_CURRENT_LIST_DIR}/HandheldTest.cpp)
target_link_libraries(palm_handheld_tests PRIVATE palmpdb hotsyncstore platform testsupport)
target_compile_definitions(palm_handheld_tests PRIVATE HANDHELD_PROGRAM="$<TARGET_FILE:handheld>")
add_dependencies(palm_handheld_tests handheld)
gtest_discover_tests(palm_handheld_tests)
