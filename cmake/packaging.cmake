# Installation and the Debian package: the executable, its manual page
# (compressed), the copyright file and the changelog, laid out as Debian
# policy wants them so that lintian has nothing to report.

include(GNUInstallDirs)
set(CRC16CALC_MAINTAINER "crc16calc maintainers <maintainers@users.noreply.c-seed-7bc56547.example>")
find_program(CRC16CALC_GZIP gzip REQUIRED)

# The manual page carries the version in its title line; a release that
# forgets to update it fails here rather than shipping a wrong page.
file(STRINGS ${PROJECT_SOURCE_DIR}/docs/crc16calc.1 manual_title REGEX "^\\.TH ")
if(NOT manual_title MATCHES "\"crc16calc ${PROJECT_VERSION}\"")
  message(FATAL_ERROR "docs/crc16calc.1: the .TH line must name \"crc16calc ${PROJECT_VERSION}\" (found: ${manual_title})")
endif()
# The same for the changelog's latest entry.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^crc16calc \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog: the first entry must be for version ${PROJECT_VERSION} (found: ${changelog_top})")
endif()

# gzip -n leaves out the name and time stamp, so that the package is the same
# from one build to the next.
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/crc16calc.1.gz
  COMMAND ${CRC16CALC_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/docs/crc16calc.1 > ${PROJECT_BINARY_DIR}/crc16calc.1.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/crc16calc.1
  VERBATIM)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
  COMMAND ${CRC16CALC_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${PROJECT_BINARY_DIR}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(crc16calc_docs ALL DEPENDS ${PROJECT_BINARY_DIR}/crc16calc.1.gz ${PROJECT_BINARY_DIR}/changelog.gz)

# The copyright file in Debian's machine-readable form, its licence text
# taken from LICENSE (what follows the copyright line), each line indented
# by one blank and blank lines written as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
string(REGEX REPLACE "^.*Copyright [^\n]*\n\n" "" license_text "${license_text}")
string(REGEX REPLACE "\n+$" "" license_text "${license_text}")
string(REGEX REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REGEX REPLACE "\n" "\n " license_text "${license_text}")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: crc16calc
Upstream-Contact: ${CRC16CALC_MAINTAINER}

Files: *
Copyright: 2026 The crc16calc authors
License: Expat

License: Expat
 ${license_text}
" @ONLY)

install(TARGETS crc16calc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (cmake --install --strip, and the package) also drops
# the compiler's notes, which nothing reads at run time.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/crc16calc\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES ${PROJECT_BINARY_DIR}/crc16calc.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/copyright ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# lintian's overrides belong only in the system's own /usr tree: the
# package's or a distribution's. (file(INSTALL) adds DESTDIR itself.)
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    file(INSTALL \"${PROJECT_SOURCE_DIR}/packaging/lintian-overrides\"
         DESTINATION \"/usr/share/lintian/overrides\" RENAME crc16calc)
  endif()")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME crc16calc)
set(CPACK_PACKAGE_CONTACT "${CRC16CALC_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CRC16CALC_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "CRC-16 of MODBUS read requests on an emulated PC console")
set(CPACK_PACKAGE_DESCRIPTION
    "crc16calc computes the CRC-16 that closes a MODBUS (JBUS) request reading
words, for automation technicians who build or check such frames by hand.
The slave number, the function code, the address of the first word and the
number of words are typed one by one; the tool lists the six bytes of the
request and shows their CRC-16 (CRC-16/MODBUS: reflected polynomial 0xA001,
initial value 0xFFFF, no final XOR) in decimal and in hexadecimal, the two
bytes in the order they follow the request on the line.
.
Its screens are in French, on an emulated 80 x 25 PC colour text console
drawn in the terminal. Without a terminal it reads its keys from standard
input and writes the last screen to standard output.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The sound library is loaded at the first tone, so the shared library
# dependencies do not list it; without it the tool rings the terminal bell.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libasound2t64 | libasound2")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# Directories in the package as Debian wants them (0755), whatever the
# umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
