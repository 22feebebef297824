# The bash and zsh completions of kelvane-cli, made with every build from their templates and
# the program's help (its subcommands, options and arguments), in completion/ of the build
# folder: kelvane-cli (bash) and _kelvane-cli (zsh).
if(NOT TARGET kelvane-cli)
  return()
endif()
set(KELVANE_COMPLETION_DIR ${CMAKE_BINARY_DIR}/completion)
file(MAKE_DIRECTORY ${KELVANE_COMPLETION_DIR})
set(KELVANE_COMPLETIONS "")
foreach(shell bash zsh)
  if(shell STREQUAL bash)
    set(template ${CMAKE_CURRENT_LIST_DIR}/kelvane-cli.bash)
    set(script ${KELVANE_COMPLETION_DIR}/kelvane-cli)
  else()
    set(template ${CMAKE_CURRENT_LIST_DIR}/_kelvane-cli.zsh)
    set(script ${KELVANE_COMPLETION_DIR}/_kelvane-cli)
  endif()
  add_custom_command(OUTPUT ${script}
                     COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 LC_ALL=C.UTF-8 LANGUAGE=
                             bash ${CMAKE_CURRENT_LIST_DIR}/make-completion.sh $<TARGET_FILE:kelvane-cli>
                             ${template} ${script}
                     DEPENDS kelvane-cli ${template} ${CMAKE_CURRENT_LIST_DIR}/make-completion.sh
                             ${CMAKE_CURRENT_LIST_DIR}/cli-tables.awk ${CMAKE_CURRENT_LIST_DIR}/../help-records.awk
                     COMMENT "${shell} completion of kelvane-cli" VERBATIM)
  list(APPEND KELVANE_COMPLETIONS ${script})
endforeach()
add_custom_target(kelvane-cli-completion ALL DEPENDS ${KELVANE_COMPLETIONS})
