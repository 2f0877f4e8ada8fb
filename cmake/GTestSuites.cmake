# CTest tests from a GoogleTest binary's suites, rather than one per test case: under the
# sanitizers a test binary takes a second or two of processor time to start and end (registering
# and scanning its globals), which, paid once per case, cost more than most cases themselves. The
# cases of a suite always share one process, and small suites share one with their neighbours.
#
# bexo_gtest_suites(<target> [PREFIX <name>] [SECONDS_PER_CASE <n>] [GROUP_CASES <n>] [SLOTS <n>])
#   PREFIX            names the tests <name>/<Suite>[+<more>] (default: the target's name)
#   SECONDS_PER_CASE  a case's share of the suite's time-out and of its cost, for scheduling
#                     (default 20)
#   GROUP_CASES       suites run in one process until it holds this many cases (default 1: a
#                     process per suite); see GTestSuitesList.cmake
#   SLOTS             ctest slots a suite takes (its PROCESSORS; default 2). scripts/test gives
#                     ctest two slots per core: a suite that keeps a core busy takes two, and
#                     the end-to-end suites, which mostly wait for the real clock, take one, so
#                     that two of them share a core.
# The suites are listed when ctest runs, from the binary as built, like gtest_discover_tests'
# PRE_TEST mode.
function(bexo_gtest_suites target)
  if(NOT TARGET ${target})
    return()
  endif()
  cmake_parse_arguments(arg "" "PREFIX;SECONDS_PER_CASE;SLOTS;GROUP_CASES" "" ${ARGN})
  if(NOT arg_PREFIX)
    set(arg_PREFIX ${target})
  endif()
  if(NOT arg_SECONDS_PER_CASE)
    set(arg_SECONDS_PER_CASE 20)
  endif()
  if(NOT arg_SLOTS)
    set(arg_SLOTS 2)
  endif()
  if(NOT arg_GROUP_CASES)
    set(arg_GROUP_CASES 1)
  endif()
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT "\
if(NOT EXISTS \"${list_file}\" OR \"$<TARGET_FILE:${target}>\" IS_NEWER_THAN \"${list_file}\"
   OR \"${include_file}\" IS_NEWER_THAN \"${list_file}\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/GTestSuitesList.cmake\")
  bexo_write_suites(\"${CMAKE_COMMAND}\" \"$<TARGET_FILE:${target}>\" \"${list_file}\" \"${arg_PREFIX}\"
                    ${arg_SECONDS_PER_CASE} ${arg_SLOTS} ${arg_GROUP_CASES})
endif()
include(\"${list_file}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
