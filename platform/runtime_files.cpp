// runtime_files.cpp: stand-in for the file naming of the Win32, OS/2 and DOS
// runtimes, for the two calls through which the command reaches files, stat and
// open. A program linked with -Wl,--wrap=stat,--wrap=open reaches these wrappers,
// which map the platform path onto the host as every stand-in does (host_view.h:
// backslashes and slashes both separate, a drive prefix names the host's drive, any
// case and the DOS 8.3 aliases find the host name) and then call the host's own.
// Mimics: the file names only; errors, modes and everything else are the host's.
// Not mimicked: text-mode translation of line ends (the host has none to do), and
// every other call that takes a path.
// Tested by trawlex_platforms_test.cpp.
#include <fcntl.h>
#include <sys/stat.h>
#include <cstdarg>
#include <string>

#include "host_view.h"

extern "C" int __real_stat(const char *path, struct stat *status);
extern "C" int __wrap_stat(const char *path, struct stat *status);
extern "C" int __real_open(const char *path, int flags, ...);
extern "C" int __wrap_open(const char *path, int flags, ...);

extern "C" int __wrap_stat(const char *path, struct stat *status) {
    return __real_stat(host_path(path).c_str(), status);
}

extern "C" int __wrap_open(const char *path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    return __real_open(host_path(path).c_str(), flags, mode);
}
