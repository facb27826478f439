# Dravolt as the HotSync Manager sees it: its exports and services in-process, and whole
# HotSyncs through the hotsync program with dravolt.so registered.
add_executable(conduit_tests
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DravoltExportsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PcFilesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SyncContextTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DravoltHotSyncTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DravoltDataSafetyTest.cpp
)
target_link_libraries(conduit_tests PRIVATE dravoltcore palmpdb testsupport ${CMAKE_DL_LIBS})
target_compile_definitions(conduit_tests PRIVATE
  HOTSYNC_PROGRAM="$<TARGET_FILE:hotsync>"
  DRAVOLT_CONDUIT="$<TARGET_FILE:dravolt>"
)
# hotsync install copies the programs and libraries of the build, so all must be built first.
add_dependencies(conduit_tests dravolt hotsync handheld sync20 hslog20 condmgr instaide hsapi
                               pellorui)
gtest_discover_tests(conduit_tests)

# Whole HotSyncs against the real marketsim: bars, indicators, faults, the link, cancel, a
# real proxy.
add_executable(conduit_price_tests
  ${CMAKE_CURRENT_LIST_DIR}/DravoltPricesTest.cpp
)
target_link_libraries(conduit_price_tests PRIVATE stockdata palmpdb testsupport)
target_compile_definitions(conduit_price_tests PRIVATE
  HOTSYNC_PROGRAM="$<TARGET_FILE:hotsync>"
  DRAVOLT_CONDUIT="$<TARGET_FILE:dravolt>"
  MARKETSIM_PATH="$<TARGET_FILE:marketsim>"
)
add_dependencies(conduit_price_tests dravolt hotsync handheld sync20 hslog20 condmgr instaide hsapi
                                     pellorui marketsim)
gtest_discover_tests(conduit_price_tests)
