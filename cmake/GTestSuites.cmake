# Registers a GoogleTest program with ctest one test suite at a time: each suite runs in one
# process, so that a test program's start (its Qt application, the web engine, the sanitizer's
# set-up) is paid once a suite rather than once a test. The suites are listed after every build
# of the program, the way gtest_discover_tests lists single tests.
#
#   brelvano_discover_suites(<target> [ENVIRONMENT <env-list>] [TIMEOUT <seconds>] [COST <n>]
#                            [SPLIT <suite>...] [BATCH <n>])
#
# COST tells ctest, before it has timed a suite once, which suites to start first: the long ones
# started last would leave the other processors idle at the end of a run.
# SPLIT names suites that are registered one test at a time: a suite of a few long tests, which
# would otherwise hold one processor to the end of the run while the others sit idle.
# BATCH runs n whole suites in one process (one ctest entry, named after them joined by "+"): a
# program of many short suites would otherwise pay its start for each (about a second each under
# the sanitizers, more than most of its suites take).
set(_BRELVANO_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/GTestSuitesList.cmake)

function(brelvano_discover_suites target)
  cmake_parse_arguments(arg "" "TIMEOUT;COST;BATCH" "ENVIRONMENT;SPLIT" ${ARGN})
  if(NOT arg_COST)
    set(arg_COST 0)
  endif()
  if(NOT arg_BATCH)
    set(arg_BATCH 1)
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 900)
  endif()
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  # The environment travels as one argument, its entries joined by "|".
  string(REPLACE ";" "|" env_joined "${arg_ENVIRONMENT}")
  string(REPLACE ";" "|" split_joined "${arg_SPLIT}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND}
      -D "EXE=$<TARGET_FILE:${target}>"
      -D "OUT=${ctest_file}"
      -D "PREFIX=${target}"
      -D "ENVIRONMENT=${env_joined}"
      -D "TIMEOUT=${arg_TIMEOUT}"
      -D "COST=${arg_COST}"
      -D "SPLIT=${split_joined}"
      -D "BATCH=${arg_BATCH}"
      -P ${_BRELVANO_SUITES_SCRIPT}
    BYPRODUCTS ${ctest_file}
    VERBATIM)
  # ctest reads the list when it runs; before the first build there is none.
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS \"${ctest_file}\")\n  include(\"${ctest_file}\")\nelse()\n  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
