# The layering tests of the cases in `layering_cases` (library, may,
# header, ...): each compiles one #include with the include path that
# library gives, as a target of its own left out of the normal build.
set(index 0)
list(LENGTH layering_cases length)
while(index LESS length)
  math(EXPR may_at "${index} + 1")
  math(EXPR header_at "${index} + 2")
  list(GET layering_cases ${index} library)
  list(GET layering_cases ${may_at} may)
  list(GET layering_cases ${header_at} header)
  math(EXPR index "${index} + 3")

  # A misspelt header would never be found and pass as forbidden.
  if(NOT EXISTS ${PROJECT_SOURCE_DIR}/src/${header})
    message(FATAL_ERROR "layering case names a header that does not exist: ${header}")
  endif()
  string(MAKE_C_IDENTIFIER "${library}_${header}" name)
  set(target layering_${name})
  add_library(${target} OBJECT EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/include_one_header.cpp)
  target_link_libraries(${target} PRIVATE ${library})
  target_compile_definitions(${target} PRIVATE CRC16CALC_HEADER="${header}")

  string(REPLACE "." "\\." header_pattern "${header}")
  if(may)
    set(test_name "Layering.${library}_may_include_${header}")
  else()
    set(test_name "Layering.${library}_may_not_include_${header}")
  endif()
  add_test(NAME ${test_name} COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${target})
  set_tests_properties(${test_name} PROPERTIES RESOURCE_LOCK crc16calc_build_tree LABELS layering TIMEOUT 120)
  if(NOT may)
    set_tests_properties(${test_name} PROPERTIES
      PASS_REGULAR_EXPRESSION "${header_pattern}'?:? (No such file or directory|file not found)")
  endif()
endwhile()
