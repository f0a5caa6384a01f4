# Run at build time after a test program links (cmake -P): lists the
# program's GoogleTest cases and writes the CTest file that adds one CTest
# test per test suite (--gtest_filter=Suite.*), so a suite's cases share one
# process instead of starting the program once each; a value-parameterised
# case ("Suite.Case/Param") stays a test of its own, since each instance is
# usually a long run. A test named in LONG_SUITES (tests/long_suites.txt:
# "<test> <seconds>" lines) gets that cost, so CTest starts it first.
# Inputs: TEST_EXECUTABLE, TEST_LABEL, TEST_TIMEOUT, TEST_WORKDIR,
# LONG_SUITES, OUTPUT.
execute_process(COMMAND ${TEST_EXECUTABLE} --gtest_list_tests
  WORKING_DIRECTORY ${TEST_WORKDIR}
  OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${status}):\n${listing}")
endif()

set(costs "")
if(LONG_SUITES)
  file(STRINGS ${LONG_SUITES} costs REGEX "^[^#]")
endif()

set(script "")
set(suite "")
set(cases "")
macro(zkt_add name filter)
  # Named after the tested folder too: two programs may hold suites of one name.
  string(APPEND script "add_test([==[${TEST_LABEL}/${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n")
  string(APPEND script "set_tests_properties([==[${TEST_LABEL}/${name}]==] PROPERTIES LABELS [==[${TEST_LABEL}]==] TIMEOUT ${TEST_TIMEOUT} WORKING_DIRECTORY [==[${TEST_WORKDIR}]==])\n")
  foreach(entry IN LISTS costs)
    if(entry MATCHES "^([^ ]+) +([0-9.]+)$" AND CMAKE_MATCH_1 STREQUAL "${TEST_LABEL}/${name}")
      string(APPEND script "set_tests_properties([==[${TEST_LABEL}/${name}]==] PROPERTIES COST ${CMAKE_MATCH_2})\n")
    endif()
  endforeach()
endmacro()
macro(zkt_flush)
  if(suite)
    set(whole ON)
    foreach(case IN LISTS cases)
      if(case MATCHES "/")
        set(whole OFF)
      endif()
    endforeach()
    if(whole)
      zkt_add("${suite}" "${suite}.*")
    else()
      foreach(case IN LISTS cases)
        zkt_add("${suite}.${case}" "${suite}.${case}")
      endforeach()
    endif()
  endif()
endmacro()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Comments carry type and parameter values: "Suite.  # TypeParam = ...".
  string(REGEX REPLACE " *#.*$" "" line "${line}")
  if(line MATCHES "^  +([^ ]+)$")
    list(APPEND cases "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^([^ ]+)\\.$")
    set(next "${CMAKE_MATCH_1}") # the flush's own matches overwrite CMAKE_MATCH_1
    zkt_flush()
    set(suite "${next}")
    set(cases "")
  endif()
endforeach()
zkt_flush()
file(WRITE ${OUTPUT} "${script}")
