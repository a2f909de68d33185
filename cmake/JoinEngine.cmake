# Joins an engine's source files into the one script a game loads (run by the build, see
# cmake/Engines.cmake):
#   cmake -DJOINED=build/engines/mur3d.js -DSOURCES="a.js;b.js;…" -P cmake/JoinEngine.cmake
# Each source file opens with one line "//= what it holds"; the join leaves that line out and
# lays the rest of the files one after another in the order given. The joined script is written
# whole or not at all: a source file without its opening line stops the join with a sentence
# naming it, and an earlier joined script stays as it was.
if(NOT JOINED OR NOT SOURCES)
  message(FATAL_ERROR "usage: cmake -DJOINED=<joined script> -DSOURCES=<source files> -P JoinEngine.cmake")
endif()

set(joined "")
foreach(source IN LISTS SOURCES)
  if(NOT EXISTS "${source}" OR IS_DIRECTORY "${source}")
    message(FATAL_ERROR "${source}: no such source file")
  endif()
  file(READ "${source}" text)
  string(FIND "${text}" "\n" line_end)
  string(SUBSTRING "${text}" 0 3 opening)
  if(NOT opening STREQUAL "//=" OR line_end EQUAL -1)
    message(FATAL_ERROR "${source}: the first line is not the \"//= what it holds\" line the join leaves out")
  endif()
  math(EXPR line_end "${line_end} + 1")
  string(SUBSTRING "${text}" ${line_end} -1 text)
  string(APPEND joined "${text}")
endforeach()

file(WRITE "${JOINED}.new" "${joined}")
file(RENAME "${JOINED}.new" "${JOINED}")
