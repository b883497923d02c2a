// os2_find.h: stand-in for the OS/2 file search (DosFindFirst, DosFindNext,
// DosFindClose), in the 32-bit interface, or in the 16-bit one when OS2_16 is
// defined; the one source is built once per interface. Used by rovel_os2.cpp.
// Implemented in os2_find.cpp, on the host view of host_view.h.
//
// Mimics: handles from HDIR_CREATE (all bits set); one entry per call
// (*search_count is set to 1, or 0 on failure); the standard information level
// (FIL_STANDARD in the 32-bit interface, the reserved 0 in the 16-bit one); the
// file-find record below, whose name length byte is followed by the name and its
// terminator; long names; "." and ".." in every directory but the root; the
// attribute rule of the search: an entry is found when each of its hidden, system
// and directory bits is in the attributes asked for (read-only and archived
// entries are always found).
// Results: 0; ERROR_PATH_NOT_FOUND (the directory does not exist or is a file),
// ERROR_ACCESS_DENIED (it cannot be read), ERROR_NO_MORE_FILES (nothing matches,
// or the end of the search), ERROR_INVALID_HANDLE (a handle that is not open, or
// a DosFindFirst not given HDIR_CREATE), ERROR_BUFFER_OVERFLOW (the record does not
// fit the buffer), ERROR_INVALID_PARAMETER (a search count of 0, or a wrong level).
// Not mimicked: other levels, several entries per call, HDIR_SYSTEM, times (zero).
// Order: entries come sorted by host name, so tests are deterministic.
#ifndef OS2_FIND_H
#define OS2_FIND_H

#include <cstddef>
#include <cstdint>

using UCHAR = std::uint8_t;
using USHORT = std::uint16_t;
using ULONG = std::uint32_t;

#if defined(OS2_16)
using APIRET = USHORT;
using HDIR = USHORT;
using OS2_WORD = USHORT;   // the width of attributes, buffer sizes and counts
#define HDIR_CREATE (static_cast<HDIR>(0xFFFF))
#else
using APIRET = ULONG;
using HDIR = ULONG;
using OS2_WORD = ULONG;
#define HDIR_CREATE (static_cast<HDIR>(0xFFFFFFFF))
#endif

enum : ULONG {
    FILE_NORMAL = 0x00,
    FILE_READONLY = 0x01,
    FILE_HIDDEN = 0x02,
    FILE_SYSTEM = 0x04,
    FILE_DIRECTORY = 0x10,
    FILE_ARCHIVED = 0x20,
    FIL_STANDARD = 1
};

enum : APIRET {
    NO_ERROR = 0,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_NO_MORE_FILES = 18,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_BUFFER_OVERFLOW = 111,
    ERROR_NO_MORE_SEARCH_HANDLES = 113
};

#pragma pack(push, 1)
struct FDATE_FTIME {
    USHORT fdate;
    USHORT ftime;
};
#if defined(OS2_16)
struct FILEFINDBUF {   // 279 bytes
    FDATE_FTIME creation, last_access, last_write;
    ULONG cbFile;
    ULONG cbFileAlloc;
    USHORT attrFile;
    UCHAR cchName;
    char achName[256];
};
#else
struct FILEFINDBUF {   // FILEFINDBUF3, 285 bytes
    ULONG oNextEntryOffset;
    FDATE_FTIME creation, last_access, last_write;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
    UCHAR cchName;
    char achName[256];
};
#endif
#pragma pack(pop)

APIRET DosFindFirst(const char *search_pattern, HDIR *hdir, OS2_WORD attributes, void *find_buf,
                    OS2_WORD buf_size, OS2_WORD *search_count, ULONG level);
APIRET DosFindNext(HDIR hdir, void *find_buf, OS2_WORD buf_size, OS2_WORD *search_count);
APIRET DosFindClose(HDIR hdir);

// ---- Test-only hooks ----------------------------------------------------------

enum OS2_FIND_CALL { OS2_FIND_FIRST, OS2_FIND_NEXT };

// The next call of the given kind returns the given result.
void os2_testing_fail_find(OS2_FIND_CALL call, APIRET result);
// Calls of DosFindFirst so far, searches open now, the search pattern and the
// attributes of the last DosFindFirst.
long os2_testing_find_first_calls(void);
long os2_testing_open_searches(void);
const char *os2_testing_last_search_pattern(void);
OS2_WORD os2_testing_last_attributes(void);

#endif   // OS2_FIND_H
