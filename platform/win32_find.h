// win32_find.h: stand-in for the Win32 file search (FindFirstFileA, FindNextFileA,
// FindClose, GetLastError), used by rovel_win32.cpp and the Win32 wildcard
// expansion. Implemented in win32_find.cpp, on the host view of host_view.h.
//
// Mimics: the WIN32_FIND_DATAA record with its 260-byte cFileName; a search
// handle per search, INVALID_HANDLE_VALUE on failure with the reason in
// GetLastError; "*" and "?" in the last component, letters matched without regard
// to case; "." and ".." listed in every directory but the root; long names.
// Failures: ERROR_PATH_NOT_FOUND (the directory does not exist),
// ERROR_DIRECTORY (it is a file), ERROR_ACCESS_DENIED (it cannot be read),
// ERROR_FILE_NOT_FOUND (it exists but nothing matches); FindNextFileA returns
// FALSE with ERROR_NO_MORE_FILES at the end; FindClose of a handle that is not
// open returns FALSE with ERROR_INVALID_HANDLE.
// Not mimicked: times (zero), cAlternateFileName (empty), paths longer than
// MAX_PATH (searched like any other), the live view of a directory that changes
// during a search (a search lists what was there at FindFirstFileA).
// Order: entries come sorted by host name, so tests are deterministic.
#ifndef WIN32_FIND_H
#define WIN32_FIND_H

#include "win32_types.h"

constexpr DWORD MAX_PATH = 260;

enum : DWORD {
    FILE_ATTRIBUTE_READONLY = 0x01,
    FILE_ATTRIBUTE_HIDDEN = 0x02,
    FILE_ATTRIBUTE_SYSTEM = 0x04,
    FILE_ATTRIBUTE_DIRECTORY = 0x10,
    FILE_ATTRIBUTE_ARCHIVE = 0x20
};

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    char cFileName[MAX_PATH];
    char cAlternateFileName[14];
};

HANDLE FindFirstFileA(const char *search_pattern, WIN32_FIND_DATAA *find_data);
BOOL FindNextFileA(HANDLE find_handle, WIN32_FIND_DATAA *find_data);
BOOL FindClose(HANDLE find_handle);

// ---- Test-only hooks ----------------------------------------------------------

enum WIN32_FIND_CALL { WIN32_FIND_FIRST, WIN32_FIND_NEXT };

// The next call of the given kind fails with the given GetLastError value
// (FindFirstFileA returns INVALID_HANDLE_VALUE, FindNextFileA FALSE).
void win32_testing_fail_find(WIN32_FIND_CALL call, DWORD error);
// Calls of FindFirstFileA and FindClose so far, searches open now, and the text
// that the last FindFirstFileA searched for.
long win32_testing_find_first_calls(void);
long win32_testing_find_close_calls(void);
long win32_testing_open_searches(void);
const char *win32_testing_last_search_pattern(void);

#endif   // WIN32_FIND_H
