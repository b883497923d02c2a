# run_command_install_test.cmake: installs the build tree into a fresh prefix,
# checks the command's and rovel's files are there, runs the installed trawlex, and
# builds and runs a C program against the installed rovel (CMake package and
# pkg-config) with the build's own compilers and flags.
# Inputs (-D): those of install_steps.cmake, and BINDIR, MANDIR.
include(${CMAKE_CURRENT_LIST_DIR}/install_steps.cmake)

install_and_check(${BINDIR}/trawlex ${MANDIR}/man1/trawlex.1 include/rovel.h
                  ${LIBDIR}/librovel.a ${LIBDIR}/cmake/rovel/rovelConfig.cmake
                  ${LIBDIR}/cmake/rovel/rovelConfigVersion.cmake ${LIBDIR}/pkgconfig/rovel.pc)

file(WRITE ${WORK_DIR}/sample.txt "one\ntwo\nthree\n")
run("installed trawlex" ${prefix}/${BINDIR}/trawlex -c -A t ${WORK_DIR}/sample.txt)
if(NOT last_output STREQUAL "      2\n")
  message(FATAL_ERROR "installed trawlex printed: ${last_output}")
endif()

build_and_run_consumer(rovel_consumer PROGRAMS rovel_consumer_cmake rovel_consumer_pkgconfig
                       ARGS ${prefix})
