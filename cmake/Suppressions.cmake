# A sanitizer's suppressions file as a C string literal (`out`, one quoted line a rule, comments and
# blank lines left out), for the *Defaults.cpp files that build them into the binaries. Written only
# when it changes, so an unchanged file recompiles nothing; editing it reconfigures.
function(bexo_suppressions_literal supp out)
  file(STRINGS ${supp} lines)
  set(text "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^#" AND NOT line STREQUAL "")
      string(APPEND text "\"${line}\\n\"\n")
    endif()
  endforeach()
  file(WRITE ${out}.tmp "${text}")
  configure_file(${out}.tmp ${out} COPYONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${supp})
endfunction()
