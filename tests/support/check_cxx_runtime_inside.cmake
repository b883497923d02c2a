# check_cxx_runtime_inside.cmake: fails unless PROGRAM asks the dynamic loader for no
# C++ runtime (libstdc++, libgcc_s): the command is linked with them inside it
# (TRAWLEX_STATIC_CXX_RUNTIME), so that a short run does not pay for loading them. With
# WHOLE true it is one static position-independent file and asks for no library at all.
# Inputs (-D): PROGRAM, READELF, WHOLE.
execute_process(COMMAND ${READELF} -dW ${PROGRAM} RESULT_VARIABLE status OUTPUT_VARIABLE dynamic)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${PROGRAM}")
endif()
if(WHOLE)
  # A static position-independent program still has a dynamic section, for its own
  # relocations; it names no library there.
  if(NOT dynamic MATCHES "Dynamic section" OR dynamic MATCHES "\\(NEEDED\\)")
    message(FATAL_ERROR "${PROGRAM} is not one static position-independent file:\n${dynamic}")
  endif()
  return()
endif()
if(NOT dynamic MATCHES "\\(NEEDED\\)")
  message(FATAL_ERROR "${PROGRAM} names no shared library at all:\n${dynamic}")
endif()
if(dynamic MATCHES "libstdc\\+\\+|libgcc_s")
  message(FATAL_ERROR "${PROGRAM} loads its C++ runtime at run time:\n${dynamic}")
endif()
