// output.cpp: buffered standard output of the trawlex command.
// Exported: output_init, output_bytes, output_string, output_flush, output_number,
// output_number_now, output_heading_begin, output_heading_end, output_is_file_of and the
// test hook output_testing_set_descriptor (output.h).
// Invariants: buffer[0, used) holds bytes not yet written, in output order; nothing
// else writes to standard output, so the order of all output is the order of calls. In a
// parallel run only the thread whose turn it is gets past parallel_hold; the others'
// bytes are held for later (parallel_walk.cpp).
// The identity of the output file is taken when the descriptor is set, and only read
// afterwards.
// A write that fails (other than by EINTR, or by EAGAIN on a descriptor left
// non-blocking, which is waited on) ends the run through fatal; SIGPIPE keeps its
// default action.
// Tested by trawlex_output_test.cpp, trawlex_terminal_test.cpp, trawlex_cli_test.cpp and
// trawlex_parallel_test.cpp.
#include "output.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io_wait.h"
#include "parallel_walk.h"
#include "report.h"

namespace {
constexpr size_t OUTPUT_BUFFER_SIZE = 64 * 1024;

char buffer[OUTPUT_BUFFER_SIZE];
size_t used = 0;   // bytes gathered in buffer
int descriptor = STDOUT_FILENO;
bool flush_lines = false;   // standard output is a terminal: flush at line ends
// The file the output goes to, when it is a regular file.
bool to_file = false;
dev_t file_device = 0;
ino_t file_inode = 0;

void note_output_file() {
    struct stat status;
    to_file = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    file_device = to_file ? status.st_dev : 0;
    file_inode = to_file ? status.st_ino : 0;
}

void write_all(const char *bytes, size_t length) {
    while (length > 0) {
        ssize_t written = write(descriptor, bytes, length);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && io_would_block(errno) && io_wait(descriptor, POLLOUT) == 0) continue;
        if (written < 0) fatal("write error on standard output: %s", strerror(errno));
        bytes += written;
        length -= static_cast<size_t>(written);
    }
}
}   // namespace

void output_init(void) {
    descriptor = STDOUT_FILENO;
    flush_lines = isatty(STDOUT_FILENO) != 0;
    used = 0;
    note_output_file();
}

void output_testing_set_descriptor(int new_descriptor, bool new_flush_lines) {
    descriptor = new_descriptor;
    flush_lines = new_flush_lines;
    used = 0;
    note_output_file();
}

bool output_is_file_of(int input) {
    struct stat status;
    return to_file && fstat(input, &status) == 0 && status.st_dev == file_device &&
           status.st_ino == file_inode;
}

void output_flush(void) {
    if (parallel_running && parallel_hold(RECORD_OUT, nullptr, 0)) return;
    size_t length = used;
    used = 0;   // a failed write ends the run; nothing is written twice
    write_all(buffer, length);
}

// The buffer leaves only when it is full (or on output_flush), so where the writes fall
// in the output depends on the bytes alone, not on how they were handed in: a parallel
// run, which hands in a held file's output at once, writes what a one-thread run writes
// before each message.
void output_bytes(const char *bytes, size_t length) {
    if (parallel_running && parallel_hold(RECORD_OUT, bytes, length)) return;
    bool line_end = flush_lines && memchr(bytes, '\n', length) != nullptr;
    while (length > 0) {
        if (used == 0 && length >= OUTPUT_BUFFER_SIZE) {   // whole buffers: straight out
            size_t whole = length - length % OUTPUT_BUFFER_SIZE;
            write_all(bytes, whole);
            bytes += whole;
            length -= whole;
            continue;
        }
        size_t part = std::min(length, OUTPUT_BUFFER_SIZE - used);
        memcpy(buffer + used, bytes, part);
        used += part;
        bytes += part;
        length -= part;
        if (used == OUTPUT_BUFFER_SIZE) output_flush();
    }
    if (line_end) output_flush();
}

void output_string(const char *text) { output_bytes(text, strlen(text)); }

// Right-aligned in 7 columns, as printf's "%7lu" (which costs more than the rest of a
// printed line), and a tab after a line number.
void output_number_now(OUTPUT_NUMBER kind, unsigned long value) {
    char text[32];
    char *end = text + sizeof text;
    char *first = end;
    if (kind == OUTPUT_LINE_NUMBER) *--first = '\t';
    char *digits = first;
    do {
        *--first = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (first > digits - 7) *--first = ' ';
    output_bytes(first, static_cast<size_t>(end - first));
}

void output_number(OUTPUT_NUMBER kind, unsigned long value) {
    if (parallel_running && parallel_hold_number(kind, &value)) return;
    output_number_now(kind, value);
}

bool output_heading_begin(void) { return !parallel_running || parallel_heading(true); }

void output_heading_end(void) {
    if (parallel_running) parallel_heading(false);
}
