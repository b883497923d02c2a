// rovel_find.h: what the find-first backends (rovel_win32.cpp, rovel_os2.cpp,
// rovel_dos.cpp) share: the start and the end of rovel_open, the lookup in a
// backend's failure table, and the search pattern of Win32 and DOS.
// Internal to rovel. Each build links one backend, so each LISTING type below is the
// ROVEL record of that one backend.
// Invariant: a listing whose find-first found nothing is open with exhausted set,
// one whose find-first found an entry has first_pending set until the first
// rovel_next hands that entry out.
// Tested by rovel_win32_test.cpp, rovel_os2_test.cpp and rovel_dos_test.cpp.
#ifndef ROVEL_FIND_H
#define ROVEL_FIND_H

#include <cctype>
#include <cstddef>
#include <cstring>

#include "rovel_internal.h"

// One row of a backend's find-first failure table.
template <typename ERROR>
struct ROVEL_FIND_ERROR {
    ERROR error;   // what the platform reported
    int code;      // rovel code; ROVEL_OK: nothing matched, an empty listing
};

// The rovel code of a failed find-first: that of its row, else "general error".
template <typename ERROR, std::size_t N>
int rovel_code_of_find_error(const ROVEL_FIND_ERROR<ERROR> (&table)[N], ERROR error) {
    for (const ROVEL_FIND_ERROR<ERROR> &row : table)
        if (row.error == error) return row.code;
    return ROVEL_ERR_GENERAL;
}

// The start of rovel_open: the code is set to 0; a path whose length lies outside
// min_length..max_length is "not found" with nothing allocated; otherwise the
// handle is allocated ("out of memory" when it cannot be). *length receives the
// path's length.
template <typename LISTING>
LISTING *rovel_begin_listing(const char *path, std::size_t min_length, std::size_t max_length,
                             std::size_t *length, int *error) {
    *error = ROVEL_OK;
    *length = std::strlen(path);
    if (*length < min_length || *length > max_length) {
        *error = ROVEL_ERR_NOT_FOUND;
        return nullptr;
    }
    auto *listing = static_cast<LISTING *>(rovel_allocate_handle(sizeof(LISTING)));
    if (listing == nullptr) *error = ROVEL_ERR_NOMEM;
    return listing;
}

// The end of rovel_open once find-first has run: found, the entry it returned is
// pending; not found with code ROVEL_OK (from the failure table), the directory is
// an empty listing; any other code frees the handle and returns null with the code.
template <typename LISTING>
LISTING *rovel_end_listing(LISTING *listing, bool found, int code, int *error) {
    listing->exhausted = found ? 0 : 1;
    listing->first_pending = found ? 1 : 0;
    if (found || code == ROVEL_OK) return listing;
    *error = code;
    rovel_free_handle(listing);
    return nullptr;
}

// Writes into search_pattern the search pattern of the directory that path (length
// bytes) names: a trailing "/" or backslash becomes a backslash and the wildcard,
// so there is one separator whichever the path ended in; a drive alone ("C:") gets
// the wildcard right after the colon, which searches that drive's current
// directory; any other path gets a backslash and the wildcard. search_pattern must hold
// length + 2 + strlen(wildcard) bytes.
inline void rovel_build_search_pattern(const char *path, std::size_t length, const char *wildcard,
                                       char *search_pattern) {
    const bool trailing_separator =
        length > 0 && (path[length - 1] == '/' || path[length - 1] == '\\');
    const bool drive =
        length == 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
    const std::size_t kept = trailing_separator ? length - 1 : length;
    std::memcpy(search_pattern, path, kept);
    char *end = search_pattern + kept;
    if (!drive) *end++ = '\\';
    std::strcpy(end, wildcard);
}

#endif   // ROVEL_FIND_H
