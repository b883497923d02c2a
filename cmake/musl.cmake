# musl.cmake: toolchain of the programs built against musl instead of glibc (the
# `musl` preset builds them in a nested build, see TRAWLEX_MUSL_PROGRAMS in the top
# CMakeLists.txt). clang compiles against musl's C headers (Debian's musl-dev) and
# libc++'s C++ headers, never /usr/include; every program is linked statically from
# musl's start files and libc.a and clang's own runtime (crtbegin/crtend, builtins),
# with -nostdlib so nothing of glibc can come in. libc++'s library itself is not linked:
# Debian builds it against glibc (it reads glibc's locale record), so only code that
# needs no more of the C++ library than its headers links here.
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)

set(musl_include /usr/include/x86_64-linux-musl)
set(musl_lib /usr/lib/x86_64-linux-musl)
execute_process(COMMAND clang -print-resource-dir OUTPUT_VARIABLE clang_resource
                OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND clang++ -stdlib=libc++ -print-file-name=include/c++/v1
                OUTPUT_VARIABLE libcxx_include OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT EXISTS ${musl_include}/stdio.h OR NOT EXISTS ${musl_lib}/libc.a)
  message(FATAL_ERROR "musl.cmake: musl's headers and libc.a are missing (Debian: musl-dev)")
endif()

set(CMAKE_C_FLAGS_INIT "-nostdinc -isystem ${musl_include} -isystem ${clang_resource}/include")
# libc++'s wrappers of the C headers come first: they include_next musl's.
set(CMAKE_CXX_FLAGS_INIT "-nostdinc -nostdinc++ -isystem ${libcxx_include} -D_LIBCPP_HAS_MUSL_LIBC -D_LIBCPP_DISABLE_EXTERN_TEMPLATE ${CMAKE_C_FLAGS_INIT}")

set(clang_runtime ${clang_resource}/lib/linux)
set(CMAKE_CXX_RUNTIME "/usr/lib/llvm-14/lib/libc++abi.a /usr/lib/llvm-14/lib/libunwind.a")
foreach(lang C CXX)
  set(CMAKE_${lang}_LINK_EXECUTABLE
    "<CMAKE_${lang}_COMPILER> <FLAGS> <CMAKE_${lang}_LINK_FLAGS> <LINK_FLAGS> -static -nostdlib ${musl_lib}/crt1.o ${musl_lib}/crti.o ${clang_runtime}/clang_rt.crtbegin-x86_64.o <OBJECTS> -o <TARGET> -L${musl_lib} <LINK_LIBRARIES> ${CMAKE_${lang}_RUNTIME} -lc ${clang_runtime}/libclang_rt.builtins-x86_64.a ${clang_runtime}/clang_rt.crtend-x86_64.o ${musl_lib}/crtn.o")
endforeach()
