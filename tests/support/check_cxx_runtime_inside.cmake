# check_cxx_runtime_inside.cmake: fails unless PROGRAM asks the dynamic loader for no
# C++ runtime (libstdc++, libgcc_s): the command is linked with them inside it
# (TRAWLEX_STATIC_CXX_RUNTIME), so that a short run does not pay for loading them.
# Inputs (-D): PROGRAM, READELF.
execute_process(COMMAND ${READELF} -dW ${PROGRAM} RESULT_VARIABLE status OUTPUT_VARIABLE dynamic)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${PROGRAM}")
endif()
if(NOT dynamic MATCHES "\\(NEEDED\\)")
  message(FATAL_ERROR "${PROGRAM} names no shared library at all:\n${dynamic}")
endif()
if(dynamic MATCHES "libstdc\\+\\+|libgcc_s")
  message(FATAL_ERROR "${PROGRAM} loads its C++ runtime at run time:\n${dynamic}")
endif()
