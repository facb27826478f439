# Tests of the handheld program, run as a child process against an installation in a sandbox;
# the JSON that show writes is read back with nlohmann-json.
find_package(nlohmann_json REQUIRED)
add_executable(palm_handheld_tests
  ${CMAKE_CURRENT_LIST_DIR}/HandheldEditTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HandheldShowBarsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HandheldShowTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HandheldTest.cpp
)
target_link_libraries(palm_handheld_tests PRIVATE palmpdb hotsyncstore platform testsupport
                      nlohmann_json::nlohmann_json)
target_compile_definitions(palm_handheld_tests PRIVATE HANDHELD_PROGRAM="$<TARGET_FILE:handheld>")
add_dependencies(palm_handheld_tests handheld)
gtest_discover_tests(palm_handheld_tests)

# chart, which reads its pictures back with cairo.
add_executable(palm_handheld_chart_tests ${CMAKE_CURRENT_LIST_DIR}/HandheldChartTest.cpp)
target_link_libraries(palm_handheld_chart_tests PRIVATE palmpdb hotsyncstore platform testsupport
                      handheldchartgeometry PkgConfig::Cairo)
target_compile_definitions(palm_handheld_chart_tests PRIVATE HANDHELD_PROGRAM="$<TARGET_FILE:handheld>")
add_dependencies(palm_handheld_chart_tests handheld)
gtest_discover_tests(palm_handheld_chart_tests)
