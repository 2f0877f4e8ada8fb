# Which parts of the tree each part may include from, checked whenever CMake configures (as every
# fresh build and CI does), so a wrong include fails before anything compiles.
#
# An area is a folder of the tree; a file belongs to the longest area its path starts with. Each
# area lists what its files may include: areas (everything under them) or single headers (a
# subsystem's entry header). An area may always include from itself. A quoted include is found
# where the compiler would find it: beside the file, then under platform/, Classes/, server/ and
# tests/support/; one found nowhere (a generated file) is not checked.
#
#   cmake -DBEXO_LAYERING_ROOT=<tree> -P cmake/Layering.cmake   checks another tree (the tests do)

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

set(BEXO_PLATFORM_LAYERS foundation render ui widgets net services host)
set(BEXO_APP_SUBSYSTEMS Circle Device Discovery Mine Task)
# What a subsystem offers the others: functions that make its screens and the few questions they
# ask (docs/architecture.md, "Subsystems"). Any other header of a subsystem is its own.
set(BEXO_ENTRY_POINTS
  Classes/Circle/QVCircleEntry.h        # the circle page, composing a post, a poster's trends, the emoticon text view
  Classes/Device/QVDeviceEntry.h        # the blood-pressure meter, the code scanner, the web page, the partner pages
  Classes/Discovery/QVDiscoveryEntry.h  # the health assistant's list, an article page
  Classes/Mine/QVMineEntry.h            # the profile gate, the Me tab, account binding, the coin, shop and message pages
  Classes/Task/QVTaskEntry.h)           # the habit picker, a task's data-source page

# One row an area: "area|what,it,may,include".
macro(bexo_layering_row area)
  string(JOIN "," _allowed ${ARGN})
  list(APPEND rows "${area}|${_allowed}")
endmacro()

function(bexo_layering_table out)
  set(rows)
  # The platform's areas, bottom to top: each includes from those below it, and none from the app.
  set(below)
  set(tests_below)
  foreach(area IN LISTS BEXO_PLATFORM_LAYERS)
    bexo_layering_row(platform/${area} ${below})
    # A platform area's tests link only that area and those below it.
    bexo_layering_row(tests/platform/${area} ${below} platform/${area} ${tests_below} tests/support)
    list(APPEND below platform/${area})
    list(APPEND tests_below tests/platform/${area})
  endforeach()
  set(platform ${below})
  # The app: the core on the platform; a subsystem on the core and the others' entry headers; the
  # composition root on everything, and nothing includes it.
  bexo_layering_row(Classes/Core ${platform})
  foreach(sub IN LISTS BEXO_APP_SUBSYSTEMS)
    bexo_layering_row(Classes/${sub} ${platform} Classes/Core ${BEXO_ENTRY_POINTS})
  endforeach()
  bexo_layering_row(Classes/App ${platform} Classes)
  # The server shares no code with the app, so a fault in the app's signing is not mirrored there.
  bexo_layering_row(server)
  bexo_layering_row(tools ${platform} tests/support)
  bexo_layering_row(tests)
  bexo_layering_row(tests/support ${platform} Classes server)
  bexo_layering_row(tests/Classes ${platform} Classes tests/support)
  bexo_layering_row(tests/server server tests/support)
  bexo_layering_row(tests/e2e ${platform} server tests/support)
  bexo_layering_row(bench ${platform} Classes server tests/support)
  set(${out} ${rows} PARENT_SCOPE)
endfunction()

function(bexo_check_layering root)
  bexo_layering_table(rows)
  # Each area's list as one pattern its includes' paths must match.
  foreach(row IN LISTS rows)
    string(FIND "${row}" "|" bar)
    string(SUBSTRING "${row}" 0 ${bar} area)
    math(EXPR bar "${bar} + 1")
    string(SUBSTRING "${row}" ${bar} -1 allowed)
    string(REPLACE "/" "_" key "${area}")
    set(alternatives "${area}")
    if(allowed)
      string(APPEND alternatives ",${allowed}")
    endif()
    string(REPLACE "." "\\." alternatives "${alternatives}")
    string(REPLACE "," "|" alternatives "${alternatives}")
    set(pattern_${key} "^(${alternatives})(/|$)")
  endforeach()
  set(search ${root}/platform ${root}/Classes ${root}/server ${root}/tests/support)
  string(JOIN "|" roots ${BEXO_PLATFORM_LAYERS})
  string(JOIN "|" app_roots App Core ${BEXO_APP_SUBSYSTEMS})
  set(faults)
  file(GLOB_RECURSE files RELATIVE ${root}
       ${root}/platform/*.h ${root}/platform/*.cpp ${root}/Classes/*.h ${root}/Classes/*.cpp
       ${root}/server/*.h ${root}/server/*.cpp ${root}/tools/*.h ${root}/tools/*.cpp
       ${root}/tests/*.h ${root}/tests/*.cpp ${root}/bench/*.h ${root}/bench/*.cpp)
  foreach(rel IN LISTS files)
    # The deepest area that holds the file: its first three folders, then two, then one.
    set(area "")
    foreach(pattern IN ITEMS "^[^/]+/[^/]+/[^/]+/" "^[^/]+/[^/]+/" "^[^/]+/")
      string(REGEX MATCH "${pattern}" candidate "${rel}")
      if(candidate)
        string(REGEX REPLACE "/$" "" candidate "${candidate}")
        string(REPLACE "/" "_" key "${candidate}")
        if(DEFINED pattern_${key})
          set(area ${candidate})
          break()
        endif()
      endif()
    endforeach()
    if(NOT area)
      continue()
    endif()
    string(REPLACE "/" "_" key "${area}")
    get_filename_component(dir ${rel} DIRECTORY)
    file(STRINGS ${root}/${rel} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*" "\\1" inc "${line}")
      # Written from a root of the tree: where it lies needs no look.
      if(inc MATCHES "^(${roots})/")
        set(to platform/${inc})
      elseif(inc MATCHES "^(${app_roots})/")
        set(to Classes/${inc})
      else()
        set(to "")
        foreach(base IN ITEMS ${root}/${dir} ${search})
          if(EXISTS ${base}/${inc} AND NOT IS_DIRECTORY ${base}/${inc})
            cmake_path(SET target NORMALIZE "${base}/${inc}")
            file(RELATIVE_PATH to ${root} ${target})
            break()
          endif()
        endforeach()
        if(NOT to)
          continue()
        endif()
      endif()
      if(NOT to MATCHES "${pattern_${key}}")
        list(APPEND faults "  ${rel} includes \"${inc}\" (${to}), which ${area}/ may not include from")
      endif()
    endforeach()
  endforeach()
  if(faults)
    string(REPLACE ";" "\n" faults "${faults}")
    message(FATAL_ERROR "Includes across the layers (the table in cmake/Layering.cmake):\n${faults}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED BEXO_LAYERING_ROOT)
  bexo_check_layering(${BEXO_LAYERING_ROOT})
endif()
