// rovel_win32.cpp: the rovel backend of the Win32 console build, on FindFirstFileA,
// FindNextFileA and FindClose. Exports rovel_open, rovel_next and rovel_close (rovel.h;
// rovel_error is rovel_error.cpp's).
// Invariants: find_handle is INVALID_HANDLE_VALUE exactly when find-first found
// nothing (exhausted), and only a valid handle is ever given to FindClose; the entry
// that find-first returned is handed out once, by the first rovel_next.
// Tested by rovel_win32_test.cpp (against the stand-in of platform/win32_find.h) and,
// on the real FindFirstFileA under Wine, by tests/wine/trawlex_wine_test.cpp.
#include <cstdint>
#include <cstring>

#include "rovel_find.h"
#include "rovel_internal.h"
#include "win32_api.h"

struct ROVEL {
    HANDLE find_handle;           // the search; INVALID_HANDLE_VALUE when exhausted
    WIN32_FIND_DATAA find_data;   // the current entry
    std::int32_t exhausted;       // 1: nothing to hand out, never call the platform
    std::int32_t first_pending;   // 1: find_data holds find-first's entry, not yet handed out
};

namespace {

constexpr std::size_t PATH_MAX_LENGTH = 260;

// By GetLastError after FindFirstFileA failed.
constexpr ROVEL_FIND_ERROR<DWORD> find_errors[] = {
    {ERROR_FILE_NOT_FOUND, ROVEL_OK},   // the directory exists, nothing matched
    {ERROR_PATH_NOT_FOUND, ROVEL_ERR_NOT_FOUND},
    {ERROR_ACCESS_DENIED, ROVEL_ERR_ACCESS},
    {ERROR_NOT_ENOUGH_MEMORY, ROVEL_ERR_NOMEM},
    {ERROR_DIRECTORY, ROVEL_ERR_NOT_DIR},
};

}   // namespace

ROVEL *rovel_open(const char *path, int *error) {
    std::size_t length;
    ROVEL *rovel = rovel_begin_listing<ROVEL>(path, 1, PATH_MAX_LENGTH, &length, error);
    if (rovel == nullptr) return nullptr;
    char search_pattern[PATH_MAX_LENGTH + sizeof "\\*"];
    rovel_build_search_pattern(path, length, "*", search_pattern);
    rovel->find_handle = FindFirstFileA(search_pattern, &rovel->find_data);
    const bool found = rovel->find_handle != INVALID_HANDLE_VALUE;
    // The reason of a failure is read at once, before any other call can change it.
    const int code = found ? ROVEL_OK : rovel_code_of_find_error(find_errors, GetLastError());
    return rovel_end_listing(rovel, found, code, error);
}

const char *rovel_next(ROVEL *rovel) {
    if (rovel->exhausted) return nullptr;
    if (rovel->first_pending)
        rovel->first_pending = 0;
    else if (!FindNextFileA(rovel->find_handle, &rovel->find_data))
        return nullptr;
    return rovel->find_data.cFileName;
}

void rovel_close(ROVEL *rovel) {
    if (rovel->find_handle != INVALID_HANDLE_VALUE) FindClose(rovel->find_handle);
    rovel_free_handle(rovel);
}
