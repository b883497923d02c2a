// reader.cpp: line pieces out of large read(2) blocks.
// Exported: reader_open, reader_next_piece (reader.h).
// Invariants: reader_next_piece reads only when block[start, end) holds no complete
// piece (no newline within its first PLATFORM_PIECE_SIZE bytes and fewer than that
// many bytes), so it never waits for input while a whole line is buffered; before
// such a read on a pipe or terminal it calls before_wait, which lets the output of
// the lines so far leave first.
// Tested by trawlex_reader_test.cpp and trawlex_cli_test.cpp.
#include "reader.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

void reader_open(LINE_READER *reader, int descriptor, void (*before_wait)(void)) {
    struct stat status;
    reader->descriptor = descriptor;
    reader->before_wait = before_wait;
    reader->may_wait = fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode);
    reader->finished = false;
    reader->start = 0;
    reader->end = 0;
}

namespace {
// Moves the unread bytes to the front of the block and reads more behind them.
// Returns false at the end of the input and on a read error.
bool fill_block(LINE_READER *reader) {
    size_t pending = reader->end - reader->start;
    memmove(reader->block, reader->block + reader->start, pending);
    reader->start = 0;
    reader->end = pending;
    if (reader->may_wait && reader->before_wait != nullptr) reader->before_wait();
    for (;;) {
        ssize_t got = read(reader->descriptor, reader->block + reader->end,
                           READER_BLOCK_SIZE - reader->end);
        if (got > 0) {
            reader->end += static_cast<size_t>(got);
            return true;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) reader->start = reader->end = 0;   // fgets drops the piece it was reading
        reader->finished = true;
        return false;
    }
}
}  // namespace

int reader_next_piece(LINE_READER *reader, const char **piece, size_t *length) {
    for (;;) {
        size_t available = reader->end - reader->start;
        size_t window = available < PLATFORM_PIECE_SIZE ? available : PLATFORM_PIECE_SIZE;
        const char *first = reader->block + reader->start;
        const void *newline = memchr(first, '\n', window);
        size_t size = 0;
        if (newline != nullptr)
            size = static_cast<size_t>(static_cast<const char *>(newline) - first) + 1;
        else if (available >= PLATFORM_PIECE_SIZE)
            size = PLATFORM_PIECE_SIZE;
        else if (reader->finished || !fill_block(reader))
            size = reader->end - reader->start;   // the last piece, without a newline
        else
            continue;
        if (size == 0) return 0;
        *piece = reader->block + reader->start;
        *length = size;
        reader->start += size;
        return 1;
    }
}
