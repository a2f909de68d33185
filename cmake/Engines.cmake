# The engines a game loads, each as one script, made by the build into build/engines/: Mur3D
# and Mur2D joined from their source folders (src/engines/mur3d/, src/engines/mur2d/: the files
# in the order of their names, each without its opening "//= what it holds" line, by
# cmake/JoinEngine.cmake), and TumblePad's pad.js as it is. The program carries these files, and
# tests and tools that load an engine by path load them. The target `engines` makes them alone.
# Sets KESTRUNE_ENGINES to their names from the build folder: engines/mur3d.js, engines/mur2d.js,
# engines/pad.js.
function(kestrune_engines)
  set(names "")
  set(made "")
  foreach(engine IN ITEMS mur3d mur2d)
    set(folder "${PROJECT_SOURCE_DIR}/src/engines/${engine}")
    file(GLOB sources CONFIGURE_DEPENDS "${folder}/*.js")
    if(NOT sources)
      message(FATAL_ERROR "src/engines/${engine}/: no source files to join")
    endif()
    list(SORT sources)
    set(joined "${CMAKE_BINARY_DIR}/engines/${engine}.js")
    add_custom_command(OUTPUT "${joined}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/engines"
      COMMAND "${CMAKE_COMMAND}" "-DJOINED=${joined}" "-DSOURCES=${sources}"
        -P "${PROJECT_SOURCE_DIR}/cmake/JoinEngine.cmake"
      DEPENDS ${sources} "${PROJECT_SOURCE_DIR}/cmake/JoinEngine.cmake"
      COMMENT "Joining src/engines/${engine}/ into engines/${engine}.js"
      VERBATIM)
    list(APPEND names "engines/${engine}.js")
    list(APPEND made "${joined}")
  endforeach()
  set(pad "${CMAKE_BINARY_DIR}/engines/pad.js")
  add_custom_command(OUTPUT "${pad}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${PROJECT_SOURCE_DIR}/src/engines/pad.js" "${pad}"
    DEPENDS "${PROJECT_SOURCE_DIR}/src/engines/pad.js"
    COMMENT "Copying src/engines/pad.js into engines/pad.js"
    VERBATIM)
  list(APPEND names "engines/pad.js")
  list(APPEND made "${pad}")
  add_custom_target(engines ALL DEPENDS ${made})
  set(KESTRUNE_ENGINES ${names} PARENT_SCOPE)
endfunction()
