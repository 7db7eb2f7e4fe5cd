# Fails unless the manual page and the changelog carry the project's version.
#   cmake -DVERSION=x.y.z -DSOURCE=<project folder> -P version_check.cmake
file(STRINGS "${SOURCE}/doc/figures.1" title REGEX "^\\.TH ")
if(NOT title MATCHES "\"figures ${VERSION}\"")
  message(FATAL_ERROR "doc/figures.1 does not name version ${VERSION}: ${title}")
endif()
file(STRINGS "${SOURCE}/CHANGELOG.md" entries REGEX "^## ")
list(GET entries 0 newest)
if(NOT newest MATCHES "^## ${VERSION} ")
  message(FATAL_ERROR "the newest CHANGELOG.md entry is not ${VERSION}: ${newest}")
endif()
