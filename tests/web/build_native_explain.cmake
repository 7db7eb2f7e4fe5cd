# Builds figures-explain for this machine (not for the browser), so that the page can be
# compared with it.
#
#   cmake -DSOURCE=<project> -DBINARY=<build folder> -P build_native_explain.cmake

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -DBUILD_TESTING=OFF
          -DCMAKE_BUILD_TYPE=Release
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring the native build failed")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${BINARY} --target figures-explain --parallel
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "building figures-explain failed")
endif()
