#!/bin/sh
# build_libstdcxx.sh DEST: the C++ runtime of the musl build (toolchain.cmake). Builds
# GCC's C++ library, libstdc++, for musl from the GCC sources that Debian ships
# (gcc-<major>-source: /usr/src/gcc-<major>/gcc-*.tar.xz, for the major version of the
# system's g++), static only, into DEST/root (include/c++/..., lib/libstdc++.a), and
# lib/libfprintf_chk.a (fprintf_chk.c). Debian has no C++ library built for musl: the
# system's libstdc++ is configured for glibc (its locale model uses glibc's
# internals). The compiler is the system's g++ through musl's specs (Debian's
# musl-tools). Does nothing when DEST/root is complete from an earlier run.
set -eu
dest=$1
here=$(cd "$(dirname "$0")" && pwd)
[ -f "$dest/root/.complete" ] && exit 0
major=$(g++ -dumpversion | cut -d. -f1)
tarball=$(ls /usr/src/gcc-"$major"/gcc-*.tar.xz 2>/dev/null | head -n 1)
specs=/usr/lib/x86_64-linux-musl/musl-gcc.specs
[ -n "$tarball" ] || { echo "no GCC $major sources (Debian: gcc-$major-source)" >&2; exit 1; }
[ -f "$specs" ] || { echo "no musl-gcc.specs (Debian: musl-tools)" >&2; exit 1; }
rm -rf "$dest/src" "$dest/build" "$dest/root" "$dest/bin" "$dest/libgcc"
mkdir -p "$dest/src" "$dest/build" "$dest/bin" "$dest/libgcc"
# Only the parts that the library's own build reads.
top=$(tar -tJf "$tarball" | head -n 1 | cut -d/ -f1)
tar -xJf "$tarball" -C "$dest/src" --strip-components=1 \
  "$top/libstdc++-v3" "$top/libgcc" "$top/include" "$top/libiberty" "$top/config" \
  "$top/config.guess" "$top/config.sub" "$top/install-sh" "$top/ltmain.sh" \
  "$top/config-ml.in" "$top/mkinstalldirs" "$top/missing" "$top/move-if-change" \
  "$top/gcc/BASE-VER" "$top/gcc/DATESTAMP"
# What GCC's own build makes for it: the thread interface of the target (POSIX), and
# the compilers of the target.
cp "$dest/src/libgcc/gthr-posix.h" "$dest/libgcc/gthr-default.h"
printf '#!/bin/sh\nexec gcc -specs=%s "$@"\n' "$specs" > "$dest/bin/cc"
printf '#!/bin/sh\nexec g++ -specs=%s "$@"\n' "$specs" > "$dest/bin/c++"
chmod +x "$dest/bin/cc" "$dest/bin/c++"
cd "$dest/build"
"$dest/src/libstdc++-v3/configure" --host=x86_64-linux-musl --build=x86_64-linux-gnu \
  --prefix="$dest/root" --disable-multilib --disable-nls --disable-libstdcxx-pch \
  --disable-shared --enable-static CC="$dest/bin/cc" CXX="$dest/bin/c++" \
  CFLAGS="-O1" CXXFLAGS="-O1" AR=ar RANLIB=ranlib NM=nm > configure.log 2>&1 ||
  { tail -n 40 configure.log >&2; exit 1; }
make -j"${CMAKE_BUILD_PARALLEL_LEVEL:-4}" > make.log 2>&1 || { grep -B2 -A8 'error' make.log | head -n 60 >&2; exit 1; }
make install > install.log 2>&1
"$dest/bin/cc" -O2 -Wall -Wextra -c "$here/fprintf_chk.c" -o fprintf_chk.o
ar rcs "$dest/root/lib/libfprintf_chk.a" fprintf_chk.o
touch "$dest/root/.complete"
