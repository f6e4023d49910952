# Installation and the Debian package: the executable, its manual page
# (compressed), its bash completion, the copyright file and the changelog,
# laid out as Debian policy wants them so that lintian has nothing to report.
# debian/ is the one source of the package's fields, copyright file,
# changelog and lintian overrides, for the package cpack makes and for the
# one debhelper makes.

include(GNUInstallDirs)
find_program(CRC16CALC_GZIP gzip REQUIRED)
option(CRC16CALC_INSTALL_PACKAGE_FILES
       "Install the copyright file, the changelog and lintian's overrides (off when debhelper installs them)" ON)
set(debian_dir ${PROJECT_SOURCE_DIR}/debian)

# A one-line field of the binary package in debian/control.
file(READ ${debian_dir}/control debian_control)
function(crc16calc_control_field variable field)
  if(NOT debian_control MATCHES "\n${field}: ([^\n]*)")
    message(FATAL_ERROR "debian/control has no ${field} field")
  endif()
  set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
crc16calc_control_field(CRC16CALC_MAINTAINER Maintainer)

# The manual page carries the version in its title line; a release that
# forgets to update it fails here rather than shipping a wrong page.
file(STRINGS ${PROJECT_SOURCE_DIR}/docs/crc16calc.1 manual_title REGEX "^\\.TH ")
if(NOT manual_title MATCHES "\"crc16calc ${PROJECT_VERSION}\"")
  message(FATAL_ERROR "docs/crc16calc.1: the .TH line must name \"crc16calc ${PROJECT_VERSION}\" (found: ${manual_title})")
endif()
# The same for the changelog's latest entry.
file(STRINGS ${debian_dir}/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^crc16calc \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "debian/changelog: the first entry must be for version ${PROJECT_VERSION} (found: ${changelog_top})")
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
  COMMAND ${CRC16CALC_GZIP} -9n -c ${debian_dir}/changelog > ${PROJECT_BINARY_DIR}/changelog.gz
  DEPENDS ${debian_dir}/changelog
  VERBATIM)
add_custom_target(crc16calc_docs ALL DEPENDS ${PROJECT_BINARY_DIR}/crc16calc.1.gz ${PROJECT_BINARY_DIR}/changelog.gz)

# The copyright file (Debian's machine-readable form) must carry LICENSE's
# copyright holder and, as its Expat licence text, what follows LICENSE's
# copyright line: each line indented by one blank, blank lines written " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
file(READ ${debian_dir}/copyright debian_copyright)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" license_holder "${license_text}")
set(license_holder "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^.*Copyright [^\n]*\n\n" "" license_text "${license_text}")
string(REGEX REPLACE "\n+$" "" license_text "${license_text}")
string(REGEX REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REGEX REPLACE "\n" "\n " license_text "${license_text}")
string(FIND "${debian_copyright}" "\nCopyright: ${license_holder}\n" holder_at)
string(FIND "${debian_copyright}" "\nLicense: Expat\n ${license_text}\n" licence_at)
if(NOT license_holder OR holder_at EQUAL -1 OR licence_at EQUAL -1)
  message(FATAL_ERROR "debian/copyright does not agree with LICENSE (copyright holder and Expat licence text)")
endif()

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
# bash-completion loads a command's completion on demand from this folder,
# by the command's name.
install(FILES ${PROJECT_SOURCE_DIR}/completion/crc16calc
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
if(CRC16CALC_INSTALL_PACKAGE_FILES)
  install(FILES ${debian_dir}/copyright ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # lintian's overrides belong only in the system's own /usr tree: the
  # package's or a distribution's. (file(INSTALL) adds DESTDIR itself.)
  install(CODE "
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      file(INSTALL \"${debian_dir}/crc16calc.lintian-overrides\"
           DESTINATION \"/usr/share/lintian/overrides\" RENAME crc16calc)
    endif()")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME crc16calc)
set(CPACK_PACKAGE_CONTACT "${CRC16CALC_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CRC16CALC_MAINTAINER}")
# The summary and the description of debian/control, its continuation
# lines without their leading blank (cpack puts it back).
if(NOT debian_control MATCHES "\nDescription: ([^\n]*)\n(( [^\n]*\n?)+)")
  message(FATAL_ERROR "debian/control has no Description field")
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_MATCH_1}")
string(REGEX REPLACE "(^|\n) " "\\1" CPACK_PACKAGE_DESCRIPTION "${CMAKE_MATCH_2}")
string(REGEX REPLACE "\n$" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
crc16calc_control_field(CPACK_DEBIAN_PACKAGE_SECTION Section)
crc16calc_control_field(CPACK_DEBIAN_PACKAGE_PRIORITY Priority)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The sound library is loaded at the first tone, so the shared library
# dependencies do not list it; without it the tool rings the terminal bell.
crc16calc_control_field(CPACK_DEBIAN_PACKAGE_RECOMMENDS Recommends)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# Directories in the package as Debian wants them (0755), whatever the
# umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
