# What `cmake --install` places and what `cpack -G DEB` packs: the programs, the desktop entry,
# the icon at the usual sizes and the man page of kelvane-cli.
include(GNUInstallDirs)

install(TARGETS kelvane-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(KELVANE_GUI)
  install(TARGETS kelvane kelvane-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/res/kelvane.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(size 16 32 48 64 256)
    install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/res/icons/kelvane-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME kelvane.png)
  endforeach()
  if(HELP2MAN_EXECUTABLE)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/kelvane-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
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
