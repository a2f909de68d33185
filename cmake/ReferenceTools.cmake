# The programs some tests compare with or run in: QuickJS-ng's interpreter, node and Chromium.
# The build root installs them (tools/root-packages), so there a missing one is a configure error
# naming its package: a test left out there would leave the suite green without it. A native
# build without one leaves out the tests that need it and says so here, once.
# Sets KESTRUNE_QJS, KESTRUNE_NODE and KESTRUNE_CHROMIUM (false when not found).

# The root's provisioning stamp sits at its top, so inside the root it is /.kestrune-packages.
if(EXISTS "/.kestrune-packages")
  set(in_build_root ON)
else()
  set(in_build_root OFF)
endif()
option(KESTRUNE_REQUIRE_REFERENCE_TOOLS "Fail to configure when qjs, node or chromium is missing" ${in_build_root})

set(missing_tools "")
set(missing_packages "")
foreach(tool IN ITEMS "qjs:QJS:qjs" "node:NODE:nodejs" "chromium:CHROMIUM:chromium")
  string(REPLACE ":" ";" parts "${tool}")
  list(GET parts 0 program)
  list(GET parts 1 name)
  list(GET parts 2 package)
  find_program(KESTRUNE_${name} ${program})
  if(NOT KESTRUNE_${name})
    list(APPEND missing_tools ${program})
    list(APPEND missing_packages ${package})
  endif()
endforeach()

if(missing_tools)
  list(JOIN missing_tools ", " tools_text)
  list(JOIN missing_packages " " packages_text)
  if(KESTRUNE_REQUIRE_REFERENCE_TOOLS)
    message(FATAL_ERROR "${tools_text} not found: install Debian's package(s) ${packages_text} "
      "(tools/root-packages lists them), or configure with -DKESTRUNE_REQUIRE_REFERENCE_TOOLS=OFF")
  endif()
  message(STATUS "${tools_text} not found: the tests that run in or compare with them are left out "
    "(the script suites need qjs; the browser comparisons need node and chromium)")
endif()
