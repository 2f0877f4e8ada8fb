# Run by ctest (see GTestSuites.cmake): lists a test binary's suites and writes one test for each.

function(bexo_write_suites cmake exe list_file prefix seconds_per_case slots group_cases)
  execute_process(COMMAND "${cmake}" -E env TZ=UTC "${exe}" --gtest_list_tests
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 300)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${exe} --gtest_list_tests failed (${rc}):\n${out}\n${err}")
  endif()
  # Comments (a parameter's or a type's value) may hold any character; names never do.
  string(REGEX REPLACE "#[^\n]*" "" out "${out}")
  string(REPLACE ";" " " out "${out}")
  string(REPLACE "\n" ";" lines "${out}")

  set(suites)
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z0-9_/]+)\\. *$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(count_${suite} 0)
    elseif(suite AND line MATCHES "^  [A-Za-z0-9_/]+ *$" AND NOT line MATCHES "^  DISABLED_")
      math(EXPR count_${suite} "${count_${suite}} + 1")
    endif()
  endforeach()
  if(NOT suites)
    message(FATAL_ERROR "${exe} lists no tests:\n${out}")
  endif()

  # Suites are run a few to a process: a sanitized test binary's start and exit cost a second or
  # two of processor time, more than most suites' cases. Every UI fixture puts the process-wide
  # objects back, so suites do not need a process each. A group closes once it holds
  # `group_cases` cases; its test is named after its first suite and how many more it runs, and
  # labelled with every suite's name, so `ctest -L <Suite>` finds it.
  set(text "")
  set(group_names)
  set(group_filter)
  set(group_n 0)
  list(LENGTH suites last)
  set(i 0)
  foreach(suite IN LISTS suites)
    math(EXPR i "${i} + 1")
    set(n ${count_${suite}})
    if(NOT n EQUAL 0)
      list(APPEND group_names "${suite}")
      list(APPEND group_filter "${suite}.*")
      math(EXPR group_n "${group_n} + ${n}")
    endif()
    if(group_n GREATER_EQUAL group_cases OR (i EQUAL last AND group_n GREATER 0))
      list(GET group_names 0 first)
      list(LENGTH group_names more)
      math(EXPR more "${more} - 1")
      list(JOIN group_names ";" labels)
      list(JOIN group_filter ":" filter)
      set(name "${prefix}/${first}")
      if(more GREATER 0)
        string(APPEND name "+${more}")
      endif()
      math(EXPR timeout "120 + ${group_n} * ${seconds_per_case}")
      math(EXPR cost "${group_n} * ${seconds_per_case}")
      string(APPEND text
        "add_test([==[${name}]==] \"${exe}\" [==[--gtest_filter=${filter}]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES ENVIRONMENT TZ=UTC TIMEOUT ${timeout} "
        "COST ${cost} PROCESSORS ${slots} LABELS [==[${labels}]==])\n")
      set(group_names)
      set(group_filter)
      set(group_n 0)
    endif()
  endforeach()
  file(WRITE "${list_file}" "${text}")
endfunction()
