# Run after a test program is linked (cmake -P, see tonalyst_add_gtests): lists the program's test
# suites and writes the CTest file that runs them in about SHARDS processes of whole suites each.
# A suite stays in one process, so that what its tests share (a profile computed once for the
# suite or the program) is made once; the suites keep their order, so that the suites of one
# file stay together as well. A suite larger than a shard's share is a shard of its own.
#   -D TEST_TARGET -D TEST_EXECUTABLE -D SHARDS -D COST -D TEST_ENVIRONMENT -D CTEST_FILE
# A listing that fails fails the build, as GoogleTest's own discovery does.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          "${TEST_EXECUTABLE}" --gtest_list_tests
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result
  TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}\n${errors}")
endif()

# The suites in their order, each with the number of its tests.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(total 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(count_${suite} 0)
  elseif(line MATCHES "^  [^ ]" AND suite)
    math(EXPR count_${suite} "${count_${suite}} + 1")
    math(EXPR total "${total} + 1")
  endif()
endforeach()

# Whole suites in order; a suite that would take a shard past its share of the tests starts the
# next one.
if(SHARDS LESS 1)
  set(SHARDS 1)
endif()
math(EXPR share "(${total} + ${SHARDS} - 1) / ${SHARDS}")
set(shards 0)
set(in_shard 0)
foreach(suite IN LISTS suites)
  math(EXPR after "${in_shard} + ${count_${suite}}")
  if(in_shard GREATER 0 AND after GREATER share)
    math(EXPR shards "${shards} + 1")
    set(in_shard 0)
  endif()
  if(in_shard EQUAL 0)
    set(filter_${shards} "${suite}.*")
  else()
    string(APPEND filter_${shards} ":${suite}.*")
  endif()
  math(EXPR in_shard "${in_shard} + ${count_${suite}}")
endforeach()
if(suites)
  math(EXPR shards "${shards} + 1")
endif()

set(content "")
if(shards GREATER 0)
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    set(name "${TEST_TARGET}-${index}-of-${shards}")
    string(APPEND content
      "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter_${index}}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES COST ${COST} ENVIRONMENT [==[${TEST_ENVIRONMENT}]==])\n")
  endforeach()
endif()
file(WRITE "${CTEST_FILE}" "${content}")
