// colour_console.cpp: colour by console text attributes, for the Win32 console
// build, which compiles this file in place of colour.cpp (the choice is made once,
// in the build of that platform).
// Exported: colour_autodetect, colour_init, colour_normal, colour_file_prefix,
// colour_num_prefix, colour_match, colour_term (colour.h).
// Invariants: no console call is made while colour is 0; standard output is flushed
// before every attribute change, because the change acts on the console at once
// while the text waits in the output buffer; colour_term puts back the attributes
// that colour_init read. A console call that fails changes nothing and is ignored:
// on a redirected standard output no colour and no byte of it reaches the output.
// Tested by trawlex_platforms_test.cpp (on the stand-in of platform/win32_console.h)
// and, on a real console under Wine, by tests/wine/trawlex_wine_test.cpp.
#include <unistd.h>

#include "colour.h"
#include "options.h"
#include "output.h"
#include "platform_settings.h"
#include "win32_api.h"

static_assert(PLATFORM_COLOUR_METHOD == COLOUR_METHOD_CONSOLE,
              "colour_console.cpp sets console attributes");
static_assert(PLATFORM_COLOUR_DEFAULT == COLOUR_DEFAULT_TTY,
              "the console's colour is on at a terminal");

namespace {

constexpr WORD ATTR_WHITE = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
constexpr WORD ATTR_CYAN = FOREGROUND_GREEN | FOREGROUND_BLUE;
constexpr WORD ATTR_RED = FOREGROUND_RED;
constexpr WORD ATTR_GREEN = FOREGROUND_GREEN;
constexpr WORD ATTR_YELLOW = FOREGROUND_RED | FOREGROUND_GREEN;

HANDLE console_handle = nullptr;             // standard output, from colour_init
CONSOLE_SCREEN_BUFFER_INFO console_info{};   // as read at start; wAttributes is restored at the end

void set_attribute(WORD attribute) {
    if (!colour) return;
    output_flush();
    SetConsoleTextAttribute(console_handle, attribute);
}

}   // namespace

int colour_autodetect(void) { return isatty(STDOUT_FILENO) ? 1 : 0; }

void colour_init(void) {
    if (!colour) return;
    console_handle = GetStdHandle(STD_OUTPUT_HANDLE);
    GetConsoleScreenBufferInfo(console_handle, &console_info);
    set_attribute(ATTR_WHITE);
}

void colour_normal(void) { set_attribute(ATTR_WHITE); }
void colour_file_prefix(void) { set_attribute(ATTR_CYAN); }
void colour_num_prefix(void) { set_attribute(ATTR_RED); }
void colour_match(int n) { set_attribute((n & 1) != 0 ? ATTR_YELLOW : ATTR_GREEN); }
void colour_term(void) { set_attribute(console_info.wAttributes); }
