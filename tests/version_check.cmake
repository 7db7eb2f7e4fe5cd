# Fails unless the manual pages and the changelog carry the project's version.
#   cmake -DVERSION=x.y.z -DSOURCE=<project folder> -P version_check.cmake
foreach(page figures.1 figures-explain.1 figures-batch.1)
  file(STRINGS "${SOURCE}/doc/${page}" title REGEX "^\\.TH ")
  if(NOT title MATCHES "\"figures ${VERSION}\"")
    message(FATAL_ERROR "doc/${page} does not name version ${VERSION}: ${title}")
  endif()
endforeach()
file(STRINGS "${SOURCE}/CHANGELOG.md" entries REGEX "^## ")
list(GET entries 0 newest)
if(NOT newest MATCHES "^## ${VERSION} ")
  message(FATAL_ERROR "the newest CHANGELOG.md entry is not ${VERSION}: ${newest}")
endif()
