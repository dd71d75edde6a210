# Writes the ctest file of one GoogleTest program: one test a suite (see GTestSuites.cmake).
cmake_minimum_required(VERSION 3.25)
# Inputs: EXE, OUT, PREFIX, ENVIRONMENT (entries joined by "|"), TIMEOUT, COST, SPLIT (suites
# registered one test at a time, joined by "|").
execute_process(COMMAND ${EXE} --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE result ERROR_VARIABLE errors TIMEOUT 120)
if(NOT result EQUAL 0)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "listing the tests of ${EXE} failed (${result}):\n${errors}")
endif()

string(REPLACE "\n" ";" lines "${listing}")
string(REPLACE "|" ";" split "${SPLIT}")
# The entries: a suite ("Suite", filter "Suite.*"), or one test of a split suite ("Suite.Test").
set(entries "")
set(suite "")
foreach(line IN LISTS lines)
  # A suite line starts in the first column and ends with a dot (a comment may follow it).
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(NOT suite IN_LIST split AND NOT suite IN_LIST entries)
      list(APPEND entries "${suite}")
    endif()
  # A test line is indented under its suite.
  elseif(line MATCHES "^  ([^ #][^ ]*)( .*)?$" AND suite IN_LIST split)
    list(APPEND entries "${suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()

string(REPLACE "|" ";" environment "${ENVIRONMENT}")
set(content "")
foreach(entry IN LISTS entries)
  # Parameterised suites ("Prefix/Suite") keep their slash in the name ctest shows.
  set(name "${entry}")
  if(entry MATCHES "\\.")
    set(filter "${entry}")
  else()
    set(filter "${entry}.*")
  endif()
  string(APPEND content
    "add_test([=[${name}]=] [=[${EXE}]=] [=[--gtest_filter=${filter}]=])\n"
    "set_tests_properties([=[${name}]=] PROPERTIES ENVIRONMENT [=[${environment}]=] TIMEOUT ${TIMEOUT} COST ${COST} LABELS ${PREFIX})\n")
endforeach()
file(WRITE ${OUT}.tmp "${content}")
file(RENAME ${OUT}.tmp ${OUT})
