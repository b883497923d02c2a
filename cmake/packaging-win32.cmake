# Packaging of the real Win32 console build (the win32 preset): `cpack` in its build
# directory makes trawlex-<version>-win32.zip with what `cmake --install` puts there
# (bin/trawlex.exe; lib/libere.a, lib/librovel.a with their CMake and pkg-config
# files; include/ere.h, include/rovel.h; the man page) and doc/trawlex.txt, the man
# page as plain text with Windows line ends, made at build time by groff.
find_program(TRAWLEX_GROFF groff REQUIRED)
set(manual_text ${CMAKE_CURRENT_BINARY_DIR}/trawlex.txt)
add_custom_command(OUTPUT ${manual_text}
  COMMAND ${CMAKE_COMMAND} -DGROFF=${TRAWLEX_GROFF} -DPAGE=${PROJECT_SOURCE_DIR}/docs/trawlex.1
          -DOUT=${manual_text} -P ${PROJECT_SOURCE_DIR}/cmake/manual-text.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/trawlex.1 ${PROJECT_SOURCE_DIR}/cmake/manual-text.cmake
  COMMENT "Plain-text manual trawlex.txt")
add_custom_target(trawlex_manual_text ALL DEPENDS ${manual_text})
install(FILES ${manual_text} DESTINATION doc)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME trawlex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME trawlex-${PROJECT_VERSION}-win32)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
