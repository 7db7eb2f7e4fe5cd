# What is installed and how it is packaged: under a prefix the programs, their manual pages, the
# companions' bash completions, the JSON Schemas, the changelog and the copyright file (the Debian packages' own,
# from debian/, which dpkg-buildpackage builds); in a ZIP for Windows the programs, the README, the
# licence and the batch's manual page. Included by the top CMakeLists.txt.
include(GNUInstallDirs)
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
  set(CPACK_PACKAGE_NAME figures)
  set(CPACK_PACKAGE_VENDOR "The figures developers")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_STRIP_FILES ON)
  include(CPack)
  return()
endif()

# The manual pages and the changelog are installed compressed, as Debian wants them.
set(FIGURES_PAGES figures.1)
if(FIGURES_EXPLAIN)
  list(APPEND FIGURES_PAGES figures-explain.1)
endif()
if(FIGURES_BATCH)
  list(APPEND FIGURES_PAGES figures-batch.1)
endif()
set(FIGURES_COMPRESSED)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
foreach(source ${FIGURES_PAGES} changelog)
  if(source STREQUAL changelog)
    set(input ${PROJECT_SOURCE_DIR}/debian/changelog)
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
install(FILES ${CMAKE_BINARY_DIR}/package/changelog.gz ${PROJECT_SOURCE_DIR}/debian/copyright
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The JSON Schemas of figures-explain's, figures-batch's and the Python module's JSON, side by
# side, since the others refer to figures-explain's by its name.
install(FILES ${PROJECT_SOURCE_DIR}/doc/figures-explain.schema.json
  ${PROJECT_SOURCE_DIR}/doc/figures-batch.schema.json
  ${PROJECT_SOURCE_DIR}/doc/figures-python.schema.json
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
