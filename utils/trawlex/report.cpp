// report.cpp: usage, fatal and info: the command's only messages, all on standard
// error, never coloured.
// Exported: usage, fatal, info, report_line (report.h).
// Invariants: a message is formatted into MESSAGE_CAPACITY characters and cut there,
// never written past; every message, and the usage text, leaves in one write(2)
// call, so it is never split by other output; info empties standard output's buffer
// first, so that a message stands after the output that came before it. Paths and patterns reach these functions only
// as arguments of fixed formats.
// Tested by trawlex_cli_test.cpp.
#include "report.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <unistd.h>

#include "io_wait.h"
#include "options.h"
#include "output.h"
#include "parallel_walk.h"
#include "platform_settings.h"

namespace {
constexpr size_t MESSAGE_CAPACITY = 256;   // characters of a message, before the terminator
constexpr size_t LINE_CAPACITY = sizeof "trawlex: " + MESSAGE_CAPACITY + 1;

// Writes all of the bytes to standard error, as far as it will take them.
void write_to_stderr(const char *bytes, size_t length) {
    while (length > 0) {
        ssize_t written = write(STDERR_FILENO, bytes, length);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && io_would_block(errno) && io_wait(STDERR_FILENO, POLLOUT) == 0) continue;
        if (written <= 0) return;   // nowhere left to complain
        bytes += written;
        length -= static_cast<size_t>(written);
    }
}

// The message line "trawlex: <message>\n" in line; returns its length.
size_t format_line(char (&line)[LINE_CAPACITY], const char *format, va_list arguments) {
    char message[MESSAGE_CAPACITY + 1];
    vsnprintf(message, sizeof message, format, arguments);   // cuts a long message
    return static_cast<size_t>(snprintf(line, sizeof line, "%s: %s\n", progname, message));
}

constexpr const char *usage_lines[] = {
    "               [-j|-J] [-i] [-m] [-s] [-v] [-c]",
    "               [f|-F] [-l] [-S] [-a|-A] [-q] [--] ere {fn}",
    "flags: -n ere   search files whose base filenames match ere",
    "       -N glob  search files whose base filenames match UNIX style glob",
    "       -x ere   exclude files whose basenames match ere",
    "       -X glob  exclude files whose basenames match UNIX style glob",
    "       -y ere   exclude directories whose basenames match ere",
    "       -Y glob  exclude directories whose basenames match UNIX style glob",
    "       -r       recurse into directories",
    "       -j -J    case insensitive pathname match, or sensitive",
    PLATFORM_USAGE_FN_DEFAULT,
    "       -i       case insensitive search",
    "       -m       don't look for multiple matches on each line",
    "       -s       look for shortest match (default is longest)",
    "       -v       look for lines which don't match the ere",
    "       -c       display count of matches, not matches themselves",
    "       -f -F    display filenames with matches or counts, or don't",
    "                (default: show if more than one filename given, or -r)",
    "       -l       display line number before each match",
    "       -S       show submatches (implies no -c, no -v and -m)",
    "       -a -A    highlight output in colour, or don't",
    PLATFORM_USAGE_COLOUR_DEFAULT,
    "       -q       don't show some error messages",
    "       ere      extended regular expression",
    PLATFORM_USAGE_BAR_NOTE,   // null where the platform has no such line
    "       fn       filename(s), no extension assumed (- for stdin)",
};
}   // namespace

void usage(void) {
    char text[2048];   // the whole usage text, so that it leaves in one write
    size_t length = static_cast<size_t>(
        snprintf(text, sizeof text,
                 "usage: %s [-n ere|-N glob] [-x ere|-X glob] [-y ere|-Y glob] [-r]\n", progname));
    for (const char *line : usage_lines) {
        if (line == nullptr) continue;
        size_t size = strlen(line);
        if (length + size + 1 > sizeof text) break;   // never past the buffer
        memcpy(text + length, line, size);
        text[length + size] = '\n';
        length += size + 1;
    }
    write_to_stderr(text, length);
    exit(1);
}

// fatal is called before any output or for a failed write to standard output, so it
// writes its line without emptying the output buffer first.
void fatal(const char *format, ...) {
    char line[LINE_CAPACITY];
    va_list arguments;
    va_start(arguments, format);
    size_t length = format_line(line, format, arguments);
    va_end(arguments);
    write_to_stderr(line, length);
    exit(1);
}

void info(const char *format, ...) {
    char line[LINE_CAPACITY];
    va_list arguments;
    va_start(arguments, format);
    size_t length = format_line(line, format, arguments);
    va_end(arguments);
    if (parallel_running && parallel_hold(RECORD_ERR, line, length)) return;
    report_line(line, length);
}

void report_line(const char *line, size_t length) {
    output_flush();
    write_to_stderr(line, length);
}
