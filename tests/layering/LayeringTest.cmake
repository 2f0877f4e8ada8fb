# The layering check of cmake/Layering.cmake on a small tree: each case adds one file with one
# include and runs the check as configuring does; a wrong include must stop it, naming the file.
#   cmake -DLAYERING=<cmake/Layering.cmake> -DWORK=<scratch folder> -P LayeringTest.cmake
cmake_minimum_required(VERSION 3.25)

set(tree ${WORK}/tree)
file(REMOVE_RECURSE ${tree})
foreach(header IN ITEMS platform/foundation/Json.h platform/render/Painter.h platform/ui/View.h
                        platform/net/HTTPManager.h Classes/Core/QVAccount.h Classes/Task/QVTaskEntry.h
                        Classes/Task/Home/QVTaskHomeController.h Classes/App/AppDelegate.h server/Status.h
                        server/resources/Resources.h tests/support/FixtureServer.h tests/platform/render/GifWriter.h)
  file(WRITE ${tree}/${header} "#pragma once\n")
endforeach()

# file, what it includes, whether configuring goes on
set(cases
  "platform/ui/Button.cpp|render/Painter.h|pass"
  "platform/foundation/Log.cpp|ui/View.h|fail"
  "platform/render/Text.cpp|ui/View.h|fail"
  "platform/net/Client.cpp|Core/QVAccount.h|fail"
  "server/Router.cpp|foundation/Json.h|fail"
  "server/resources/Tasks.cpp|Status.h|pass"
  "server/resources/Posts.cpp|Core/QVAccount.h|fail"
  "Classes/Core/QVShare.cpp|Task/QVTaskEntry.h|fail"
  "Classes/Circle/QVFeed.cpp|Task/QVTaskEntry.h|pass"
  "Classes/Circle/QVFeed.cpp|Task/Home/QVTaskHomeController.h|fail"
  "Classes/Task/QVPage.cpp|App/AppDelegate.h|fail"
  "Classes/App/QVTabs.cpp|Task/Home/QVTaskHomeController.h|pass"
  "tools/make_art.cpp|Core/QVAccount.h|fail"
  "tools/proxy.cpp|FixtureServer.h|pass"
  "tests/platform/foundation/LogTest.cpp|ui/View.h|fail"
  "tests/platform/ui/ImageTest.cpp|../render/GifWriter.h|pass"
  "tests/platform/render/PainterTest.cpp|../ui/Missing.h|pass"
  "tests/server/RouterTest.cpp|net/HTTPManager.h|fail")

set(failures)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 file)
  list(GET parts 1 include)
  list(GET parts 2 expected)
  file(WRITE ${tree}/${file} "#include \"${include}\"\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DBEXO_LAYERING_ROOT=${tree} -P ${LAYERING}
                  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  file(REMOVE ${tree}/${file})
  if(expected STREQUAL "pass" AND NOT rc EQUAL 0)
    list(APPEND failures "${file} including ${include} was refused:\n${err}")
  elseif(expected STREQUAL "fail")
    string(FIND "${err}" "${file} includes \"${include}\"" named)
    if(rc EQUAL 0 OR named EQUAL -1)
      list(APPEND failures "${file} including ${include} was not refused by name (${rc}):\n${err}")
    endif()
  endif()
endforeach()
if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "${failures}")
endif()
