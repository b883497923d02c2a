// rovel_win32.cpp: the rovel backend of the Win32 console build, on FindFirstFileA,
// FindNextFileA and FindClose. Exports rovel_open, rovel_next and rovel_close (rovel.h;
// rovel_error is rovel_error.cpp's).
// Invariants: find_handle is INVALID_HANDLE_VALUE exactly when find-first found
// nothing (exhausted), and only a valid handle is ever given to FindClose; the entry
// that find-first returned is handed out once, by the first rovel_next.
// Tested by rovel_win32_test.cpp (against the stand-in of platform/win32_find.h).
#include <cstdint>
#include <cstring>

#include "rovel_find_spec.h"
#include "rovel_internal.h"
#include "win32_find.h"

struct ROVEL {
    HANDLE find_handle;         // the search; INVALID_HANDLE_VALUE when exhausted
    WIN32_FIND_DATAA find_data; // the current entry
    std::int32_t exhausted;     // 1: nothing to hand out, never call the platform
    std::int32_t first_pending; // 1: find_data holds find-first's entry, not yet handed out
};

namespace {

constexpr std::size_t PATH_MAX_LENGTH = 260;

struct FIND_ERROR_ROW {
    DWORD error; // GetLastError after FindFirstFileA failed
    int code;    // rovel code; ROVEL_OK: an empty listing
};

constexpr FIND_ERROR_ROW find_errors[] = {
    {ERROR_FILE_NOT_FOUND, ROVEL_OK}, // the directory exists, nothing matched
    {ERROR_PATH_NOT_FOUND, ROVEL_ERR_NOT_FOUND},
    {ERROR_ACCESS_DENIED, ROVEL_ERR_ACCESS},
    {ERROR_NOT_ENOUGH_MEMORY, ROVEL_ERR_NOMEM},
    {ERROR_DIRECTORY, ROVEL_ERR_NOT_DIR},
};

int code_of_find_error(DWORD error)
{
    for (const FIND_ERROR_ROW &row : find_errors)
        if (row.error == error)
            return row.code;
    return ROVEL_ERR_GENERAL;
}

} // namespace

ROVEL *rovel_open(const char *path, int *error)
{
    *error = ROVEL_OK;
    const std::size_t length = std::strlen(path);
    if (length < 1 || length > PATH_MAX_LENGTH) {
        *error = ROVEL_ERR_NOT_FOUND;
        return nullptr;
    }
    auto *rovel = static_cast<ROVEL *>(rovel_allocate_handle(sizeof(ROVEL)));
    if (rovel == nullptr) {
        *error = ROVEL_ERR_NOMEM;
        return nullptr;
    }
    char spec[PATH_MAX_LENGTH + sizeof "\\*"];
    rovel_build_search_spec(path, length, "*", spec);
    rovel->find_handle = FindFirstFileA(spec, &rovel->find_data);
    if (rovel->find_handle != INVALID_HANDLE_VALUE) {
        rovel->exhausted = 0;
        rovel->first_pending = 1;
        return rovel;
    }
    *error = code_of_find_error(GetLastError());
    if (*error == ROVEL_OK) {
        rovel->exhausted = 1;
        rovel->first_pending = 0;
        return rovel;
    }
    rovel_free_handle(rovel);
    return nullptr;
}

const char *rovel_next(ROVEL *rovel)
{
    if (rovel->exhausted)
        return nullptr;
    if (rovel->first_pending)
        rovel->first_pending = 0;
    else if (!FindNextFileA(rovel->find_handle, &rovel->find_data))
        return nullptr;
    return rovel->find_data.cFileName;
}

void rovel_close(ROVEL *rovel)
{
    if (rovel->find_handle != INVALID_HANDLE_VALUE)
        FindClose(rovel->find_handle);
    rovel_free_handle(rovel);
}
