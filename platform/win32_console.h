// win32_console.h: stand-in for the Win32 console calls of the colour output
// (GetStdHandle, GetConsoleScreenBufferInfo, SetConsoleTextAttribute). Used by the
// Win32 build of the command. Implemented in win32_console.cpp.
//
// What counts as a console: a standard handle whose descriptor is a terminal
// (isatty); the machine's terminal plays the console. Tests run the program under a
// pseudo-terminal to give it a console, and with a pipe or a file to give it none.
// The console's attributes at start come from the environment variable
// TRAWLEX_TESTING_CONSOLE_ATTRIBUTE (a number, "0x1f" or "31"; 0x07, white on black,
// when unset), so a test can start on, say, grey on blue.
// Mimics: an attribute change acts at once, outside the program's output buffers:
// SetConsoleTextAttribute writes the marker "{attr:XX}" (the attribute in two or more
// lower-case hexadecimal digits) straight to the descriptor, so the captured output
// shows every change in order with the text that reached the console before it.
// When the handle is not a console both calls fail with ERROR_INVALID_HANDLE and
// nothing is written or changed, as on a redirected standard output.
// GetConsoleScreenBufferInfo reports the current attributes and an 80x25 buffer.
// Not mimicked: cursor, window and buffer contents; handles other than the three
// standard ones (GetStdHandle of anything else is INVALID_HANDLE_VALUE).
#ifndef WIN32_CONSOLE_H
#define WIN32_CONSOLE_H

#include "win32_types.h"

#define STD_INPUT_HANDLE (static_cast<DWORD>(-10))
#define STD_OUTPUT_HANDLE (static_cast<DWORD>(-11))
#define STD_ERROR_HANDLE (static_cast<DWORD>(-12))

enum : WORD {
    FOREGROUND_BLUE = 0x01,
    FOREGROUND_GREEN = 0x02,
    FOREGROUND_RED = 0x04,
    FOREGROUND_INTENSITY = 0x08,
    BACKGROUND_BLUE = 0x10,
    BACKGROUND_GREEN = 0x20,
    BACKGROUND_RED = 0x40,
    BACKGROUND_INTENSITY = 0x80
};

struct COORD {
    SHORT X;
    SHORT Y;
};

struct SMALL_RECT {
    SHORT Left;
    SHORT Top;
    SHORT Right;
    SHORT Bottom;
};

struct CONSOLE_SCREEN_BUFFER_INFO {
    COORD dwSize;
    COORD dwCursorPosition;
    WORD wAttributes;
    SMALL_RECT srWindow;
    COORD dwMaximumWindowSize;
};

HANDLE GetStdHandle(DWORD std_handle);
BOOL GetConsoleScreenBufferInfo(HANDLE console, CONSOLE_SCREEN_BUFFER_INFO *info);
BOOL SetConsoleTextAttribute(HANDLE console, WORD attributes);

// ---- Test-only hooks ----------------------------------------------------------

enum WIN32_CONSOLE_CALL { WIN32_CONSOLE_GET_INFO, WIN32_CONSOLE_SET_ATTRIBUTE };

// The next call of the given kind fails with the given GetLastError value and
// changes nothing.
void win32_testing_fail_console(WIN32_CONSOLE_CALL call, DWORD error);

#endif   // WIN32_CONSOLE_H
