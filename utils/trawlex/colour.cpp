// colour.cpp: ANSI colour sequences around the coloured pieces of output, and the
// platform rule for the colour default.
// Exported: colour_autodetect, colour_init, colour_normal, colour_file_prefix,
// colour_num_prefix, colour_match, colour_term (colour.h).
// Invariants: no sequence is written while colour is 0; sequences go through
// output.cpp in the same stream as the text, so they keep their order. Normal text
// is explicitly white; no reset sequence is ever written, so the terminal is left
// white after the run.
// Tested by trawlex_output_test.cpp, trawlex_terminal_test.cpp (the default at a
// terminal) and trawlex_cli_test.cpp.
#include "colour.h"

#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "options.h"
#include "output.h"
#include "platform_settings.h"

static_assert(PLATFORM_COLOUR_METHOD == COLOUR_METHOD_ANSI,
              "colour.cpp writes ANSI sequences only");

namespace {
constexpr const char *ANSI_WHITE = "\x1b[37m";
constexpr const char *ANSI_CYAN = "\x1b[36m";
constexpr const char *ANSI_RED = "\x1b[31m";
constexpr const char *ANSI_GREEN = "\x1b[32m";
constexpr const char *ANSI_YELLOW = "\x1b[33m";

void emit(const char *sequence) {
    if (colour) output_string(sequence);
}

// A TERM value that names a terminal known to understand the sequences. The tests
// are case-sensitive; "linux", "aixterm" and "hft" count only as whole values.
bool recognised_terminal(const char *term) {
    return strncmp(term, "vt", 2) == 0 || strncmp(term, "xterm", 5) == 0 ||
           strcmp(term, "linux") == 0 || strcmp(term, "aixterm") == 0 || strcmp(term, "hft") == 0;
}
}   // namespace

int colour_autodetect(void) {
    switch (PLATFORM_COLOUR_DEFAULT) {
    case COLOUR_DEFAULT_TTY_AND_TERM: {
        if (!isatty(STDOUT_FILENO)) return 0;
        const char *term = getenv("TERM");
        return term != nullptr && recognised_terminal(term) ? 1 : 0;
    }
    case COLOUR_DEFAULT_TTY: return isatty(STDOUT_FILENO) ? 1 : 0;
    case COLOUR_DEFAULT_OFF: return 0;
    }
    return 0;
}

void colour_init(void) { emit(ANSI_WHITE); }
void colour_normal(void) { emit(ANSI_WHITE); }
void colour_file_prefix(void) { emit(ANSI_CYAN); }
void colour_num_prefix(void) { emit(ANSI_RED); }
void colour_match(int n) { emit((n & 1) != 0 ? ANSI_YELLOW : ANSI_GREEN); }
void colour_term(void) {}
