# Writes the ctest file of one GoogleTest program: one test a suite (see GTestSuites.cmake).
cmake_minimum_required(VERSION 3.25)
# Inputs: EXE, OUT, PREFIX, ENVIRONMENT (entries joined by "|"), TIMEOUT, COST, SPLIT (suites
# registered one test at a time, joined by "|"), BATCH (suites run together in one process).
execute_process(COMMAND ${EXE} --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE result ERROR_VARIABLE errors TIMEOUT 120)
if(NOT result EQUAL 0)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "listing the tests of ${EXE} failed (${result}):\n${errors}")
endif()

string(REPLACE "\n" ";" lines "${listing}")
string(REPLACE "|" ";" split "${SPLIT}")
# The entries: a suite ("Suite", filter "Suite.*"), or one test of a split suite ("Suite.Test").
# GoogleTest lists its disabled tests too (a suite or a test named "DISABLED_...", or "Prefix/DISABLED_..."),
# but never runs them: a suite gets an entry only for a test that runs, so that no entry passes
# having run nothing.
set(entries "")
set(suite "")
foreach(line IN LISTS lines)
  # A suite line starts in the first column and ends with a dot (a comment may follow it).
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
  # A test line is indented under its suite.
  elseif(line MATCHES "^  ([^ #][^ ]*)( .*)?$" AND NOT suite STREQUAL "")
    set(test "${CMAKE_MATCH_1}")
    if(suite MATCHES "^DISABLED_" OR suite MATCHES "/DISABLED_"
       OR test MATCHES "^DISABLED_" OR test MATCHES "/DISABLED_")
      continue()
    endif()
    if(suite IN_LIST split)
      list(APPEND entries "${suite}.${test}")
    elseif(NOT suite IN_LIST entries)
      list(APPEND entries "${suite}")
    endif()
  endif()
endforeach()

# Whole suites go BATCH at a time into one entry, named after its suites joined by "+", in the
# order the program lists them; a split suite's tests keep an entry each.
if(NOT BATCH OR BATCH LESS 1)
  set(BATCH 1)
endif()
set(batched "")
set(names "")
set(filters "")
set(count 0)
foreach(entry IN LISTS entries)
  if(entry MATCHES "\\.")
    list(APPEND batched "${entry}=${entry}")
    continue()
  endif()
  # Parameterised suites ("Prefix/Suite") keep their slash in the name ctest shows.
  if(count EQUAL 0)
    set(names "${entry}")
    set(filters "${entry}.*")
  else()
    string(APPEND names "+${entry}")
    string(APPEND filters ":${entry}.*")
  endif()
  math(EXPR count "${count} + 1")
  if(count EQUAL BATCH)
    list(APPEND batched "${names}=${filters}")
    set(count 0)
  endif()
endforeach()
if(count GREATER 0)
  list(APPEND batched "${names}=${filters}")
endif()

string(REPLACE "|" ";" environment "${ENVIRONMENT}")
set(content "")
foreach(item IN LISTS batched)
  string(FIND "${item}" "=" at)
  string(SUBSTRING "${item}" 0 ${at} name)
  math(EXPR from "${at} + 1")
  string(SUBSTRING "${item}" ${from} -1 filter)
  string(APPEND content
    "add_test([=[${name}]=] [=[${EXE}]=] [=[--gtest_filter=${filter}]=])\n"
    "set_tests_properties([=[${name}]=] PROPERTIES ENVIRONMENT [=[${environment}]=] TIMEOUT ${TIMEOUT} COST ${COST} LABELS ${PREFIX})\n")
endforeach()
file(WRITE ${OUT}.tmp "${content}")
file(RENAME ${OUT}.tmp ${OUT})
