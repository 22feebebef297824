# What `cmake --install` places and what `cpack -G DEB` packs, in five components that are the
# five Debian packages, as Debian splits a program with a library:
#   window  kelvane          the window, its desktop entry, AppStream metadata, icons, man page
#   cli     kelvane-cli      kelvane-cli and kelvane-sim, the port-list module, their man pages
#                            and kelvane-cli's bash and zsh completions; no Qt needed
#   lib     libkelvane1      the shared library (lib/CMakeLists.txt)
#   dev     libkelvane-dev   headers, the .so link, pkg-config and CMake files, the C++ API
#                            reference (lib/CMakeLists.txt, docs/)
#   python  python3-kelvane  the Python package and its reference (python/, docs/)
# Each package has its copyright notice and changelog in share/doc/<package>, as Debian asks; a
# plain install places the same five folders. The programs are stripped in the packages
# (CPACK_STRIP_FILES), as `cmake --install --strip` strips them.
include(${CMAKE_CURRENT_SOURCE_DIR}/dist/deb/PackageDocs.cmake)

string(REGEX MATCH "^[0-9]+" KELVANE_LIB_MAJOR "${KELVANE_LIB_VERSION}")
set(KELVANE_DEB_window kelvane)
set(KELVANE_DEB_cli kelvane-cli)
set(KELVANE_DEB_lib libkelvane${KELVANE_LIB_MAJOR})
set(KELVANE_DEB_dev libkelvane-dev)
set(KELVANE_DEB_python python3-kelvane)

# kelvane_install_man_page(PROGRAM COMPONENT): the program's man page, when the build made it.
function(kelvane_install_man_page program component)
  list(FILTER KELVANE_MAN_PAGES INCLUDE REGEX "/${program}\\.1\\.gz$")
  if(KELVANE_MAN_PAGES)
    install(FILES ${KELVANE_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
  endif()
endfunction()

set(KELVANE_COMPONENTS lib dev)
if(TARGET kelvane_python)
  list(APPEND KELVANE_COMPONENTS python)
endif()

install(TARGETS kelvane-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
kelvane_install_man_page(kelvane-sim cli)

if(KELVANE_GUI)
  list(PREPEND KELVANE_COMPONENTS window cli)
  install(TARGETS kelvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT window)
  kelvane_install_man_page(kelvane window)
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/res/kelvane.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT window)
  foreach(size 16 32 48 64 256)
    install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/res/icons/kelvane-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME kelvane.png COMPONENT window)
  endforeach()
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/dist/appstream/invalid.kelvane.kelvane.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT window)

  install(TARGETS kelvane-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
  install(TARGETS kelvane_ports LIBRARY DESTINATION ${KELVANE_MODULE_DIR} COMPONENT cli)
  kelvane_install_man_page(kelvane-cli cli)
  if(KELVANE_DOCS)
    install(FILES ${KELVANE_COMPLETION_DIR}/kelvane-cli
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT cli)
    install(FILES ${KELVANE_COMPLETION_DIR}/_kelvane-cli
            DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions COMPONENT cli)
  endif()
endif()

# (Not in a wheel's build, whose python component is the wheel's content.)
foreach(component IN LISTS KELVANE_COMPONENTS)
  if(component STREQUAL "python" AND KELVANE_PYTHON_WHEEL)
    continue()
  endif()
  install(FILES ${KELVANE_PACKAGE_DOCS} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${KELVANE_DEB_${component}}
          COMPONENT ${component})
endforeach()

# --- The Debian packages.
set(CPACK_PACKAGE_NAME kelvane)
set(CPACK_PACKAGE_VENDOR "Kelvane project")
# A placeholder of this project: the packages have no personal maintainer.
set(CPACK_PACKAGE_CONTACT "Kelvane maintainers <maintainers@kelvane.invalid>")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${KELVANE_COMPONENTS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE kelvane)
foreach(component IN LISTS KELVANE_COMPONENTS)
  string(TOUPPER ${component} COMPONENT)
  set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_NAME ${KELVANE_DEB_${component}})
endforeach()

