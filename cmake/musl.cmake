# musl.cmake: toolchain of the programs built against musl instead of glibc (the musl
# preset builds the command with it in a nested build: TRAWLEX_MUSL_PROGRAMS in the top
# CMakeLists.txt). clang compiles against musl's C headers (Debian's musl-dev) and
# libc++'s C++ headers, never /usr/include; every program is linked statically with
# -nostdlib from musl's start files and libc.a, clang's crtbegin/crtend and builtins,
# and libc++abi and LLVM's libunwind for the C++ language runtime, so nothing of glibc
# comes in. libc++'s own library is left out: Debian builds it against glibc (its
# locale code reads glibc's locale record), so its templates are instantiated from the
# headers instead (_LIBCPP_DISABLE_EXTERN_TEMPLATE). Code that needs more of it (the
# GoogleTest suites, whose streams need its locale code) cannot link here.
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)

set(musl_include /usr/include/x86_64-linux-musl)
set(musl_lib /usr/lib/x86_64-linux-musl)
if(NOT EXISTS ${musl_include}/stdio.h OR NOT EXISTS ${musl_lib}/libc.a)
  message(FATAL_ERROR "musl.cmake: musl's headers and libc.a are not installed (Debian: musl-dev)")
endif()

# clang_file(<out> <name> [options]): where clang finds a file of its installation.
function(clang_file out name)
  execute_process(COMMAND clang++ ${ARGN} -print-file-name=${name} OUTPUT_VARIABLE path
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "musl.cmake: clang has no ${name} (Debian: libc++-dev, libc++abi-dev)")
  endif()
  set(${out} ${path} PARENT_SCOPE)
endfunction()
clang_file(libcxx_include include/c++/v1 -stdlib=libc++)
clang_file(libcxxabi libc++abi.a)
cmake_path(GET libcxxabi PARENT_PATH llvm_lib)
clang_file(unwind ${llvm_lib}/libunwind.a)
clang_file(crtbegin clang_rt.crtbegin-x86_64.o)
clang_file(crtend clang_rt.crtend-x86_64.o)
execute_process(COMMAND clang --rtlib=compiler-rt -print-libgcc-file-name
                OUTPUT_VARIABLE builtins OUTPUT_STRIP_TRAILING_WHITESPACE)

execute_process(COMMAND clang -print-resource-dir OUTPUT_VARIABLE resource
                OUTPUT_STRIP_TRAILING_WHITESPACE)
set(CMAKE_C_FLAGS_INIT "-nostdinc -isystem ${musl_include} -isystem ${resource}/include")
# libc++'s wrappers of the C headers come first: they include_next musl's.
set(CMAKE_CXX_FLAGS_INIT "-nostdinc++ -isystem ${libcxx_include} -D_LIBCPP_HAS_MUSL_LIBC -D_LIBCPP_DISABLE_EXTERN_TEMPLATE ${CMAKE_C_FLAGS_INIT}")

foreach(lang C CXX)
  set(CMAKE_${lang}_LINK_EXECUTABLE "<CMAKE_${lang}_COMPILER> <FLAGS> <CMAKE_${lang}_LINK_FLAGS> <LINK_FLAGS> -static -nostdlib ${musl_lib}/crt1.o ${musl_lib}/crti.o ${crtbegin} <OBJECTS> -o <TARGET> -L${musl_lib} <LINK_LIBRARIES> ${libcxxabi} ${unwind} -lc ${builtins} ${crtend} ${musl_lib}/crtn.o")
endforeach()
