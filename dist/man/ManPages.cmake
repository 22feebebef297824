# The man pages of kelvane, kelvane-cli and kelvane-sim, made with every build from each
# program's help (help2man) and the sections the help cannot carry (dist/man/NAME.h2m; for
# kelvane-cli also every subcommand's help, read from the program), gzip-compressed in man/ of
# the build folder. KELVANE_MAN_PAGES lists them for the install rules.
find_program(HELP2MAN_EXECUTABLE help2man)
find_program(GZIP_EXECUTABLE gzip)
find_program(PRECONV_EXECUTABLE preconv)
set(KELVANE_MAN_PAGES "")
if(NOT HELP2MAN_EXECUTABLE OR NOT GZIP_EXECUTABLE)
  message(STATUS "help2man or gzip not found: no man pages")
  return()
endif()

set(KELVANE_MAN_DIR ${CMAKE_CURRENT_LIST_DIR})

# kelvane_man_page(TARGET SUMMARY [GENERATED_INCLUDE]): the page TARGET.1.gz of program TARGET.
function(kelvane_man_page target summary)
  set(page ${CMAKE_BINARY_DIR}/man/${target}.1.gz)
  set(include ${KELVANE_MAN_DIR}/${target}.h2m)
  set(generated "")
  if(ARGC GREATER 2)
    set(generated -DGENERATED_INCLUDE=${ARGV2})
  endif()
  add_custom_command(OUTPUT ${page}
                     COMMAND ${CMAKE_COMMAND} -DHELP2MAN=${HELP2MAN_EXECUTABLE} -DGZIP=${GZIP_EXECUTABLE}
                             -DPRECONV=${PRECONV_EXECUTABLE} -DPROGRAM=$<TARGET_FILE:${target}>
                             -DSUMMARY=${summary} -DINCLUDE=${include} ${generated} -DOUTPUT=${page}
                             -P ${KELVANE_MAN_DIR}/MakeManPage.cmake
                     DEPENDS ${target} ${include} ${ARGV2} ${KELVANE_MAN_DIR}/MakeManPage.cmake
                     COMMENT "Man page of ${target}" VERBATIM)
  add_custom_target(${target}-man ALL DEPENDS ${page})
  set(KELVANE_MAN_PAGES ${KELVANE_MAN_PAGES} ${page} PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man)
kelvane_man_page(kelvane-sim "simulated fingerprint module on a pseudo-terminal")
if(TARGET kelvane)
  kelvane_man_page(kelvane "host tool for a fingerprint sensor module on a serial port")
endif()
if(TARGET kelvane-cli)
  set(commands ${CMAKE_BINARY_DIR}/man/kelvane-cli-commands.h2m)
  add_custom_command(OUTPUT ${commands}
                     COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 LC_ALL=C.UTF-8 LANGUAGE=
                             bash ${KELVANE_MAN_DIR}/cli-include.sh $<TARGET_FILE:kelvane-cli> ${commands}
                     DEPENDS kelvane-cli ${KELVANE_MAN_DIR}/cli-include.sh
                             ${KELVANE_MAN_DIR}/records-to-roff.awk ${KELVANE_MAN_DIR}/../help-records.awk
                     COMMENT "Subcommands of kelvane-cli for its man page" VERBATIM)
  kelvane_man_page(kelvane-cli "drive fingerprint modules on serial ports" ${commands})
endif()
