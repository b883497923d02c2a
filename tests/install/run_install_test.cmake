# run_install_test.cmake: installs the build tree into a fresh prefix, builds the
# consumer project against the installed ere (CMake package and pkg-config) with the
# build's own compilers and flags, and runs both programs.
# Inputs (-D): those of install_steps.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/install_steps.cmake)

install_and_check(include/ere.h ${LIBDIR}/libere.a ${LIBDIR}/cmake/ere/ereConfig.cmake
                  ${LIBDIR}/cmake/ere/ereConfigVersion.cmake ${LIBDIR}/pkgconfig/ere.pc)
build_and_run_consumer(consumer PROGRAMS ere_consumer_cmake ere_consumer_pkgconfig)
