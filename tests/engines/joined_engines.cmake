# The engines as the build joins them (cmake/Engines.cmake, cmake/JoinEngine.cmake), run by CTest:
#   cmake -DENGINES=build/engines -DWORK=<scratch folder> -P tests/engines/joined_engines.cmake
# 1. The joined Mur3D and Mur2D are byte for byte the scripts recorded here: a change to the
#    source files in src/engines/mur3d/ or mur2d/ that means to give games what they had (a move of
#    code between the files, a comment) must join to the very same bytes.
#    A change meant to change what games get records the new digest in this file, in the same
#    commit: the failure prints the line to put in place of the recorded one (look at what changed
#    in build/engines/ first).
# 2. A source file without its opening "//= what it holds" line stops the join with a sentence
#    naming the file, and the joined script made before stays as it was.
set(top "${CMAKE_CURRENT_LIST_DIR}/../..")
set(names mur3d.js mur2d.js)
set(digests
  e527973bc14cc594b92adbd853fbfd898bf39f23456fa1bc3f17c6d3a126a2be
  c7842bc3baa8d3df56aec95ee5d9bd2b72e7d221d4d6becdaa0ceee329b9b335)
set(failed FALSE)
foreach(name digest IN ZIP_LISTS names digests)
  if(NOT EXISTS "${ENGINES}/${name}")
    message(SEND_ERROR "${ENGINES}/${name}: not made (the build joins it)")
    set(failed TRUE)
    continue()
  endif()
  file(SHA256 "${ENGINES}/${name}" made)
  if(NOT made STREQUAL digest)
    message(SEND_ERROR "${ENGINES}/${name}: sha256 ${made}, recorded ${digest}: the engine's source "
      "files join to other bytes than games had. If the change is meant to change what games get, "
      "record it: put ${made} in place of ${digest} in tests/engines/joined_engines.cmake.")
    set(failed TRUE)
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(earlier "var earlier = 1;\n")
file(WRITE "${WORK}/joined.js" "${earlier}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" "-DJOINED=${WORK}/joined.js"
    "-DSOURCES=${top}/src/engines/mur3d/01_start.js;${top}/src/engines/pad.js"
    -P "${top}/cmake/JoinEngine.cmake"
  RESULT_VARIABLE status ERROR_VARIABLE said)
string(REGEX REPLACE "[ \n]+" " " said "${said}")
file(READ "${WORK}/joined.js" after)
if(status EQUAL 0 OR NOT said MATCHES "/src/engines/pad.js: the first line is not the \"//= what it holds\" line the join leaves out"
    OR NOT after STREQUAL earlier OR EXISTS "${WORK}/joined.js.new")
  message(SEND_ERROR "a source file without its opening line: the join ended with ${status}, said \"${said}\", "
    "and left \"${after}\"")
  set(failed TRUE)
endif()
file(REMOVE_RECURSE "${WORK}")
if(failed)
  message(FATAL_ERROR "the joined engines are not as recorded")
endif()
