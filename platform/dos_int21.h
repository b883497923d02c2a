// dos_int21.h: stand-in for the DOS services of interrupt 21h that the DOS builds
// use: find-first (4Eh), find-next (4Fh), get disk transfer area (2Fh) and set
// disk transfer area (1Ah). Used by rovel_dos.cpp and the 16-bit DOS wildcard
// expansion. Implemented in dos_int21.cpp, on the host view of host_view.h.
//
// The call: fill DOS_REGS as for the interrupt (AH in ax, attributes in cx, DS:DX
// and ES:BX as flat pointers) and call dos_int21; on return carry is 1 when the
// call failed, and then ax holds the DOS error code.
// Mimics: the 43-byte find record written into the disk transfer area in force,
// whose first 21 bytes hold the whole search state, so find-next continues the
// search of the record that is the transfer area at that moment, and any number
// of searches can be paused and resumed; 8.3 names in capitals, with aliases
// "NAME~N.EXT" for host names that do not fit 8.3; DOS attribute bits; the
// attribute rule (an entry is found when each of its hidden, system and directory
// bits is in CX); 8.3 wildcard templates ("*.*"); "." and ".." in every directory
// but the root. The transfer area starts as a 128-byte area of the stand-in (the
// program segment prefix's at offset 80h).
// Errors: 3 (path not found: the directory does not exist or is a file), 5 (access
// denied: it cannot be read), 18 (no more files: nothing matches, the end of the
// search, or a transfer area that holds no search); no other function is served
// (carry set, error 1).
// Not mimicked: times and dates (zero), volume labels, segments; a search lists its
// directory as it is at each call (entries are re-read, then picked by position).
// Order: entries come sorted by host name, so tests are deterministic.
#ifndef DOS_INT21_H
#define DOS_INT21_H

#include <cstdint>

struct DOS_REGS {
    std::uint16_t ax;    // in: AH = function; out: the error code when carry is set
    std::uint16_t cx;    // in: attributes (4Eh)
    const void *ds_dx;   // in: the search pattern (4Eh), the new transfer area (1Ah)
    void *es_bx;         // out: the transfer area in force (2Fh)
    int carry;           // out: 1 on failure
};

enum DOS_FUNCTION : std::uint8_t {
    DOS_SET_DTA = 0x1A,
    DOS_GET_DTA = 0x2F,
    DOS_FIND_FIRST = 0x4E,
    DOS_FIND_NEXT = 0x4F
};

enum : std::uint8_t {
    DOS_ATTR_READONLY = 0x01,
    DOS_ATTR_HIDDEN = 0x02,
    DOS_ATTR_SYSTEM = 0x04,
    DOS_ATTR_DIRECTORY = 0x10,
    DOS_ATTR_ARCHIVE = 0x20
};

enum : std::uint16_t {
    DOS_ERROR_INVALID_FUNCTION = 1,
    DOS_ERROR_FILE_NOT_FOUND = 2,
    DOS_ERROR_PATH_NOT_FOUND = 3,
    DOS_ERROR_ACCESS_DENIED = 5,
    DOS_ERROR_NO_MORE_FILES = 18
};

#pragma pack(push, 1)
struct DOS_FIND {
    std::uint8_t reserved[21];   // the search state, DOS's own
    std::uint8_t attrib;
    std::uint16_t time;
    std::uint16_t date;
    std::uint32_t size;
    char name[13];   // 8.3 name, NUL-terminated
};
#pragma pack(pop)
static_assert(sizeof(DOS_FIND) == 43, "the DOS find record is 43 bytes");

void dos_int21(DOS_REGS *regs);

// ---- Test-only hooks ----------------------------------------------------------

// The next call of the given function fails with the given error code.
void dos_testing_fail_int21(DOS_FUNCTION function, std::uint16_t error);
// Calls of find-first so far, the search pattern and attributes of the last one.
long dos_testing_find_first_calls(void);
const char *dos_testing_last_search_pattern(void);
std::uint16_t dos_testing_last_attributes(void);

#endif   // DOS_INT21_H
