# Installs the built library into a private prefix, then configures, builds
# and runs the consumer example against the installed package alone.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix
  RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "install failed: ${rc}")
endif()
# The library's internal headers are not part of the package: neither
# detail/ nor the operating-system layer, of which the program's entry
# macro alone is public.
if(EXISTS ${WORK_DIR}/prefix/include/duvuro/detail)
  message(FATAL_ERROR "internal headers were installed: ${WORK_DIR}/prefix/include/duvuro/detail")
endif()
file(GLOB_RECURSE os_files RELATIVE ${WORK_DIR}/prefix/include/duvuro/os ${WORK_DIR}/prefix/include/duvuro/os/*)
if(NOT os_files STREQUAL "guentry.h")
  message(FATAL_ERROR "the installed duvuro/os/ holds '${os_files}', not guentry.h alone")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/consumer -B ${WORK_DIR}/build
  -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix
  RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "consumer configure failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "consumer build failed: ${rc}")
endif()
execute_process(COMMAND ${WORK_DIR}/build/consumer RESULT_VARIABLE rc OUTPUT_VARIABLE out)
message(STATUS "consumer said: ${out}")
if(rc OR NOT out MATCHES "consumer: ok")
  message(FATAL_ERROR "consumer run failed: ${rc}")
endif()
