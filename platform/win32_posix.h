// win32_posix.h: what the sources take from POSIX and the GNU C library that the
// Windows runtime lacks or does otherwise. Only the real Win32 console build (the
// cross build) uses it: every C++ source of that build is compiled with
// "-include win32_posix.h", so the sources stay as they are on UNIX.
//  - memmem and memrchr, which the runtime does not have: static inline here, so
//    that each object built with them carries its own copy and no library
//    (libere.a) exports a symbol of that name;
//  - stat of a drive alone ("C:"): the runtime refuses it, although the path names
//    that drive's current directory (which the Win32 file search lists for it), so
//    it is asked as "C:." instead.
// Tested by tests/wine/trawlex_wine_test.cpp (the command under Wine).
#ifndef WIN32_POSIX_H
#define WIN32_POSIX_H

#include <sys/stat.h>
#include <cctype>
#include <cstddef>
#include <cstring>

static inline void *memrchr(const void *bytes, int byte, std::size_t length) {
    const unsigned char *p = static_cast<const unsigned char *>(bytes) + length;
    while (p != bytes)
        if (*--p == static_cast<unsigned char>(byte)) return const_cast<unsigned char *>(p);
    return nullptr;
}

static inline void *memmem(const void *text, std::size_t text_length, const void *literal,
                           std::size_t literal_length) {
    if (literal_length == 0) return const_cast<void *>(text);
    const unsigned char *at = static_cast<const unsigned char *>(text);
    const unsigned char *first = static_cast<const unsigned char *>(literal);
    while (text_length >= literal_length) {
        const void *hit = std::memchr(at, *first, text_length - literal_length + 1);
        if (hit == nullptr) return nullptr;
        text_length -= static_cast<std::size_t>(static_cast<const unsigned char *>(hit) - at);
        at = static_cast<const unsigned char *>(hit);
        if (std::memcmp(at, first, literal_length) == 0) return const_cast<unsigned char *>(at);
        ++at;
        --text_length;
    }
    return nullptr;
}

static inline int win32_stat_of_path(const char *path, struct stat *status) {
    if (std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\0') {
        const char current_directory[] = {path[0], ':', '.', '\0'};
        return stat(current_directory, status);
    }
    return stat(path, status);
}
#define stat(path, status) win32_stat_of_path(path, status)

#endif   // WIN32_POSIX_H
