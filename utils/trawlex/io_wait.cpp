// io_wait.cpp: io_would_block and io_wait, for descriptors left non-blocking.
// Exported: io_would_block, io_wait (io_wait.h).
// Invariants: io_wait returns only when poll(2) reports the descriptor (ready, hung up,
// in error or invalid) or fails other than by EINTR; it never spins.
// Tested by trawlex_input_test.cpp (a non-blocking pipe on standard input) and
// trawlex_reader_test.cpp.
#include "io_wait.h"

#include <cerrno>

#include <poll.h>

bool io_would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

int io_wait(int descriptor, short events) {
    struct pollfd watched = {descriptor, events, 0};
    for (;;) {
        int ready = poll(&watched, 1, -1);
        if (ready > 0) return 0;
        if (ready < 0 && errno != EINTR) return -1;
    }
}
