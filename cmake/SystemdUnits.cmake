# Kestrun without a desktop session: a systemd user service that runs "kestrun /DownloadAndExit",
# a timer that starts it once a day, and kestrun-timer, which sets the timer's time to the one set
# in Kestrun's window. The build tree gets copies of the units pointing at its own programs, so
# that systemd-analyze can check them.
configure_file(${PROJECT_SOURCE_DIR}/accelerator/systemd/kestrun-timer
               ${CMAKE_BINARY_DIR}/bin/kestrun-timer @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)

set(PELLOR_KESTRUN_PATH ${CMAKE_BINARY_DIR}/bin/kestrun)
set(PELLOR_BRIDGE_PATH ${CMAKE_BINARY_DIR}/bin/marketbridge)
set(PELLOR_DOC_PATH ${PROJECT_SOURCE_DIR})
configure_file(${PROJECT_SOURCE_DIR}/accelerator/systemd/kestrun.service.in
               ${CMAKE_BINARY_DIR}/systemd/kestrun.service @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/accelerator/systemd/kestrun.timer
               ${CMAKE_BINARY_DIR}/systemd/kestrun.timer COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/tools/bridge/marketbridge.service.in
               ${CMAKE_BINARY_DIR}/systemd/marketbridge.service @ONLY)

install(PROGRAMS ${CMAKE_BINARY_DIR}/bin/kestrun-timer DESTINATION ${PELLOR_INSTALL_PROGRAMDIR})
install(CODE "
  set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kestrun-timer\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(REMOVE \"\${link}\")
  file(CREATE_LINK \"${pellor_bin_to_programs}/kestrun-timer\" \"\${link}\" SYMBOLIC)
  message(STATUS \"Installing: \${link}\")
  set(PELLOR_KESTRUN_PATH \"\${CMAKE_INSTALL_PREFIX}/${PELLOR_INSTALL_PROGRAMDIR}/kestrun\")
  set(PELLOR_DOC_PATH \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\")
  set(units \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/systemd/user\")
  configure_file(\"${PROJECT_SOURCE_DIR}/accelerator/systemd/kestrun.service.in\"
                 \"\${units}/kestrun.service\" @ONLY)
  configure_file(\"${PROJECT_SOURCE_DIR}/accelerator/systemd/kestrun.timer\"
                 \"\${units}/kestrun.timer\" COPYONLY)
  message(STATUS \"Installing: \${units}/kestrun.service, kestrun.timer\")
")

# The ThreadSanitizer tree builds only the threaded tests, not the programs this runs.
if(NOT PELLOR_TSAN)
  add_test(NAME systemd_units
           COMMAND ${PROJECT_SOURCE_DIR}/accelerator/systemd/check-units.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(systemd_units PROPERTIES SKIP_RETURN_CODE 77)
endif()
