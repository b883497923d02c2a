// rovel_find_spec.h: the search specification that the find-first backends
// (rovel_win32.cpp, rovel_dos.cpp) build from a path. Internal to rovel.
// Tested by rovel_win32_test.cpp and rovel_dos_test.cpp.
#ifndef ROVEL_FIND_SPEC_H
#define ROVEL_FIND_SPEC_H

#include <cctype>
#include <cstddef>
#include <cstring>

// Writes into spec the search specification of the directory that path (length
// bytes) names: a trailing "/" or backslash becomes a backslash and the wildcard,
// so there is one separator whichever the path ended in; a drive alone ("C:") gets
// the wildcard right after the colon, which searches that drive's current
// directory; any other path gets a backslash and the wildcard. spec must hold
// length + 2 + strlen(wildcard) bytes.
inline void rovel_build_search_spec(const char *path, std::size_t length, const char *wildcard, char *spec)
{
    const bool trailing_separator = length > 0 && (path[length - 1] == '/' || path[length - 1] == '\\');
    const bool drive = length == 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
    const std::size_t kept = trailing_separator ? length - 1 : length;
    std::memcpy(spec, path, kept);
    char *end = spec + kept;
    if (!drive)
        *end++ = '\\';
    std::strcpy(end, wildcard);
}

#endif // ROVEL_FIND_SPEC_H
