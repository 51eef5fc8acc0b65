# lumitra_add_tests(<target> LABEL <label>
#                   [TIMEOUT <seconds per test>] [ENVIRONMENT <VAR=value>...]
#                   [OWN_PROCESS <Suite.Test>...])
#
# Registers a GoogleTest program with CTest as one test per gtest suite
# (`<label>.<Suite>`, run with --gtest_filter=<Suite>.*) rather than one per
# gtest test: a process start of a sanitized test program costs about a
# second, a suite's tests cost far less. Suites with many tests are split
# into shards (GTEST_TOTAL_SHARDS / GTEST_SHARD_INDEX) so `ctest -j` still
# has work to spread. The suites are listed after each build of the target
# by running it with --gtest_list_tests, as gtest_discover_tests does.
#
# OWN_PROCESS names tests that depend on a fresh process (what is loaded or
# initialised before they run); each runs alone as `<label>.<Suite.Test>` and
# is left out of its suite's run.
#
# TIMEOUT is the budget of one test; a suite run gets it once per test.
set(_LUMITRA_TEST_GROUPS_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/LumitraTestGroups.cmake")

# Suites above this many tests are split into shards of about this size.
set(LUMITRA_TESTS_PER_PROCESS 40 CACHE STRING "Largest number of tests one CTest test runs in one process")

function(lumitra_add_tests target)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "ENVIRONMENT;OWN_PROCESS" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL ${target})
  endif()
  set(_base "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  set(_settings "${_base}_groups_settings.cmake")
  set(_tests "${_base}_groups_tests.cmake")
  set(_include "${_base}_groups_include.cmake")

  # Bracket arguments keep values with semicolons or quotes as they are.
  set(_content "")
  foreach(_pair
      "EXECUTABLE;$<TARGET_FILE:${target}>" "WORKING_DIR;${CMAKE_CURRENT_BINARY_DIR}"
      "LABEL;${ARG_LABEL}" "TIMEOUT;${ARG_TIMEOUT}" "OUTPUT;${_tests}"
      "PER_PROCESS;${LUMITRA_TESTS_PER_PROCESS}")
    list(GET _pair 0 _name)
    list(GET _pair 1 _value)
    string(APPEND _content "set(${_name} [==[${_value}]==])\n")
  endforeach()
  foreach(_list ENVIRONMENT OWN_PROCESS)
    string(APPEND _content "set(${_list})\n")
    foreach(_item IN LISTS ARG_${_list})
      string(APPEND _content "list(APPEND ${_list} [==[${_item}]==])\n")
    endforeach()
  endforeach()
  file(GENERATE OUTPUT "${_settings}" CONTENT "${_content}")

  # The listing runs after each link of the target; the digest of the
  # settings and of the script in the command line makes a change to either
  # link it again, so the test file is never stale.
  file(SHA1 "${_LUMITRA_TEST_GROUPS_SCRIPT}" _script_digest)
  string(SHA1 _digest "${_content}${_script_digest}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_LUMITRA_TEST_GROUPS_SCRIPT}")
  add_custom_command(
    TARGET ${target} POST_BUILD
    BYPRODUCTS "${_tests}"
    COMMAND "${CMAKE_COMMAND}" -D "SETTINGS=${_settings}" -D "DIGEST=${_digest}" -P "${_LUMITRA_TEST_GROUPS_SCRIPT}"
    VERBATIM)

  file(WRITE "${_include}"
    "if(EXISTS \"${_tests}\")\n"
    "  include(\"${_tests}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_include}")
endfunction()
