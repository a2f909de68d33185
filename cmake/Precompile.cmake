# Compiles carried scripts into QuickJS-ng bytecode at build time and makes the table that
# js/precompiled.cpp reads. Arguments after the output: pairs of a script's path (from the top of
# the tree, or a whole path: the joined engines in the build folder) and the name it is evaluated
# under. Each blob is remade when its script changes, and
# each #embed names its blob in the table's depfile, so the table follows.
function(kestrune_precompile_scripts output)
  set(arrays "")
  set(rows "")
  set(blobs "")
  list(LENGTH ARGN count)
  math(EXPR last "${count} / 2 - 1")
  foreach(index RANGE ${last})
    math(EXPR at "${index} * 2")
    list(GET ARGN ${at} file)
    math(EXPR at "${at} + 1")
    list(GET ARGN ${at} name)
    cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE script)
    cmake_path(RELATIVE_PATH script BASE_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE shown)
    set(blob "${CMAKE_BINARY_DIR}/generated/bytecode/${index}.bin")
    add_custom_command(OUTPUT "${blob}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/generated/bytecode"
      COMMAND kestrune-precompile-script "${script}" "${name}" "${blob}"
      DEPENDS kestrune-precompile-script "${script}"
      COMMENT "Compiling ${shown} to bytecode"
      VERBATIM)
    list(APPEND blobs "${blob}")
    string(APPEND arrays "alignas(8) const unsigned char blob_${index}[] = {\n#embed \"${blob}\"\n};\n")
    string(APPEND rows "    {\"${name}\", blob_${index}, sizeof blob_${index}},\n")
  endforeach()
  kestrune_write_table("${output}" "cmake/Precompile.cmake from the list of precompiled scripts" js/precompiled.h js
    PrecompiledRow precompiled_table "${count} / 2" "${arrays}" "${rows}")
  set_source_files_properties("${output}" PROPERTIES OBJECT_DEPENDS "${blobs}")
endfunction()
