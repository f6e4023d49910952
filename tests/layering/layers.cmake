# The layers: each library of src/ and the libraries it may use directly
# (the table of ARCHITECTURE.md). What it may use through them follows.
# Every folder of src/ has a row; a row of a library that this system does
# not build (terminal and sound's ALSA on Windows, windows on Linux) is
# checked where it is built.
set(crc16calc_layers
  "platform:"
  "keys:platform"
  "streams:platform"
  "console:platform"
  "in_memory:console"
  "modbus:"
  "calculator:console"
  "terminal:platform,keys"
  "sound:platform"
  "windows:platform,keys,streams"
  "app:calculator,streams,sound"
  "cli:modbus,streams")

# The layering tests: for each library built here, one compilation with the
# include path its own sources get, which checks with __has_include that it
# sees a header of every library it may use, directly or through another,
# and of no other. A target of its own left out of the normal build; each
# test builds one, one at a time since they share the build tree.
function(crc16calc_layering_tests)
  # The direct uses of each row, and the check that every folder has one.
  set(libraries)
  foreach(row ${crc16calc_layers})
    string(REPLACE ":" ";" parts "${row}")
    list(GET parts 0 library)
    list(LENGTH parts count)
    set(uses_${library})
    if(count GREATER 1)
      list(GET parts 1 uses)
      string(REPLACE "," ";" uses_${library} "${uses}")
    endif()
    list(APPEND libraries ${library})
  endforeach()
  file(GLOB folders LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/src/*)
  foreach(folder ${folders})
    if(IS_DIRECTORY ${folder})
      get_filename_component(name ${folder} NAME)
      if(NOT name IN_LIST libraries)
        message(FATAL_ERROR "src/${name}/ has no row in tests/layering/layers.cmake")
      endif()
    endif()
  endforeach()

  foreach(library ${libraries})
    if(NOT TARGET crc16calc_${library})
      continue()
    endif()
    # What it may use, through the libraries it uses too.
    set(allowed ${uses_${library}})
    set(index 0)
    list(LENGTH allowed length)
    while(index LESS length)
      list(GET allowed ${index} used)
      foreach(further ${uses_${used}})
        if(NOT further IN_LIST allowed)
          list(APPEND allowed ${further})
        endif()
      endforeach()
      math(EXPR index "${index} + 1")
      list(LENGTH allowed length)
    endwhile()

    set(checks "// What crc16calc_${library}'s sources may include, and what not.\n")
    foreach(other ${libraries})
      if(other STREQUAL library OR NOT TARGET crc16calc_${other})
        continue()
      endif()
      # One header of the other library, as its users name it.
      file(GLOB headers RELATIVE ${CMAKE_BINARY_DIR}/layers/crc16calc_${other}
           ${CMAKE_BINARY_DIR}/layers/crc16calc_${other}/${other}/*.hpp)
      list(SORT headers)
      list(GET headers 0 header)
      if(other IN_LIST allowed)
        string(APPEND checks "#if !__has_include(\"${header}\")\n"
               "#error \"crc16calc_${library} may use crc16calc_${other} but does not see ${header}\"\n#endif\n")
      else()
        string(APPEND checks "#if __has_include(\"${header}\")\n"
               "#error \"crc16calc_${library} may not use crc16calc_${other} but sees ${header}\"\n#endif\n")
      endif()
    endforeach()
    set(source ${CMAKE_CURRENT_BINARY_DIR}/layering_${library}.cpp)
    file(WRITE ${source}.new "${checks}")
    file(COPY_FILE ${source}.new ${source} ONLY_IF_DIFFERENT)

    set(target layering_${library})
    add_library(${target} OBJECT EXCLUDE_FROM_ALL ${source})
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:crc16calc_${library},INCLUDE_DIRECTORIES>)
    set(test_name "Layering.crc16calc_${library}_sees_only_what_it_may_use")
    add_test(NAME ${test_name} COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${target})
    set_tests_properties(${test_name} PROPERTIES RESOURCE_LOCK crc16calc_build_tree LABELS layering TIMEOUT 120)
  endforeach()
endfunction()
