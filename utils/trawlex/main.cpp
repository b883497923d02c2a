// main.cpp: the trawlex command's entry point: reads the options, compiles the
// four patterns, settles the colour and heading defaults, and hands each file
// argument to the line search ("-", as "stdin") or to the path walk; with more than one
// thread (threads.h) the files are searched by the threads of parallel_walk.h.
// Exported: main.
// Invariants: the option state (options.h) is written here only, before the first
// file argument is searched; glob translations live in main's frame for the whole
// run, because the path-name patterns are compiled from them. Start-up failures end
// the run through usage or fatal before anything is written to standard output.
// Tested by trawlex_cli_test.cpp.
#include <cstring>

#include <unistd.h>

#include "colour.h"
#include "glob.h"
#include "options.h"
#include "output.h"
#include "parallel_walk.h"
#include "pathwalk.h"
#include "report.h"
#include "search.h"
#include "threads.h"

namespace {
// What option reading leaves for the rest of start-up besides the option state.
struct START_UP {
    int argument;                  // index of the first argument after the options
    bool colour_default_wanted;    // neither -a nor -A was given
    bool heading_default_wanted;   // neither -f nor -F was given
    const char *include_text;      // the three path-name patterns, each null until given
    const char *exclude_text;
    const char *exclude_dir_text;
};

// The translation buffers of -N, -X and -Y.
struct GLOB_BUFFERS {
    char include[PLATFORM_GLOB_BUFFER];
    char exclude[PLATFORM_GLOB_BUFFER];
    char exclude_dir[PLATFORM_GLOB_BUFFER];
};

const char *translate_glob(const char *glob, char *buffer, const char *message) {
    if (!glob_to_ere(glob, buffer, PLATFORM_GLOB_BUFFER)) fatal("%s", message);
    return buffer;
}

// Reads the options up to the pattern. Only the second character of an option
// argument counts ("-rv" is "-r"); an argument beginning with "--" ends the options.
START_UP read_options(int argc, char **argv, GLOB_BUFFERS *globs) {
    START_UP s{1, true, true, nullptr, nullptr, nullptr};
    if (argc == 1) usage();
    while (s.argument < argc && argv[s.argument][0] == '-') {
        const char *option = argv[s.argument++];
        char letter = option[1];
        if (letter == '-') break;
        const char *value = nullptr;
        if (letter != '\0' && strchr("nNxXyY", letter) != nullptr) {
            if (s.argument >= argc) usage();
            value = argv[s.argument++];
        }
        switch (letter) {
        case 'n': s.include_text = value; break;
        case 'N':
            s.include_text =
                translate_glob(value, globs->include, "badly formed UNIX pattern glob");
            break;
        case 'x': s.exclude_text = value; break;
        case 'X':
            s.exclude_text =
                translate_glob(value, globs->exclude, "badly formed UNIX exclude glob");
            break;
        case 'y': s.exclude_dir_text = value; break;
        case 'Y':
            s.exclude_dir_text =
                translate_glob(value, globs->exclude_dir, "badly formed UNIX exclude glob");
            break;
        case 'r': recurse = 1; break;
        case 'j': insensitive_fn = 1; break;
        case 'J': insensitive_fn = 0; break;
        case 'i': insensitive = 1; break;
        case 'm': multiple = 0; break;
        case 's': shortest = 1; break;
        case 'v': negate = 1; break;
        case 'c': count_mode = 1; break;
        case 'f':
            show_file = 1;
            s.heading_default_wanted = false;
            break;
        case 'F':
            show_file = 0;
            s.heading_default_wanted = false;
            break;
        case 'l': show_line = 1; break;
        case 'S': show_subs = 1; break;
        case 'a':
            colour = 1;
            s.colour_default_wanted = false;
            break;
        case 'A':
            colour = 0;
            s.colour_default_wanted = false;
            break;
        case 'q': quiet = 1; break;
        default: usage();   // an unknown letter, or "-" alone
        }
    }
    return s;
}

// Compiles one pattern or ends the run with its message.
ERE *compile_or_fail(const char *pattern, int case_flag, const char *message) {
    int code = 0;
    ERE *compiled = ere_compile(pattern, case_flag ? ERE_NOCASE : 0, &code);
    if (compiled == nullptr) fatal(message, ere_error(code));
    return compiled;
}

ERE *compile_path_pattern(const char *pattern, const char *message) {
    return pattern != nullptr ? compile_or_fail(pattern, insensitive_fn, message) : nullptr;
}
}   // namespace

int main(int argc, char **argv) {
    GLOB_BUFFERS globs;
    START_UP s = read_options(argc, argv, &globs);
    // -S shows the sub-expressions of the first match of matching lines only.
    if (show_subs) count_mode = negate = multiple = 0;
    if (s.argument >= argc) usage();
    char *pattern = argv[s.argument++];
    if (PLATFORM_BANG_IS_BAR)
        for (char *p = pattern; *p != '\0'; p++)
            if (*p == '!') *p = '|';

    // The case flags are those in force after all options.
    ere = compile_or_fail(pattern, insensitive, "bad extended regular expression (%s)");
    ere_pattern =
        compile_path_pattern(s.include_text, "bad pathname extended regular expression (%s)");
    ere_exclude = compile_path_pattern(s.exclude_text,
                                       "bad exclude filename extended regular expression (%s)");
    ere_exclude_dir = compile_path_pattern(
        s.exclude_dir_text, "bad exclude directory extended regular expression (%s)");

    if (s.colour_default_wanted) colour = colour_autodetect();
    if (s.heading_default_wanted) show_file = (argc - s.argument >= 2 || recurse) ? 1 : 0;
    output_init();
    colour_init();

    // Console attributes change at once, outside the output stream, so they cannot be
    // held for a file's turn: coloured console output is searched on this thread.
    bool console_colour = PLATFORM_COLOUR_METHOD == COLOUR_METHOD_CONSOLE && colour;
    int threads = console_colour ? 1 : search_thread_count();
    if (threads > 1 && s.argument < argc) parallel_start(threads);
    for (int i = s.argument; i < argc; i++) {
        if (strcmp(argv[i], "-") != 0)
            trawlex(argv[i]);
        else if (parallel_running)
            parallel_add_stdin();
        else
            trawlex_stream(STDIN_FILENO, "stdin");
    }
    if (parallel_running) parallel_finish();

    if (ere_pattern != nullptr) ere_discard(ere_pattern);
    if (ere_exclude != nullptr) ere_discard(ere_exclude);
    if (ere_exclude_dir != nullptr) ere_discard(ere_exclude_dir);
    ere_discard(ere);
    colour_term();
    output_flush();
    return 0;
}
