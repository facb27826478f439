# Kestrun in a desktop's menu: its desktop entry in P/share/applications/, naming the installed
# program, and the icon in P/share/icons/hicolor/ when the tree has one. The build tree gets a
# copy pointing at its own kestrun, which desktop-file-validate checks. (setup writes the
# entries of its own installations into the user's home.)
set(PELLOR_KESTRUN_PATH ${CMAKE_BINARY_DIR}/bin/kestrun)
configure_file(${PROJECT_SOURCE_DIR}/accelerator/desktop/pellor-kestrun.desktop.in
               ${CMAKE_BINARY_DIR}/desktop/pellor-kestrun.desktop @ONLY)

install(CODE "
  set(PELLOR_KESTRUN_PATH \"\${CMAKE_INSTALL_PREFIX}/${PELLOR_INSTALL_PROGRAMDIR}/kestrun\")
  set(entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/pellor-kestrun.desktop\")
  configure_file(\"${PROJECT_SOURCE_DIR}/accelerator/desktop/pellor-kestrun.desktop.in\"
                 \"\${entry}\" @ONLY)
  message(STATUS \"Installing: \${entry}\")
")

if(NOT PELLOR_TSAN)
  add_test(NAME desktop_entries
           COMMAND ${PROJECT_SOURCE_DIR}/accelerator/desktop/check-entries.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(desktop_entries PROPERTIES SKIP_RETURN_CODE 77)
endif()
