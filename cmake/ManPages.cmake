# Manual pages, written once: help2man turns each program's own --help and --version into a page
# (build/man/PROGRAM.1), so a page says what the program says and never falls behind it. The
# sanitizer trees make none: their programs are not what is installed.
find_program(PELLOR_HELP2MAN help2man)
if(NOT PELLOR_HELP2MAN OR PELLOR_SANITIZE OR PELLOR_TSAN)
  if(NOT PELLOR_HELP2MAN)
    message(STATUS "help2man not found: no manual pages")
  endif()
  return()
endif()

# The one-line description of each page (its NAME section).
set(pellor_man_hotsync "the emulated HotSync Manager: installations, users, conduits, HotSyncs")
set(pellor_man_handheld "change and show a HotSync user's handheld as the Pellor application would")
set(pellor_man_kestrun "the Pellor HotSync Accelerator: each day's downloads for every HotSync user")
set(pellor_man_setup "install or uninstall Pellor's desktop side")
set(pellor_man_marketsim "a local market server speaking the old quote, split and fundamentals services")
set(pellor_man_marketbridge "answer Pellor's market requests from living sources")
set(pellor_man_httpfetch "fetch URLs with Pellor's HTTP client")
set(pellor_man_kestrun-timer "set the daily time of Kestrun's systemd user timer")

set(pellor_man_pages)
foreach(program hotsync handheld kestrun setup marketsim marketbridge httpfetch kestrun-timer)
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
  if(TARGET ${program})
    set(executable $<TARGET_FILE:${program}>)
    set(built ${program})
  else()
    set(executable ${CMAKE_BINARY_DIR}/bin/${program})  # a script, made when configured
    set(built ${executable})
  endif()
  add_custom_command(
    OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E env PELLOR_UI=headless
            ${PELLOR_HELP2MAN} --no-info --no-discard-stderr --section=1
            --name=${pellor_man_${program}} --output=${page} ${executable}
    DEPENDS ${built}
    COMMENT "Writing the manual page of ${program}"
    VERBATIM)
  list(APPEND pellor_man_pages ${page})
endforeach()
add_custom_target(manpages ALL DEPENDS ${pellor_man_pages})
install(FILES ${pellor_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Each page renders without a warning of groff's.
find_program(PELLOR_GROFF groff)
if(PELLOR_GROFF)
  add_test(NAME manpages_render
           COMMAND ${PROJECT_SOURCE_DIR}/tools/man/check-pages.sh ${PELLOR_GROFF} ${pellor_man_pages})
endif()
