# Unity builds: the sources under one top folder of a target (Classes/Circle/**, tests/Classes/Task/**)
# are compiled up to 32 at a time as one translation unit. Most of a file's compile time here
# is the templates it instantiates (JSON, GoogleTest, the standard library) and their sanitizer
# instrumentation, paid once a batch, not its own code, so batching neighbours cuts the build's
# processor time several times over, and the binaries' size and start-up with it; small folders
# share a batch with their siblings rather than pay it alone.
#
# The batch files include their sources by paths relative to themselves, so that two clones of
# the tree at different places produce the same text and share the compiler cache. A file with
# compile definitions of its own is left alone. BEXO_UNITY=OFF compiles every file by itself,
# which is how to check that a file includes all it uses.
option(BEXO_UNITY "Compile the sources under each top folder in batches" ON)
set(BEXO_UNITY_BATCH 32)  # the most sources compiled as one unit
if(BEXO_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC warns of a type holding a file's anonymous-namespace type anywhere but in the file it
  # compiles; in a batch every source but the first is such a file.
  add_compile_options(-Wno-subobject-linkage)
endif()

# Replaces the sources in <var> by batch files written under the binary folder, named after
# <target>. The sources under one top folder (the first folder below the one all of them share)
# share batches; a group of more than BEXO_UNITY_BATCH of them is split evenly, in path order.
function(bexo_unity var target)
  if(NOT BEXO_UNITY)
    return()
  endif()
  set(srcs ${${var}})
  list(SORT srcs)
  # The folder every source lies under.
  list(GET srcs 0 root)
  get_filename_component(root ${root} DIRECTORY)
  foreach(src IN LISTS srcs)
    while(TRUE)
      string(FIND "${src}" "${root}/" at)
      if(at EQUAL 0 OR root MATCHES "^/?$")
        break()
      endif()
      get_filename_component(root ${root} DIRECTORY)
    endwhile()
  endforeach()
  set(dirs)
  set(alone)
  foreach(src IN LISTS srcs)
    get_source_file_property(defs ${src} COMPILE_DEFINITIONS)
    if(defs)
      list(APPEND alone ${src})
      continue()
    endif()
    file(RELATIVE_PATH below ${root} ${src})
    string(REGEX REPLACE "/.*" "" top "${below}")
    set(dir ${root})
    if(NOT top STREQUAL below)
      set(dir ${root}/${top})
    endif()
    string(MAKE_C_IDENTIFIER "${dir}" key)
    list(APPEND dirs ${dir})
    list(APPEND files_${key} ${src})
  endforeach()
  list(REMOVE_DUPLICATES dirs)

  set(out ${alone})
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/unity/${target})
  foreach(dir IN LISTS dirs)
    string(MAKE_C_IDENTIFIER "${dir}" key)
    set(files ${files_${key}})
    list(LENGTH files n)
    math(EXPR batches "(${n} + ${BEXO_UNITY_BATCH} - 1) / ${BEXO_UNITY_BATCH}")
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
    string(MAKE_C_IDENTIFIER "${rel}" name)
    set(index 0)
    foreach(b RANGE 1 ${batches})
      # Even batches: the first n % batches of them take one file more.
      math(EXPR size "${n} / ${batches}")
      math(EXPR extra "${n} % ${batches}")
      if(b LESS_EQUAL extra)
        math(EXPR size "${size} + 1")
      endif()
      math(EXPR last "${index} + ${size} - 1")
      set(unit ${folder}/${name}_${b}.cpp)
      set(text "// Generated: a batch of ${rel}.\n")
      foreach(i RANGE ${index} ${last})
        list(GET files ${i} src)
        file(RELATIVE_PATH inc ${folder} ${src})
        string(APPEND text "#include \"${inc}\"\n")
      endforeach()
      math(EXPR index "${last} + 1")
      # Written only when its text changes, so a configure does not rebuild it.
      file(CONFIGURE OUTPUT ${unit} CONTENT "${text}" @ONLY)
      list(APPEND out ${unit})
    endforeach()
  endforeach()

  # Batches left from an earlier layout of the folders would only mislead a reader.
  file(GLOB stale ${folder}/*.cpp)
  foreach(f IN LISTS stale)
    if(NOT f IN_LIST out)
      file(REMOVE ${f})
    endif()
  endforeach()
  set(${var} ${out} PARENT_SCOPE)
endfunction()
