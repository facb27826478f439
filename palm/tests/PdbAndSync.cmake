# Tests of the PDB storage, the Sync Manager (sync20.so) and the HotSync log (hslog20.so). The
# libraries are linked as the conduits link them and driven in-process.
add_executable(palm_pdb_tests ${CMAKE_CURRENT_LIST_DIR}/PdbFileTest.cpp)
target_link_libraries(palm_pdb_tests PRIVATE palmpdb testsupport)
gtest_discover_tests(palm_pdb_tests)

add_executable(palm_sync_tests ${CMAKE_CURRENT_LIST_DIR}/SyncManagerTest.cpp
                               ${CMAKE_CURRENT_LIST_DIR}/HotSyncLogTest.cpp)
target_link_libraries(palm_sync_tests PRIVATE sync20 hslog20 palmpdb testsupport)
gtest_discover_tests(palm_sync_tests)
