# Tests of the handheld program, run as a child process against an installation in a sandbox.
add_executable(palm_handheld_tests ${CMAKE_CURRENT_LIST_DIR}/HandheldTest.cpp)
target_link_libraries(palm_handheld_tests PRIVATE palmpdb hotsyncstore platform testsupport)
target_compile_definitions(palm_handheld_tests PRIVATE HANDHELD_PROGRAM="$<TARGET_FILE:handheld>")
add_dependencies(palm_handheld_tests handheld)
gtest_discover_tests(palm_handheld_tests)

# show with bars, and chart, which reads its pictures back with cairo.
find_package(nlohmann_json REQUIRED)
add_executable(palm_handheld_chart_tests ${CMAKE_CURRENT_LIST_DIR}/HandheldShowBarsTest.cpp
                                         ${CMAKE_CURRENT_LIST_DIR}/HandheldChartTest.cpp)
target_link_libraries(palm_handheld_chart_tests PRIVATE palmpdb hotsyncstore platform testsupport
                      handheldchartgeometry PkgConfig::Cairo nlohmann_json::nlohmann_json)
target_compile_definitions(palm_handheld_chart_tests PRIVATE HANDHELD_PROGRAM="$<TARGET_FILE:handheld>")
add_dependencies(palm_handheld_chart_tests handheld)
gtest_discover_tests(palm_handheld_chart_tests)
