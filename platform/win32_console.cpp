// win32_console.cpp: the Win32 console stand-in (what it promises: win32_console.h).
// Invariant: attributes holds the console's current attributes once read_start has
// run; a handle is one of the three slots of std_handles.
// Tested by platform_standins_test.cpp and trawlex_platforms_test.cpp.
#include "win32_console.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

char std_handles[3];   // the handles are the addresses of these slots; slot i is descriptor i
bool started = false;
WORD attributes = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
bool fail_armed[2] = {false, false};
DWORD fail_error[2] = {0, 0};

void read_start() {
    if (started) return;
    started = true;
    if (const char *text = std::getenv("TRAWLEX_TESTING_CONSOLE_ATTRIBUTE"))
        attributes = static_cast<WORD>(std::strtoul(text, nullptr, 0));
}

// The descriptor of a console handle, or -1 (with the last error set) when the
// handle is not a console or the call is to fail.
int console_descriptor(HANDLE console, WIN32_CONSOLE_CALL call) {
    if (fail_armed[call]) {
        fail_armed[call] = false;
        SetLastError(fail_error[call]);
        return -1;
    }
    for (int descriptor = 0; descriptor < 3; ++descriptor)
        if (console == &std_handles[descriptor] && isatty(descriptor)) return descriptor;
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
}

}   // namespace

HANDLE GetStdHandle(DWORD std_handle) {
    switch (std_handle) {
    case STD_INPUT_HANDLE: return &std_handles[0];
    case STD_OUTPUT_HANDLE: return &std_handles[1];
    case STD_ERROR_HANDLE: return &std_handles[2];
    default: SetLastError(ERROR_INVALID_HANDLE); return INVALID_HANDLE_VALUE;
    }
}

BOOL GetConsoleScreenBufferInfo(HANDLE console, CONSOLE_SCREEN_BUFFER_INFO *info) {
    if (console_descriptor(console, WIN32_CONSOLE_GET_INFO) < 0) return 0;
    read_start();
    std::memset(info, 0, sizeof *info);
    info->dwSize = {80, 25};
    info->wAttributes = attributes;
    info->srWindow = {0, 0, 79, 24};
    info->dwMaximumWindowSize = {80, 25};
    return 1;
}

BOOL SetConsoleTextAttribute(HANDLE console, WORD new_attributes) {
    const int descriptor = console_descriptor(console, WIN32_CONSOLE_SET_ATTRIBUTE);
    if (descriptor < 0) return 0;
    read_start();
    attributes = new_attributes;
    char marker[16];
    const int length =
        std::snprintf(marker, sizeof marker, "{attr:%02x}", static_cast<unsigned>(new_attributes));
    return write(descriptor, marker, static_cast<std::size_t>(length)) == length;
}

void win32_testing_fail_console(WIN32_CONSOLE_CALL call, DWORD error) {
    fail_armed[call] = true;
    fail_error[call] = error;
}
