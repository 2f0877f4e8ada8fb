# Run by ctest (see GTestSuites.cmake): lists a test binary's suites and writes one test for each.

function(bexo_write_suites cmake exe list_file prefix seconds_per_case slots)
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

  set(text "")
  foreach(suite IN LISTS suites)
    set(n ${count_${suite}})
    if(n EQUAL 0)
      continue()
    endif()
    set(name "${prefix}/${suite}")
    math(EXPR timeout "120 + ${n} * ${seconds_per_case}")
    math(EXPR cost "${n} * ${seconds_per_case}")
    string(APPEND text
      "add_test([==[${name}]==] \"${exe}\" [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES ENVIRONMENT TZ=UTC TIMEOUT ${timeout} "
      "COST ${cost} PROCESSORS ${slots})\n")
  endforeach()
  file(WRITE "${list_file}" "${text}")
endfunction()
