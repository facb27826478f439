# End-to-end tests of the hotsync program: the real programs run as child processes in a
# sandboxed installation, with testconduit.so as the conduit that drives the Sync Manager.
palm_shared_library(testconduit ${CMAKE_CURRENT_SOURCE_DIR}/TestConduit.cpp)
# By soname and without a search path, as a conduit is linked: it works only because hotsync
# has the libraries loaded already.
target_link_libraries(testconduit PRIVATE sync20 hslog20 condmgr pellorclock)
set_target_properties(testconduit PROPERTIES SKIP_BUILD_RPATH ON)

add_executable(palm_hotsync_tests
  ${CMAKE_CURRENT_LIST_DIR}/HotSyncConduitTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HotSyncInstallTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HotSyncManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HotSyncSyncTest.cpp
)
target_link_libraries(palm_hotsync_tests PRIVATE palmpdb hotsyncstore testsupport ${CMAKE_DL_LIBS})
target_compile_definitions(palm_hotsync_tests PRIVATE
  HOTSYNC_PROGRAM="$<TARGET_FILE:hotsync>"
  TEST_CONDUIT="$<TARGET_FILE:testconduit>"
  LIBRARY_WITHOUT_CONDUIT="$<TARGET_FILE:hslog20>"
)
# hotsync install copies every program and library, so all of them must be built first.
add_dependencies(palm_hotsync_tests hotsync handheld testconduit sync20 hslog20 condmgr instaide
                                    hsapi pellorui)
gtest_discover_tests(palm_hotsync_tests)
