# The install folders (GNUInstallDirs), with the libraries in the system's multiarch folder
# under every prefix where the system has one (lib/x86_64-linux-gnu on Debian): the Debian
# packages need it, and /usr/local/lib/<triplet> is on the loader's, pkg-config's and CMake's
# search paths as /usr/lib/<triplet> is. GNUInstallDirs itself chooses it for /usr alone.
include(GNUInstallDirs)
if(CMAKE_LIBRARY_ARCHITECTURE AND CMAKE_INSTALL_LIBDIR STREQUAL "lib")
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH "Object code libraries (LIBDIR)" FORCE)
  include(GNUInstallDirs) # again, for CMAKE_INSTALL_FULL_LIBDIR
endif()
