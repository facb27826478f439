# The exchange steps with the handheld: the stock list, the price records and the fundamentals,
# each run in-process against the Sync Manager on a sandboxed handheld.
add_executable(conduit_exchange_tests
  ${CMAKE_CURRENT_LIST_DIR}/FundamentalsUploadTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PriceUploadTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StockListRetrievalTest.cpp
)
# palmpdb: the fixture puts databases on the handheld and reads them back as .pdb files.
target_link_libraries(conduit_exchange_tests PRIVATE dravoltcore palmpdb testsupport)
gtest_discover_tests(conduit_exchange_tests)

# The download step in-process against the real marketsim on loopback.
add_executable(conduit_download_tests
  ${CMAKE_CURRENT_LIST_DIR}/DownloadsTest.cpp
)
target_link_libraries(conduit_download_tests PRIVATE dravoltcore palmpdb testsupport)
target_compile_definitions(conduit_download_tests PRIVATE
  MARKETSIM_PATH="$<TARGET_FILE:marketsim>")
add_dependencies(conduit_download_tests marketsim)
gtest_discover_tests(conduit_download_tests)
