// win32_types.h: the Win32 base types that the Win32 stand-ins (win32_find.h,
// win32_console.h) share, with the widths the Win32 API gives them.
// Mimics: DWORD, WORD, SHORT, BOOL, HANDLE, INVALID_HANDLE_VALUE and the error
// numbers our code reads from GetLastError. Not mimicked: everything else.
#ifndef WIN32_TYPES_H
#define WIN32_TYPES_H

#include <cstdint>

using DWORD = std::uint32_t;
using WORD = std::uint16_t;
using SHORT = std::int16_t;
using BOOL = int;
using HANDLE = void *;

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))

// Error numbers of GetLastError.
enum : DWORD {
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3,
    ERROR_TOO_MANY_OPEN_FILES = 4,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_NO_MORE_FILES = 18,
    ERROR_GEN_FAILURE = 31,
    ERROR_DIRECTORY = 267
};

// The last error of this thread (the stand-ins have one thread).
DWORD GetLastError(void);
void SetLastError(DWORD error);

#endif   // WIN32_TYPES_H
