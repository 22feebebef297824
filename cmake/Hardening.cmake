# Hardening as Debian builds its packages (dpkg-buildflags with hardening=+all): position
# independent executables, the stack protector, the fortified C library functions (they need
# optimization), format-string checks, and relocations read-only after an immediate binding.
# Not in the sanitizer builds, whose run-time replaces the fortified functions.
if(NOT KELVANE_SANITIZE)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security
                      $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE>
                      $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
