# Unity builds for the libraries and programs of many files that include the same heavy headers
# (the command line: CLI11 and nlohmann-json in most of its files; the operations layer; the
# window): their sources are compiled a few to a translation unit, so that each batch parses
# those headers once. Per build, in processor seconds: the command line 66 against about 115 to
# 160 (gcc), the operations layer 28 against 62, the window's library 47 against about 115.
# KELVANE_UNITY=OFF compiles every file on its own, e.g. to check that each includes what it
# uses.
option(KELVANE_UNITY "Compile the large targets' sources a few to a translation unit" ON)

# kelvane_unity(TARGET...): TARGETs are built as unity builds (unless KELVANE_UNITY is OFF).
function(kelvane_unity)
  if(KELVANE_UNITY)
    set_target_properties(${ARGN} PROPERTIES UNITY_BUILD ON)
  endif()
endfunction()
