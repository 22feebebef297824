# The package's documents that Debian asks for in share/doc/kelvane: the copyright notice and
# the changelog, the latter gzip-compressed with every build (deb/changelog.gz in the build
# folder). KELVANE_PACKAGE_DOCS lists both for the install rules.
find_program(GZIP_EXECUTABLE gzip)
set(KELVANE_PACKAGE_DOCS ${CMAKE_CURRENT_LIST_DIR}/copyright)
if(GZIP_EXECUTABLE)
  set(changelog ${CMAKE_BINARY_DIR}/deb/changelog.gz)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/deb)
  # -n: no name or time stamp inside, so that the same changelog compresses to the same bytes.
  add_custom_command(OUTPUT ${changelog}
                     COMMAND sh -c "\"$0\" -n -9 -c \"$1\" >\"$2\"" ${GZIP_EXECUTABLE}
                             ${CMAKE_CURRENT_LIST_DIR}/changelog ${changelog}
                     DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog VERBATIM)
  add_custom_target(kelvane-changelog ALL DEPENDS ${changelog})
  list(APPEND KELVANE_PACKAGE_DOCS ${changelog})
endif()