set(about_module "Fingerprint sensor modules on serial ports: their commands, enrolment,
verification and identification of fingers, templates and whole backups.")
set(CPACK_DEBIAN_WINDOW_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_WINDOW_DESCRIPTION "host tool for fingerprint sensor modules on serial ports
${about_module}
.
This package holds the window, which sends the module's commands and shows
the packets and their answers, moves templates and shows the fingerprint
image.")
set(CPACK_DEBIAN_CLI_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_CLI_DESCRIPTION "command line for fingerprint sensor modules on serial ports
${about_module}
.
This package holds kelvane-cli, the module's procedures for scripts, backups
and production lines (text or JSON), and kelvane-sim, a simulated module on a
pseudo-terminal. It needs no graphical libraries; listing the system's serial
ports uses Qt Serial Port where it is installed.")
set(CPACK_DEBIAN_LIB_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIB_DESCRIPTION "library for fingerprint sensor modules on serial ports
${about_module}
.
This package holds the shared library libkelvane, which drives the modules
from programs of one's own.")
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION "library for fingerprint sensor modules on serial ports (development)
${about_module}
.
This package holds the C++17 headers of libkelvane, its pkg-config file, its
CMake package (find_package(Kelvane)) and its API reference.")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "Python module for fingerprint sensor modules on serial ports
${about_module}
.
This package holds the Python 3 module kelvane on libkelvane, with its type
stubs and its reference.")

# Dependencies: the packages' own to one another here, the system's from dpkg-shlibdeps over the
# built files when cpack runs (dist/deb/PackageDepends.cmake). CPack's own shlibdeps would put
# the port-list module's Qt into kelvane-cli's Depends, and its generated shlibs file would
# bring maintainer scripts that call ldconfig, where Debian uses the ldconfig trigger.
set(deb_version ${PROJECT_VERSION})
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "qt6-qpa-plugins") # the window's platform plugin: no library links it
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${KELVANE_DEB_lib} (= ${deb_version})")
if(KELVANE_PYTHON_VERSION)
  # The extension module is built for this interpreter's version alone.
  math(EXPR next_minor "${KELVANE_PYTHON_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "python3 (>= ${KELVANE_PYTHON_VERSION}~), python3 (<< ${KELVANE_PYTHON_VERSION_MAJOR}.${next_minor})")
endif()
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/dist/deb/shlibs.in ${CMAKE_BINARY_DIR}/deb/shlibs @ONLY)
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/deb/shlibs ${CMAKE_CURRENT_SOURCE_DIR}/dist/deb/triggers)
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The files dpkg-shlibdeps reads, per package: FILES for Depends, RECOMMENDS_FILES for
# Recommends (kelvane-cli's port-list module, loaded only to list ports).
set(deb_files "")
foreach(entry "window:kelvane" "cli:kelvane-cli" "cli:kelvane-sim" "lib:libkelvane" "python:kelvane_python")
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 component)
  list(GET entry 1 target)
  if(TARGET ${target})
    string(APPEND deb_files "list(APPEND KELVANE_DEB_FILES_${component} \"$<TARGET_FILE:${target}>\")\n")
  endif()
endforeach()
if(TARGET kelvane_ports)
  string(APPEND deb_files "list(APPEND KELVANE_DEB_RECOMMENDS_FILES_cli \"$<TARGET_FILE:kelvane_ports>\")\n")
endif()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/deb/PackageFiles.cmake CONTENT
     "# Made by CMake: the built files of each Debian package that dpkg-shlibdeps reads.
set(KELVANE_DEB_COMPONENTS ${KELVANE_COMPONENTS})
set(KELVANE_DEB_LIB_DIR \"$<TARGET_FILE_DIR:libkelvane>\")
set(KELVANE_DEB_SHLIBS \"${CMAKE_BINARY_DIR}/deb/shlibs\")
${deb_files}")
set(CPACK_KELVANE_PACKAGE_FILES ${CMAKE_BINARY_DIR}/deb/PackageFiles.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/dist/deb/PackageDepends.cmake)
include(CPack)
