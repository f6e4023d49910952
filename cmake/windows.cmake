# The console realised on a Windows console: its own screen buffer, keys
# and the clock from the console's input. The entry point belongs to the
# executable.
crc16calc_library(windows USES crc16calc_platform crc16calc_keys crc16calc_streams EXCLUDE main_windows.cpp)

# crc16calc.exe, with its version resource; `cmake --build <dir> --target
# release_zip` makes crc16calc-<version>-windows-x86_64.zip beside it.
function(crc16calc_windows_executable)
  string(REPLACE "." "," version_commas "${PROJECT_VERSION}")
  configure_file(${PROJECT_SOURCE_DIR}/src/windows/version.rc.in ${PROJECT_BINARY_DIR}/version.rc @ONLY)
  set_source_files_properties(${PROJECT_BINARY_DIR}/version.rc PROPERTIES COMPILE_OPTIONS "-c65001")
  add_executable(crc16calc ${PROJECT_SOURCE_DIR}/src/windows/main_windows.cpp ${PROJECT_BINARY_DIR}/version.rc)
  target_link_libraries(crc16calc PRIVATE crc16calc_app crc16calc_cli crc16calc_calculator crc16calc_windows
                                          crc16calc_sound crc16calc_streams crc16calc_warnings)
  # The wide-character entry point: the arguments come as UTF-16.
  target_link_options(crc16calc PRIVATE -municode $<$<CONFIG:Release>:-s>)
  set_target_properties(crc16calc PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

  set(release crc16calc-${PROJECT_VERSION}-windows-x86_64)
  set(stage ${PROJECT_BINARY_DIR}/${release})
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/${release}.zip
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:crc16calc> ${stage}/crc16calc.exe
    COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/docs/README-windows.txt -DOUT=${stage}/README.txt
            -P ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
    COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/LICENSE -DOUT=${stage}/LICENSE.txt
            -P ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
    COMMAND ${CMAKE_COMMAND} -E chdir ${PROJECT_BINARY_DIR}
            ${CMAKE_COMMAND} -E tar cf ${release}.zip --format=zip ${release}
    DEPENDS crc16calc ${PROJECT_SOURCE_DIR}/docs/README-windows.txt ${PROJECT_SOURCE_DIR}/LICENSE
            ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
    VERBATIM)
  add_custom_target(release_zip DEPENDS ${PROJECT_BINARY_DIR}/${release}.zip)
endfunction()
