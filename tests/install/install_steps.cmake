# install_steps.cmake: the steps both install tests take, included by each: run a
# command or fail with its output, install the build tree into a fresh prefix and check
# files are there, and build and run a consumer project against that prefix (CMake
# package and pkg-config) with the build's own compilers, flags and toolchain file
# (the musl build: with the C++ runtime that build made).
# Inputs (-D): BUILD_DIR, WORK_DIR, SOURCE_DIR, GENERATOR, C_COMPILER, CXX_COMPILER,
# C_FLAGS, LINKER_FLAGS, LIBDIR, TOOLCHAIN_FILE, MUSL_RUNTIME (both may be empty).
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)

# Installs into ${prefix} and fails unless every file named (relative to it) is there.
function(install_and_check)
  file(REMOVE_RECURSE ${WORK_DIR})
  run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
  foreach(file ${ARGN})
    if(NOT EXISTS ${prefix}/${file})
      message(FATAL_ERROR "not installed: ${file}")
    endif()
  endforeach()
endfunction()

# Builds the consumer project in ${SOURCE_DIR}/<project> and runs each program named
# after it with the arguments after ARGS; each must print "ok".
function(build_and_run_consumer project)
  cmake_parse_arguments(PARSE_ARGV 1 consumer "" "" "PROGRAMS;ARGS")
  set(toolchain "")
  if(TOOLCHAIN_FILE)
    list(APPEND toolchain -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
  endif()
  if(MUSL_RUNTIME)
    list(APPEND toolchain -DTRAWLEX_MUSL_RUNTIME=${MUSL_RUNTIME})
  endif()
  set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
  run("consumer configure" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/${project} -B ${WORK_DIR}/consumer
      -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${C_COMPILER}
      -DCMAKE_CXX_COMPILER=${CXX_COMPILER} "-DCMAKE_C_FLAGS=${C_FLAGS}"
      "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}" ${toolchain})
  run("consumer build" ${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)
  foreach(program ${consumer_PROGRAMS})
    run("${program}" ${WORK_DIR}/consumer/${program} ${consumer_ARGS})
    if(NOT last_output STREQUAL "ok\n")
      message(FATAL_ERROR "${program} printed: ${last_output}")
    endif()
  endforeach()
endfunction()
