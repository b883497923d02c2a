// win32_api.h: the Win32 services of the Win32 console build (file search, console
// attributes, GetLastError) from one of two providers: the real <windows.h> when
// the code is compiled for Windows (the cross build, _WIN32), the stand-ins of
// win32_find.h and win32_console.h in this machine's test builds. The code that
// calls them (rovel_win32.cpp, colour_console.cpp) is the same for both; it uses
// only what both providers declare, with the same names and widths.
#ifndef WIN32_API_H
#define WIN32_API_H

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include "win32_console.h"
#include "win32_find.h"
#endif

#endif   // WIN32_API_H
