# toolchain.cmake: the musl build (the musl preset): the whole tree, its tests and
# GoogleTest built and run against musl instead of glibc. The system's gcc and g++
# compile against musl's headers (Debian's musl-dev) and a libstdc++ built for musl
# from Debian's GCC sources (build_libstdcxx.sh, run here once per build tree into
# TRAWLEX_MUSL_RUNTIME), never /usr/include. Every program is linked statically with
# -nostdlib from musl's start files and libc.a, GCC's crtbeginT/crtend and libgcc,
# and LLVM's libunwind as the unwinder (GCC's libgcc_eh asks glibc's _dl_find_object);
# nothing of glibc comes in. Sets TRAWLEX_MUSL for the tree.
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(TRAWLEX_MUSL ON)

set(musl_include /usr/include/x86_64-linux-musl)
set(musl_lib /usr/lib/x86_64-linux-musl)
if(NOT EXISTS ${musl_include}/stdio.h OR NOT EXISTS ${musl_lib}/libc.a)
  message(FATAL_ERROR "musl toolchain: musl's headers and libc.a are not installed (Debian: musl-tools)")
endif()
file(GLOB unwind_candidates /usr/lib/llvm-*/lib/libunwind.a)
if(NOT unwind_candidates)
  message(FATAL_ERROR "musl toolchain: LLVM's libunwind.a is not installed (Debian: libunwind-14-dev)")
endif()
list(GET unwind_candidates -1 unwind)

# The C++ runtime, built on the first configure; try_compile projects reuse it.
if(NOT TRAWLEX_MUSL_RUNTIME)
  set(TRAWLEX_MUSL_RUNTIME ${CMAKE_BINARY_DIR}/musl-runtime)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TRAWLEX_MUSL_RUNTIME)
execute_process(COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/build_libstdcxx.sh ${TRAWLEX_MUSL_RUNTIME}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "musl toolchain: building libstdc++ for musl failed")
endif()
set(runtime ${TRAWLEX_MUSL_RUNTIME}/root)
file(GLOB cxx_include ${runtime}/include/c++/*)

# gcc_file(<out> <name>): a file of the system's GCC installation.
function(gcc_file out name)
  execute_process(COMMAND gcc -print-file-name=${name} OUTPUT_VARIABLE path
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${out} ${path} PARENT_SCOPE)
endfunction()
gcc_file(gcc_include include)
gcc_file(crtbegin crtbeginT.o)
gcc_file(crtend crtend.o)
gcc_file(libgcc libgcc.a)

# The kernel's interface headers (linux/, asm/: Debian's linux-libc-dev) belong to no C
# library; musl's builds take them as they are, beside musl's own headers.
set(kernel_include ${TRAWLEX_MUSL_RUNTIME}/kernel-include)
file(MAKE_DIRECTORY ${kernel_include})
foreach(link linux:/usr/include/linux asm-generic:/usr/include/asm-generic
             asm:/usr/include/x86_64-linux-gnu/asm)
  string(REPLACE ":" ";" parts ${link})
  list(GET parts 0 name)
  list(GET parts 1 target)
  if(NOT EXISTS ${kernel_include}/${name})
    file(CREATE_LINK ${target} ${kernel_include}/${name} SYMBOLIC)
  endif()
endforeach()

set(CMAKE_C_FLAGS_INIT
  "-nostdinc -isystem ${musl_include} -isystem ${kernel_include} -isystem ${gcc_include}")
# The C++ library's wrappers of the C headers come first: they include_next musl's.
set(CMAKE_CXX_FLAGS_INIT
  "-nostdinc -isystem ${cxx_include} -isystem ${cxx_include}/x86_64-linux-musl ${CMAKE_C_FLAGS_INIT}")

# --eh-frame-hdr: the unwinder finds the frame tables of a static program through it.
# -z stack-size: musl gives a new thread the stack size written in the program (its
# own default is 128 KiB); the command's search threads keep a read block and line
# buffers in their frames and start through std::thread, which cannot ask for a size,
# so they get the 8 MiB that glibc's threads have by default.
foreach(lang C CXX)
  set(CMAKE_${lang}_LINK_EXECUTABLE "<CMAKE_${lang}_COMPILER> <FLAGS> <CMAKE_${lang}_LINK_FLAGS> <LINK_FLAGS> -static -nostdlib -Wl,--eh-frame-hdr -Wl,-z,stack-size=8388608 ${musl_lib}/crt1.o ${musl_lib}/crti.o ${crtbegin} <OBJECTS> -o <TARGET> -L${musl_lib} <LINK_LIBRARIES> ${runtime}/lib/libstdc++.a ${unwind} ${runtime}/lib/libfprintf_chk.a -lc ${libgcc} ${crtend} ${musl_lib}/crtn.o")
endforeach()
