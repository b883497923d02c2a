# run_command_install_test.cmake: installs the build tree into a fresh prefix,
# checks the command's and rovel's files are there, runs the installed trawlex, and
# builds and runs a C program against the installed rovel (CMake package and
# pkg-config) with the build's own compilers and flags.
# Inputs (-D): BUILD_DIR, WORK_DIR, SOURCE_DIR, GENERATOR, C_COMPILER, CXX_COMPILER,
# C_FLAGS, LINKER_FLAGS, LIBDIR, TOOLCHAIN_FILE, MUSL_RUNTIME (both may be empty), BINDIR, MANDIR.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
# The consumer is built with this build's toolchain file too (the musl build: with the
# C++ runtime that build made).
set(toolchain "")
if(TOOLCHAIN_FILE)
  list(APPEND toolchain -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
endif()
if(MUSL_RUNTIME)
  list(APPEND toolchain -DTRAWLEX_MUSL_RUNTIME=${MUSL_RUNTIME})
endif()
file(REMOVE_RECURSE ${WORK_DIR})

run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(file ${BINDIR}/trawlex ${MANDIR}/man1/trawlex.1 include/rovel.h ${LIBDIR}/librovel.a
             ${LIBDIR}/cmake/rovel/rovelConfig.cmake ${LIBDIR}/cmake/rovel/rovelConfigVersion.cmake
             ${LIBDIR}/pkgconfig/rovel.pc)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

file(WRITE ${WORK_DIR}/sample.txt "one\ntwo\nthree\n")
run("installed trawlex" ${prefix}/${BINDIR}/trawlex -c -A t ${WORK_DIR}/sample.txt)
if(NOT last_output STREQUAL "      2\n")
  message(FATAL_ERROR "installed trawlex printed: ${last_output}")
endif()

set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
run("consumer configure" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/rovel_consumer -B ${WORK_DIR}/consumer -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    "-DCMAKE_C_FLAGS=${C_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}" ${toolchain})
run("consumer build" ${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)
foreach(program rovel_consumer_cmake rovel_consumer_pkgconfig)
  run("${program}" ${WORK_DIR}/consumer/${program} ${prefix})
  if(NOT last_output STREQUAL "ok\n")
    message(FATAL_ERROR "${program} printed: ${last_output}")
  endif()
endforeach()
