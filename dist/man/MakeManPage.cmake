# Makes one man page, gzip-compressed as it is installed (cmake -P, at build time):
#   -DHELP2MAN=... -DGZIP=... [-DPRECONV=...] -DPROGRAM=... -DSUMMARY="..." -DINCLUDE=file.h2m
#   [-DGENERATED_INCLUDE=file.h2m] -DOUTPUT=name.1.gz
# The program runs in an English locale (its help follows the locale) with leak checking off (a
# sanitizer build must not fail over the help text). help2man reads the help as UTF-8 (in its
# default locale, C, it writes "??" for every other byte), and text outside ASCII is then turned
# into groff's escapes (preconv), so that a page shows "µs" under any locale.
foreach(var HELP2MAN GZIP PROGRAM SUMMARY INCLUDE OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "MakeManPage.cmake: ${var} not given")
  endif()
endforeach()

string(REGEX REPLACE "\\.gz$" "" page "${OUTPUT}")
set(includes --include "${INCLUDE}")
if(GENERATED_INCLUDE)
  list(APPEND includes --include "${GENERATED_INCLUDE}")
endif()
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env ASAN_OPTIONS=detect_leaks=0 LC_ALL=C.UTF-8 LANGUAGE= NO_COLOR=1
          "${HELP2MAN}" --locale C.UTF-8 --no-info --no-discard-stderr --name "${SUMMARY}" ${includes}
          --output "${page}" "${PROGRAM}"
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "help2man ${PROGRAM}: ${failed}")
endif()

if(PRECONV)
  execute_process(COMMAND "${PRECONV}" -e UTF-8 "${page}" OUTPUT_VARIABLE text RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "preconv ${page}: ${failed}")
  endif()
  # preconv names its input on a first ".lf" line; the page has no other source.
  string(REGEX REPLACE "^\\.lf [^\n]*\n" "" text "${text}")
  file(WRITE "${page}" "${text}")
endif()

# -n: no name or time stamp inside, so that the same page compresses to the same bytes.
execute_process(COMMAND "${GZIP}" -n -9 -c "${page}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip ${page}: ${failed}")
endif()
