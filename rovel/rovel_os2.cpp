// rovel_os2.cpp: the rovel backend of the OS/2 builds, on DosFindFirst, DosFindNext
// and DosFindClose: the 32-bit interface, or the 16-bit one when OS2_16 is defined
// (narrower fields, a smaller result buffer, level 0). Exports rovel_open,
// rovel_next and rovel_close (rovel.h; rovel_error is rovel_error.cpp's).
// Invariants: name always ends in a 0 byte; the entry that find-first left in
// find_buf is handed out once, by the first rovel_next.
// Tested by rovel_os2_test.cpp (against the stand-in of platform/os2_find.h).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "os2_find.h"
#include "rovel_find.h"

namespace {

#if defined(OS2_16)
using ROVEL_FLAG = std::int16_t;
constexpr std::size_t FIND_BUF_SIZE = 280;
constexpr OS2_WORD SEARCH_ATTRIBUTES =
    FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;   // 0x17
constexpr ULONG SEARCH_LEVEL = 0;   // reserved in the 16-bit interface
#else
using ROVEL_FLAG = std::int32_t;
constexpr std::size_t FIND_BUF_SIZE = 286;
constexpr OS2_WORD SEARCH_ATTRIBUTES =
    FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED;   // 0x37
constexpr ULONG SEARCH_LEVEL = FIL_STANDARD;
#endif
static_assert(sizeof(FILEFINDBUF) <= FIND_BUF_SIZE, "one standard record fits the buffer");

constexpr std::size_t PATH_MAX_LENGTH = 256;
constexpr std::size_t NAME_SIZE = 257;

}   // namespace

struct ROVEL {
    HDIR hdir;                               // the search handle
    OS2_WORD search_count;                   // entries asked for and returned per call: 1
    unsigned char find_buf[FIND_BUF_SIZE];   // one FILEFINDBUF of the standard level
    char name[NAME_SIZE];                    // the current entry's name, copied out of find_buf
    ROVEL_FLAG exhausted;                    // 1: nothing to hand out, never call the platform
    ROVEL_FLAG first_pending;   // 1: find_buf holds find-first's entry, not yet handed out
};

namespace {

// By what DosFindFirst returned.
constexpr ROVEL_FIND_ERROR<APIRET> find_errors[] = {
    {ERROR_NO_MORE_FILES, ROVEL_OK},
    {ERROR_FILE_NOT_FOUND, ROVEL_ERR_NOT_FOUND},
    {ERROR_PATH_NOT_FOUND, ROVEL_ERR_NOT_FOUND},
};

}   // namespace

ROVEL *rovel_open(const char *path, int *error) {
    std::size_t length;
    ROVEL *rovel = rovel_begin_listing<ROVEL>(path, 0, PATH_MAX_LENGTH, &length, error);
    if (rovel == nullptr) return nullptr;
    char search_pattern[PATH_MAX_LENGTH + sizeof "\\*"];
    std::memcpy(search_pattern, path, length);
    std::strcpy(search_pattern + length, "\\*");
    rovel->hdir = HDIR_CREATE;
    rovel->search_count = 1;
    const APIRET result =
        DosFindFirst(search_pattern, &rovel->hdir, SEARCH_ATTRIBUTES, rovel->find_buf,
                     FIND_BUF_SIZE, &rovel->search_count, SEARCH_LEVEL);
    const bool found = result == NO_ERROR;
    return rovel_end_listing(
        rovel, found, found ? ROVEL_OK : rovel_code_of_find_error(find_errors, result), error);
}

const char *rovel_next(ROVEL *rovel) {
    if (rovel->exhausted) return nullptr;
    if (rovel->first_pending)
        rovel->first_pending = 0;
    else if (DosFindNext(rovel->hdir, rovel->find_buf, FIND_BUF_SIZE, &rovel->search_count) !=
             NO_ERROR)
        return nullptr;
    // The name and its terminator: the length byte plus one bytes.
    const std::size_t length = rovel->find_buf[offsetof(FILEFINDBUF, cchName)];
    std::memcpy(rovel->name, rovel->find_buf + offsetof(FILEFINDBUF, achName), length + 1);
    rovel->name[NAME_SIZE - 1] = '\0';
    return rovel->name;
}

void rovel_close(ROVEL *rovel) {
    DosFindClose(rovel->hdir);   // the result tells nothing the caller could act on
    rovel_free_handle(rovel);
}
