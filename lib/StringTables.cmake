# Makes one language's string table a C++ table, so that the library and the command line word
# their messages without Qt:
#   cmake -DTS=res/kelvane_zh_CN.ts -DNAME=kTable_zh_CN -DOUT=StringTable_zh_CN.inc
#         [-DSOURCE_WHEN_EMPTY=ON] -P StringTables.cmake
# Each <message id="IDS_n"> becomes {n, "text"} in the array NAME: its translation, with the
# XML entities the table uses turned into C escapes. An empty translation is left out, as
# lrelease leaves it out (the lookup then falls back to English); SOURCE_WHEN_EMPTY (the
# English table, which holds every text) takes the source instead.
file(READ "${TS}" ts)
# List separators and brackets inside texts would split or merge CMake list elements.
string(REPLACE ";" "@SEMICOLON@" ts "${ts}")
string(REPLACE "[" "@OPEN@" ts "${ts}")
string(REPLACE "]" "@CLOSE@" ts "${ts}")
string(REGEX MATCHALL "<message id=\"IDS_[0-9]+\">[^<]*<source>[^<]*</source>[^<]*<translation[^>]*>[^<]*</translation>"
       messages "${ts}")
set(table "// Made from ${TS} by StringTables.cmake: do not edit.\nconstexpr IdText ${NAME}[] = {\n")
set(count 0)
foreach(message IN LISTS messages)
  string(REGEX MATCH "id=\"IDS_([0-9]+)\"" _ "${message}")
  set(id "${CMAKE_MATCH_1}")
  string(REGEX MATCH "<source>([^<]*)</source>" _ "${message}")
  set(text "${CMAKE_MATCH_1}")
  string(REGEX MATCH "<translation[^>]*>([^<]*)</translation>" _ "${message}")
  if(NOT "${CMAKE_MATCH_1}" STREQUAL "")
    set(text "${CMAKE_MATCH_1}")
  elseif(NOT SOURCE_WHEN_EMPTY)
    continue()
  endif()
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "&quot@SEMICOLON@" "\\\"" text "${text}")
  string(REPLACE "&apos@SEMICOLON@" "'" text "${text}")
  string(REPLACE "&lt@SEMICOLON@" "<" text "${text}")
  string(REPLACE "&gt@SEMICOLON@" ">" text "${text}")
  string(REPLACE "&#xa@SEMICOLON@" "\\n" text "${text}")
  string(REPLACE "&#xd@SEMICOLON@" "\\r" text "${text}")
  string(REPLACE "&#x9@SEMICOLON@" "\\t" text "${text}")
  string(REPLACE "&amp@SEMICOLON@" "&" text "${text}")
  if(text MATCHES "&#")
    message(FATAL_ERROR "IDS_${id}: an XML character reference this script does not know: ${text}")
  endif()
  string(REPLACE "@SEMICOLON@" ";" text "${text}")
  string(REPLACE "@OPEN@" "[" text "${text}")
  string(REPLACE "@CLOSE@" "]" text "${text}")
  string(APPEND table "{${id}, \"${text}\"},\n")
  math(EXPR count "${count} + 1")
endforeach()
string(APPEND table "};\n")
if(count EQUAL 0)
  message(FATAL_ERROR "no message found in ${TS}")
endif()
# Written only when it changed, so that the library is not rebuilt for nothing.
file(WRITE "${OUT}.new" "${table}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
