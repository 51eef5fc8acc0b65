# Run by `cmake -P` after a test program is built (see LumitraTests.cmake):
# lists the program's gtest suites and writes the CTest file that runs each
# suite, or each shard of a large suite, in a process of its own.
cmake_minimum_required(VERSION 3.25)
include("${SETTINGS}")

execute_process(
  COMMAND "${EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIR}"
  TIMEOUT 120
  OUTPUT_VARIABLE _listing
  ERROR_VARIABLE _errors
  RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "Listing the tests of ${EXECUTABLE} failed (${_result}):\n${_listing}\n${_errors}")
endif()

# Suite lines are `Suite.`, test lines `  Test`; typed and value-parameterised
# ones carry a `# TypeParam = ...` or `# GetParam() = ...` comment, dropped
# here. gtest names hold no ';', '[' or ']', so what is left splits cleanly.
string(REGEX REPLACE "[ ]*#[^\n]*" "" _listing "${_listing}")
string(REGEX REPLACE "[][;]" "_" _listing "${_listing}")
string(REPLACE "\n" ";" _lines "${_listing}")

set(_suites "")
set(_suite "")
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.$")
    set(_suite "${CMAKE_MATCH_1}")
    list(APPEND _suites "${_suite}")
    string(MAKE_C_IDENTIFIER "${_suite}" _id)
    set(_tests_${_id} "")
  elseif(_suite AND _line MATCHES "^  ([A-Za-z0-9_/]+)$")
    list(APPEND _tests_${_id} "${CMAKE_MATCH_1}")
  endif()
endforeach()

set(_script "")
set(_owned_seen "")

# add_group(<name> <filter> <test count> [<extra environment>...])
function(add_group name filter count)
  set(_env ${ENVIRONMENT} ${ARGN})
  string(APPEND _script "add_test([==[${name}]==] [==[${EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n")
  string(APPEND _script "set_tests_properties([==[${name}]==] PROPERTIES LABELS [==[${LABEL}]==]"
                        " WORKING_DIRECTORY [==[${WORKING_DIR}]==]")
  if(TIMEOUT)
    math(EXPR _seconds "${TIMEOUT} * ${count}")
    string(APPEND _script " TIMEOUT ${_seconds}")
  endif()
  if(_env)
    string(APPEND _script " ENVIRONMENT [==[${_env}]==]")
  endif()
  string(APPEND _script ")\n")
  set(_script "${_script}" PARENT_SCOPE)
endfunction()

foreach(_suite IN LISTS _suites)
  string(MAKE_C_IDENTIFIER "${_suite}" _id)
  set(_excluded "")
  set(_count 0)
  foreach(_test IN LISTS _tests_${_id})
    if("${_suite}.${_test}" IN_LIST OWN_PROCESS)
      add_group("${LABEL}.${_suite}.${_test}" "${_suite}.${_test}" 1)
      list(APPEND _excluded "${_suite}.${_test}")
      list(APPEND _owned_seen "${_suite}.${_test}")
    elseif(NOT _test MATCHES "^DISABLED_" AND NOT _suite MATCHES "^DISABLED_")
      math(EXPR _count "${_count} + 1")
    endif()
  endforeach()
  if(_count EQUAL 0)
    continue()
  endif()
  set(_filter "${_suite}.*")
  if(_excluded)
    list(JOIN _excluded ":" _minus)
    string(APPEND _filter "-${_minus}")
  endif()
  math(EXPR _shards "(${_count} + ${PER_PROCESS} - 1) / ${PER_PROCESS}")
  if(_shards EQUAL 1)
    add_group("${LABEL}.${_suite}" "${_filter}" ${_count})
  else()
    math(EXPR _per_shard "(${_count} + ${_shards} - 1) / ${_shards}")
    math(EXPR _last "${_shards} - 1")
    foreach(_index RANGE ${_last})
      math(EXPR _number "${_index} + 1")
      add_group("${LABEL}.${_suite}.shard${_number}of${_shards}" "${_filter}" ${_per_shard}
                "GTEST_TOTAL_SHARDS=${_shards}" "GTEST_SHARD_INDEX=${_index}")
    endforeach()
  endif()
endforeach()

# A name kept apart that no longer matches a test is a stale setting.
foreach(_owned IN LISTS OWN_PROCESS)
  if(NOT _owned IN_LIST _owned_seen)
    file(REMOVE "${OUTPUT}")
    message(FATAL_ERROR "${EXECUTABLE} has no test ${_owned} to run in its own process")
  endif()
endforeach()

file(WRITE "${OUTPUT}.new" "${_script}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
