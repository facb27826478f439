# What `cmake --install BUILD --prefix P` lays out, for a packager and for `./run package`:
#   P/lib/pellor/    every program and library in one folder, as they run: each finds the
#                    libraries it is linked against beside it ($ORIGIN), hotsync install copies
#                    an installation from its own folder, setup and kestrun load condmgr.so from
#                    theirs
#   P/bin/           links to the programs a person starts
#   P/share/pellor/  the read-me that setup installs
#   P/share/doc/     the READMEs
#   P/lib/systemd/user/marketbridge.service   the bridge as a user service
#   P/share/icons/hicolor/   the icon at 16, 32, 48 and 128 pixels and scalable
include(GNUInstallDirs)

set(PELLOR_INSTALL_PROGRAMDIR ${CMAKE_INSTALL_LIBDIR}/pellor)
set(PELLOR_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/pellor)

set(pellor_commands hotsync handheld kestrun marketsim marketbridge httpfetch)

# The build tree's copies find their libraries through build paths; the installed ones look
# beside themselves.
set_target_properties(kestrun marketsim marketbridge httpfetch PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS ${pellor_commands} setup RUNTIME DESTINATION ${PELLOR_INSTALL_PROGRAMDIR})
install(TARGETS pellorui pellorclock sync20 hslog20 condmgr instaide hsapi dravolt
        LIBRARY DESTINATION ${PELLOR_INSTALL_PROGRAMDIR})
# The real windows, loaded by libpellorui.so from beside itself when a display is used.
if(TARGET pelloruiwx)
  install(TARGETS pelloruiwx LIBRARY DESTINATION ${PELLOR_INSTALL_PROGRAMDIR})
endif()

# Relative links, so that the tree can be moved or packaged under any prefix.
file(RELATIVE_PATH pellor_bin_to_programs "/${CMAKE_INSTALL_BINDIR}"
     "/${PELLOR_INSTALL_PROGRAMDIR}")
foreach(command IN LISTS pellor_commands)
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${command}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(REMOVE \"\${link}\")
    file(CREATE_LINK \"${pellor_bin_to_programs}/${command}\" \"\${link}\" SYMBOLIC)
    message(STATUS \"Installing: \${link}\")
  ")
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/setup/readme.txt DESTINATION ${PELLOR_INSTALL_DATADIR})
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/accelerator/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
        RENAME kestrun.md)
install(FILES ${PROJECT_SOURCE_DIR}/tools/market/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
        RENAME marketsim.md)
install(FILES ${PROJECT_SOURCE_DIR}/tools/bridge/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
        RENAME marketbridge.md)
install(FILES ${PROJECT_SOURCE_DIR}/setup/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
        RENAME setup.md)
install(FILES ${PROJECT_SOURCE_DIR}/platform/ui/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
        RENAME ui-scripts.md)

# marketbridge as a systemd user service (systemctl --user enable --now marketbridge), its
# paths those of the prefix installed to, which `cmake --install --prefix` may choose late.
install(CODE "
  set(PELLOR_BRIDGE_PATH \"\${CMAKE_INSTALL_PREFIX}/${PELLOR_INSTALL_PROGRAMDIR}/marketbridge\")
  set(PELLOR_DOC_PATH \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\")
  set(unit \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/systemd/user/marketbridge.service\")
  configure_file(\"${PROJECT_SOURCE_DIR}/tools/bridge/marketbridge.service.in\" \"\${unit}\" @ONLY)
  message(STATUS \"Installing: \${unit}\")
")

# The icon, where desktop entries look for it (the freedesktop icon theme) and where the windows
# find it from their library's folder (P/lib/pellor/../../share/icons).
foreach(size 16 32 48 128)
  install(FILES ${PROJECT_SOURCE_DIR}/icons/pellor-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME pellor.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/icons/pellor.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
