// output.cpp: buffered standard output of the trawlex command.
// Exported: output_init, output_bytes, output_string, output_flush, output_is_file_of
// and the test hook output_testing_set_descriptor (output.h).
// Invariants: buffer[0, used) holds bytes not yet written, in output order; nothing
// else writes to standard output, so the order of all output is the order of calls.
// The identity of the output file is taken when the descriptor is set, and only read
// afterwards.
// A write that fails (other than by EINTR, or by EAGAIN on a descriptor left
// non-blocking, which is waited on) ends the run through fatal; SIGPIPE keeps its
// default action.
// Tested by trawlex_output_test.cpp, trawlex_terminal_test.cpp and trawlex_cli_test.cpp.
#include "output.h"

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io_wait.h"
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
    size_t length = used;
    used = 0;   // a failed write ends the run; nothing is written twice
    write_all(buffer, length);
}

void output_bytes(const char *bytes, size_t length) {
    if (length > OUTPUT_BUFFER_SIZE - used) {
        output_flush();
        if (length >= OUTPUT_BUFFER_SIZE) {   // too big to gather: straight out
            write_all(bytes, length);
            return;
        }
    }
    memcpy(buffer + used, bytes, length);
    used += length;
    if (flush_lines && memchr(bytes, '\n', length) != nullptr) output_flush();
}

void output_string(const char *text) { output_bytes(text, strlen(text)); }
