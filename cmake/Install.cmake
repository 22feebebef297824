# What `cmake --install` places and what `cpack -G DEB` packs: the programs and kelvane-cli's
# port-list module, the desktop entry with its AppStream metadata, the icon at the usual sizes,
# the man pages, the bash and zsh completions of kelvane-cli, and the package's copyright notice
# and changelog. The package's
# programs are stripped (CPACK_STRIP_FILES), as `cmake --install --strip` strips them.
include(GNUInstallDirs)
include(${CMAKE_CURRENT_SOURCE_DIR}/dist/deb/PackageDocs.cmake)

install(TARGETS kelvane-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(KELVANE_MAN_PAGES)
  install(FILES ${KELVANE_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${KELVANE_PACKAGE_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(KELVANE_GUI)
  install(TARGETS kelvane kelvane-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(TARGETS kelvane_ports LIBRARY DESTINATION ${KELVANE_MODULE_DIR})
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/res/kelvane.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(size 16 32 48 64 256)
    install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/res/icons/kelvane-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME kelvane.png)
  endforeach()
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/dist/appstream/invalid.kelvane.kelvane.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  if(KELVANE_DOCS)
    install(FILES ${KELVANE_COMPLETION_DIR}/kelvane-cli
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
    install(FILES ${KELVANE_COMPLETION_DIR}/_kelvane-cli
            DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
  endif()
endif()

set(CPACK_PACKAGE_NAME kelvane)
set(CPACK_PACKAGE_VENDOR "Kelvane project")
# A placeholder of this project: the package has no personal maintainer.
set(CPACK_PACKAGE_CONTACT "Kelvane maintainers <maintainers@kelvane.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "host tool for fingerprint sensor modules on serial ports")
set(CPACK_PACKAGE_DESCRIPTION "A window and a command line (kelvane-cli) that send the module's commands,
enrol, verify and identify fingers, back up and restore templates and save the
fingerprint image; kelvane-sim simulates a module on a pseudo-terminal.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(KELVANE_GUI)
  # The window needs a platform plugin, which no library links to (libqt6gui6 only recommends it).
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
endif()
# libkelvane and its Python module ship in the same package: the library's shlibs file and
# ldconfig trigger, and Python for the module.
string(APPEND CPACK_PACKAGE_DESCRIPTION "
libkelvane (headers, pkg-config and CMake files) and the Python module kelvane
drive the same modules from programs of one's own.")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/lib/deb/triggers)
if(TARGET kelvane_python)
  string(JOIN ", " CPACK_DEBIAN_PACKAGE_DEPENDS ${CPACK_DEBIAN_PACKAGE_DEPENDS} python3)
endif()
include(CPack)
