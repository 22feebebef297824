# The linker: lld when it is installed (it links the test programs, each with Qt and GoogleTest,
# several times faster than the default ld.bfd). KELVANE_LINKER=default keeps the compiler's own.
find_program(KELVANE_LLD ld.lld)
if(KELVANE_LLD)
  set(default_linker lld)
else()
  set(default_linker default)
endif()
set(KELVANE_LINKER ${default_linker} CACHE STRING "The linker: lld or default (the compiler's)")
if(KELVANE_LINKER STREQUAL "lld")
  add_link_options(-fuse-ld=lld)
elseif(NOT KELVANE_LINKER STREQUAL "default")
  message(FATAL_ERROR "KELVANE_LINKER is lld or default, not ${KELVANE_LINKER}")
endif()
