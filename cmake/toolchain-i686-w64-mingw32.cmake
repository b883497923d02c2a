# Cross build for 32-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-i686-win32,
# installed by .ci/install-win32-tools): the win32 preset. The win32 thread model is
# chosen over posix because the command has one thread: nothing links winpthreads.
# Executables are linked statically (libgcc, libstdc++), so trawlex.exe needs nothing
# but the DLLs of Windows itself. SSE2 is assumed, as every Windows since 8 requires.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(TRAWLEX_MINGW_PREFIX i686-w64-mingw32)
find_program(CMAKE_C_COMPILER ${TRAWLEX_MINGW_PREFIX}-gcc-win32)
find_program(CMAKE_CXX_COMPILER ${TRAWLEX_MINGW_PREFIX}-g++-win32)
find_program(CMAKE_RC_COMPILER ${TRAWLEX_MINGW_PREFIX}-windres)
if(NOT CMAKE_C_COMPILER OR NOT CMAKE_CXX_COMPILER)
  message(FATAL_ERROR "No ${TRAWLEX_MINGW_PREFIX}-g++-win32: run .ci/install-win32-tools "
                      "(as root) to install Debian's MinGW-w64 and Wine")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${TRAWLEX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_C_FLAGS_INIT "-msse2")
set(CMAKE_CXX_FLAGS_INIT "-msse2")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
