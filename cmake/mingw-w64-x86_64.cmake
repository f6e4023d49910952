# Cross-building the Windows executable on Linux with MinGW-w64 (the posix
# threads flavour, for std::thread): cmake -DCMAKE_TOOLCHAIN_FILE=this file.
# Tests built this way run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_prefix x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_prefix}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs are started through Wine, quietly.
find_program(CRC16CALC_WINE wine)
if(CRC16CALC_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CRC16CALC_WINE})
endif()
