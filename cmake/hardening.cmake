# The hardening a distribution builds its packages with, for the optimised
# build types (Release, RelWithDebInfo): fortified C library calls, stack
# protector, position-independent executables, a read-only global offset
# table resolved at start-up (full RELRO, bind now), and control-flow
# protection where the compiler has it for the target (x86). The sanitizer
# and fuzzing builds instrument the code their own way and go without.

option(CRC16CALC_HARDENING "Build Release and RelWithDebInfo with the distribution's hardening flags" ON)

if(CRC16CALC_HARDENING AND NOT CRC16CALC_SANITIZE AND NOT CRC16CALC_FUZZ)
  set(optimised "$<OR:$<CONFIG:Release>,$<CONFIG:RelWithDebInfo>>")
  # -U first: some compilers define _FORTIFY_SOURCE themselves, and a second
  # definition would be a warning.
  add_compile_options(
    "$<${optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2;-fstack-protector-strong;-fstack-clash-protection>")
  include(CheckCXXCompilerFlag)
  check_cxx_compiler_flag(-fcf-protection CRC16CALC_HAVE_CF_PROTECTION)
  if(CRC16CALC_HAVE_CF_PROTECTION)
    add_compile_options("$<${optimised}:-fcf-protection>")
  endif()
  add_link_options("$<${optimised}:LINKER:-z,relro;LINKER:-z,now>")
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
