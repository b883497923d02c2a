/* fprintf_chk.c: __fprintf_chk, the one entry of glibc's fortified C library that
 * LLVM's libunwind calls as Debian builds it (in its messages before an abort), in
 * terms of musl's vfprintf. flag asks glibc to refuse %n in writable formats; the
 * unwinder's formats are literals, so it is not checked here. */
#include <stdarg.h>
#include <stdio.h>

int __fprintf_chk(FILE *stream, int flag, const char *format, ...);

int __fprintf_chk(FILE *stream, int flag, const char *format, ...) {
    (void)flag;
    va_list arguments;
    va_start(arguments, format);
    int written = vfprintf(stream, format, arguments);
    va_end(arguments);
    return written;
}
