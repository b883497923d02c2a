// rovel_dos.cpp: the rovel backend of the DOS builds (32-bit behind an extender,
// and 16-bit when DOS16 is defined), on the find-first and find-next services of
// interrupt 21h. Exports rovel_open, rovel_next and rovel_close (rovel.h;
// rovel_error is rovel_error.cpp's).
// Invariants: every find call runs with the handle's own find record as the disk
// transfer area and puts the transfer area in force before it back afterwards, so
// each listing keeps its own search state; the entry that find-first left in the
// record is handed out once, by the first rovel_next. DOS has no call that ends a
// search, so rovel_close only frees.
// Tested by rovel_dos_test.cpp (against the stand-in of platform/dos_int21.h).
#include <cstdint>
#include <cstring>

#include "dos_int21.h"
#include "rovel_find.h"

namespace {

#if defined(DOS16)
using ROVEL_FLAG = std::int16_t;   // the 16-bit build's int
#else
using ROVEL_FLAG = std::int32_t;
#endif

constexpr std::size_t PATH_MAX_LENGTH = 78;
constexpr std::uint16_t SEARCH_ATTRIBUTES =
    DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_DIRECTORY;   // 0x16

}   // namespace

struct ROVEL {
    DOS_FIND find;              // the transfer area of this listing's find calls
    ROVEL_FLAG exhausted;       // 1: nothing to hand out, never call DOS
    ROVEL_FLAG first_pending;   // 1: find holds find-first's entry, not yet handed out
};

namespace {

// By the DOS error code of find-first.
constexpr ROVEL_FIND_ERROR<std::uint16_t> find_errors[] = {
    {DOS_ERROR_NO_MORE_FILES, ROVEL_OK},
    {DOS_ERROR_FILE_NOT_FOUND, ROVEL_ERR_NOT_FOUND},
    {DOS_ERROR_PATH_NOT_FOUND, ROVEL_ERR_NOT_FOUND},
};

// Runs find-first (search_pattern given) or find-next (search_pattern null) with find as the transfer
// area, restoring the transfer area in force. Returns 0 or the DOS error code.
std::uint16_t find_in(DOS_FIND *find, const char *search_pattern) {
    DOS_REGS regs{};
    regs.ax = DOS_GET_DTA << 8;
    dos_int21(&regs);
    void *saved_dta = regs.es_bx;

    regs = DOS_REGS{};
    regs.ax = DOS_SET_DTA << 8;
    regs.ds_dx = find;
    dos_int21(&regs);

    regs = DOS_REGS{};
    regs.ax = static_cast<std::uint16_t>(
        (search_pattern != nullptr ? DOS_FIND_FIRST : DOS_FIND_NEXT) << 8);
    regs.cx = SEARCH_ATTRIBUTES;
    regs.ds_dx = search_pattern;
    dos_int21(&regs);
    const std::uint16_t error = regs.carry ? regs.ax : 0;

    regs = DOS_REGS{};
    regs.ax = DOS_SET_DTA << 8;
    regs.ds_dx = saved_dta;
    dos_int21(&regs);
    return error;
}

}   // namespace

ROVEL *rovel_open(const char *path, int *error) {
    std::size_t length;
    ROVEL *rovel = rovel_begin_listing<ROVEL>(path, 1, PATH_MAX_LENGTH, &length, error);
    if (rovel == nullptr) return nullptr;
    char search_pattern[PATH_MAX_LENGTH + sizeof "\\*.*"];
    rovel_build_search_pattern(path, length, "*.*", search_pattern);
    const std::uint16_t find_error = find_in(&rovel->find, search_pattern);
    const bool found = find_error == 0;
    return rovel_end_listing(
        rovel, found, found ? ROVEL_OK : rovel_code_of_find_error(find_errors, find_error), error);
}

const char *rovel_next(ROVEL *rovel) {
    if (rovel->exhausted) return nullptr;
    if (rovel->first_pending)
        rovel->first_pending = 0;
    else if (find_in(&rovel->find, nullptr) != 0)
        return nullptr;
    return rovel->find.name;
}

void rovel_close(ROVEL *rovel) { rovel_free_handle(rovel); }
