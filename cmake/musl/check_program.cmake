# check_program.cmake: fails unless PROGRAM is linked statically against musl: no
# program interpreter (nothing is loaded at run time), musl's start-up (__init_libc)
# present and glibc's (__libc_setup_tls) absent. The musl build checks the command and
# test suites with it, so that its passing tests are known to have run on musl.
# Inputs (-D): PROGRAM, READELF, NM.
execute_process(COMMAND ${READELF} -lW ${PROGRAM} RESULT_VARIABLE status OUTPUT_VARIABLE headers)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${PROGRAM}")
endif()
if(headers MATCHES "INTERP")
  message(FATAL_ERROR "${PROGRAM} is linked dynamically:\n${headers}")
endif()
execute_process(COMMAND ${NM} ${PROGRAM} RESULT_VARIABLE status OUTPUT_VARIABLE symbols)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${PROGRAM}")
endif()
if(NOT symbols MATCHES " T __init_libc\n" OR symbols MATCHES " __libc_setup_tls\n")
  message(FATAL_ERROR "${PROGRAM} does not start with musl's start-up code")
endif()
