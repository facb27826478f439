# Tests of the store, the Conduit Manager, the Install Aide and the HotSync API.
add_executable(palm_store_tests
  ${CMAKE_CURRENT_LIST_DIR}/StoreTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConduitManagerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InstallAideTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HotSyncApiTest.cpp
)
target_link_libraries(palm_store_tests PRIVATE hotsyncstore condmgr instaide hsapi testsupport)
# The libraries are also loaded by path, as setup and Kestrun load them.
target_compile_definitions(palm_store_tests PRIVATE
  CONDMGR_LIBRARY="$<TARGET_FILE:condmgr>"
  INSTAIDE_LIBRARY="$<TARGET_FILE:instaide>"
  HSAPI_LIBRARY="$<TARGET_FILE:hsapi>"
)
gtest_discover_tests(palm_store_tests)
