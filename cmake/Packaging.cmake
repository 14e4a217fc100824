# Debian packages, one per install component (`cpack -G DEB` in the build tree):
#   runtime -> tessik-sort         the window, the CLI, their desktop files and man pages
#   dev     -> libtessik-sort-dev  the header-only core, its CMake and pkg-config files

set(CPACK_PACKAGE_NAME tessik-sort)
set(CPACK_PACKAGE_VENDOR "The Tessik sort developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TESSIK_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackagingAtPackTime.cmake)
set(CPACK_COMPONENTS_ALL runtime dev)
# The permissions dpkg expects, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(TESSIK_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TESSIK_HOMEPAGE}")
endif()
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME tessik-sort)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION science)
# The Qt libraries come from the binaries' own links; the SVG plugins that
# draw the window's icon are loaded at run time, so they are named here, and
# so is the interpreter of the chart script; the script says which package
# to install when matplotlib is missing, so that one is only recommended.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libqt6svg6, python3")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "python3-matplotlib")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "Sort a million linked-list integers with the Tessik sort
A desktop tool that generates a doubly linked list of pseudo-random
integers and sorts it in place with the Tessik sort, a natural run-merge
sort, showing the comparisons, moves, time and run records it took.
.
It also brings the command-line tool tessik: 'tessik sort' sorts integers
from files or standard input, and 'tessik bench' times the Tessik sort
against other sorts on shapes of input.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libtessik-sort-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DEV_DESCRIPTION
  "Adaptive natural run-merge sorts for linked lists (C++20 headers)
A header-only C++20 library: tessik_sort, stable_tessik_sort and power_sort
sort std::list-like lists in place by relinking their nodes, optionally
counting the comparisons, moves and runs they make.
.
Use it with find_package(TessikSort) and the target Tessik::sort, or with
pkg-config as tessik-sort.")

# What Debian wants in each package's documentation folder: a machine-readable
# copyright file and the changelog in its format. Only the packages get them
# (EXCLUDE_FROM_ALL): an ordinary install leaves them out.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE _licence)
string(REGEX REPLACE "\n+$" "" _licence "${_licence}")
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" _ "${_licence}")
set(_holder "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^MIT License\n\nCopyright[^\n]*\n\n" "" _licence "${_licence}")
string(REGEX REPLACE "\n\n" "\n.\n" _licence "${_licence}")
string(REGEX REPLACE "\n" "\n " _licence " ${_licence}")
set(_source "")
if(TESSIK_HOMEPAGE)
  set(_source "Source: ${TESSIK_HOMEPAGE}\n")
endif()
file(WRITE ${CMAKE_BINARY_DIR}/deb/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: tessik-sort
Upstream-Contact: ${TESSIK_MAINTAINER}
${_source}
Files: *
Copyright: ${_holder}
License: Expat
${_licence}
")

# The changelog in Debian's form, made from CHANGELOG.md; one per package,
# as each names its package.
execute_process(COMMAND date -u -R -d "${TESSIK_RELEASE_DATE} 12:00"
  OUTPUT_VARIABLE _release_time OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md _changelog)
set(_entry "")
set(_in_version OFF)
foreach(line IN LISTS _changelog)
  if(line MATCHES "^## ")
    set(_in_version OFF)
    if(line MATCHES "^## ${_version_re} - ")
      set(_in_version ON)
    endif()
  elseif(_in_version)
    # Bullets become Debian's "  * ", their wrapped lines are indented to match;
    # the Markdown code quotes go.
    string(REPLACE "`" "" line "${line}")
    if(line MATCHES "^- ")
      string(REGEX REPLACE "^- " "  * " line "${line}")
      string(APPEND _entry "${line}\n")
    elseif(line MATCHES "^  [^ ]")
      string(APPEND _entry "  ${line}\n")
    endif()
  endif()
endforeach()
foreach(component runtime dev)
  string(TOUPPER ${component} _c)
  set(_pkg ${CPACK_DEBIAN_${_c}_PACKAGE_NAME})
  file(WRITE ${CMAKE_BINARY_DIR}/deb/${_pkg}/changelog
"${_pkg} (${PROJECT_VERSION}) unstable; urgency=medium

${_entry}
 -- ${TESSIK_MAINTAINER}  ${_release_time}
")
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/deb/${_pkg}/changelog.gz
    COMMAND gzip -9nf -k changelog
    DEPENDS ${CMAKE_BINARY_DIR}/deb/${_pkg}/changelog
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/deb/${_pkg}
    VERBATIM)
  list(APPEND _deb_docs ${CMAKE_BINARY_DIR}/deb/${_pkg}/changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/deb/copyright ${CMAKE_BINARY_DIR}/deb/${_pkg}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${_pkg} COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()
add_custom_target(tessik_deb_docs ALL DEPENDS ${_deb_docs})
# The changelog itself goes with the program.
install(FILES ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tessik-sort COMPONENT runtime)

include(CPack)
