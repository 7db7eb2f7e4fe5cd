# What is installed and how it is packaged: the programs, their manual pages, the companions'
# bash completions, the changelog and the copyright file for a Debian package; the programs, the
# README, the licence and the batch's manual page in a ZIP for Windows. Included by the top
# CMakeLists.txt.
include(GNUInstallDirs)
set(FIGURES_MAINTAINER "The figures developers <figures-developers@example.org>" CACHE STRING
  "The package's maintainer, as: Name <address>")
if(WIN32)
  # The Windows package is a folder to unpack anywhere: the programs, the README and the licence,
  # and figures-batch's manual page as it is.
  install(TARGETS figures RUNTIME DESTINATION .)
  if(FIGURES_EXPLAIN)
    install(TARGETS figures-explain RUNTIME DESTINATION .)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  if(FIGURES_BATCH)
    install(TARGETS figures-batch RUNTIME DESTINATION .)
    install(FILES ${PROJECT_SOURCE_DIR}/doc/figures-batch.1 DESTINATION .)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  # The manual pages and the changelog are installed compressed, as Debian wants them, and the
  # licence as a machine-readable copyright file.
  set(FIGURES_PAGES figures.1)
  if(FIGURES_EXPLAIN)
    list(APPEND FIGURES_PAGES figures-explain.1)
  endif()
  if(FIGURES_BATCH)
    list(APPEND FIGURES_PAGES figures-batch.1)
  endif()
  set(FIGURES_COMPRESSED)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/package/changelog
    COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/CHANGELOG.md
            -DOUTPUT=${CMAKE_BINARY_DIR}/package/changelog "-DMAINTAINER=${FIGURES_MAINTAINER}"
            -P ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake
    VERBATIM)
  foreach(source ${FIGURES_PAGES} changelog)
    if(source STREQUAL changelog)
      set(input ${CMAKE_BINARY_DIR}/package/changelog)
    else()
      set(input ${PROJECT_SOURCE_DIR}/doc/${source})
    endif()
    set(output ${CMAKE_BINARY_DIR}/package/${source}.gz)
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output}
              -P ${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake
      DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake
      VERBATIM)
    list(APPEND FIGURES_COMPRESSED ${output})
  endforeach()
  add_custom_target(figures_package_files ALL DEPENDS ${FIGURES_COMPRESSED})
  # The licence's text from its permission notice on, indented as the copyright format wants.
  file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE licence)
  set(FIGURES_LICENSE_TEXT)
  set(started OFF)
  foreach(line IN LISTS licence)
    if(line MATCHES "^Permission")
      set(started ON)
    endif()
    if(NOT started)
      continue()
    elseif(line STREQUAL "")
      string(APPEND FIGURES_LICENSE_TEXT "\n .")
    else()
      string(APPEND FIGURES_LICENSE_TEXT "\n ${line}")
    endif()
  endforeach()
  string(REGEX REPLACE "^\n" "" FIGURES_LICENSE_TEXT "${FIGURES_LICENSE_TEXT}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/copyright.in ${CMAKE_BINARY_DIR}/package/copyright @ONLY)

  install(TARGETS figures RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(FIGURES_EXPLAIN)
    install(TARGETS figures-explain RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
  if(FIGURES_BATCH)
    install(TARGETS figures-batch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
  foreach(page ${FIGURES_PAGES})
    install(FILES ${CMAKE_BINARY_DIR}/package/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  # The companions' bash completions, named after their programs, where bash-completion loads
  # them on first use.
  set(FIGURES_COMPLETIONS)
  if(FIGURES_EXPLAIN)
    list(APPEND FIGURES_COMPLETIONS ${PROJECT_SOURCE_DIR}/completions/figures-explain)
  endif()
  if(FIGURES_BATCH)
    list(APPEND FIGURES_COMPLETIONS ${PROJECT_SOURCE_DIR}/completions/figures-batch)
  endif()
  if(FIGURES_COMPLETIONS)
    install(FILES ${FIGURES_COMPLETIONS}
      DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  endif()
  install(FILES ${CMAKE_BINARY_DIR}/package/changelog.gz ${CMAKE_BINARY_DIR}/package/copyright
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME figures)
set(CPACK_PACKAGE_VENDOR "The figures developers")
set(CPACK_PACKAGE_CONTACT "${FIGURES_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The Debian description after its summary line, in lines under 80 columns.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "figures reads a picture drawn with characters from test.dat in the current
directory, traces its figures of filled cells and writes one line of two
numbers to test.res. It takes no arguments and prints nothing on success. On a
failure (a file it cannot read or write, a header count that is no number, a
picture too large for its grid) it prints one fixed stop message and exits
with the failure's code.
.
The companion figures-explain shows how a picture is read, walked and summed
up, and warns of likely mistakes in it; figures-batch runs figures in many
folders in one process and reports those that did not complete.")
if(NOT WIN32)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_STRIP_FILES ON)
# The dependencies are read off the built programs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
