// rovel_codes.h: the traversal codes and their one message table, shared by every
// backend's rovel_error, and the search specification that the find-first
// backends (Win32, DOS) build from a path. Internal to the rovel library.
// Tested by rovel_win32_test.cpp, rovel_os2_test.cpp and rovel_dos_test.cpp.
#ifndef ROVEL_CODES_H
#define ROVEL_CODES_H

#include <cctype>
#include <cstddef>
#include <cstring>

enum ROVEL_CODE {
    ROVEL_OK = 0,
    ROVEL_ERR_GENERAL = 1,   // "general error"
    ROVEL_ERR_NOMEM = 2,     // "out of memory"
    ROVEL_ERR_NOT_FOUND = 3, // "not found"
    ROVEL_ERR_NOT_DIR = 4,   // "not a directory"
    ROVEL_ERR_ACCESS = 5,    // "access denied"
    ROVEL_ERR_RESOURCE = 6,  // "out of resource"
    ROVEL_N_CODES            // size of the message table
};

// The message of a code; a null pointer for 0 and for codes outside the table
// (no backend sets one).
inline const char *rovel_message(int error)
{
    static constexpr const char *messages[ROVEL_N_CODES] = {
        nullptr, "general error", "out of memory", "not found", "not a directory", "access denied", "out of resource",
    };
    return error >= 0 && error < ROVEL_N_CODES ? messages[error] : nullptr;
}

// Writes into spec the search specification of the directory that path (length
// bytes) names: a trailing "/" or backslash becomes a backslash and the wildcard;
// a drive alone ("C:") gets the wildcard right after the colon, so its current
// directory is searched; any other path gets a backslash and the wildcard. spec
// must hold length + 2 + strlen(wildcard) bytes.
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

#endif // ROVEL_CODES_H
