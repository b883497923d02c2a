// reader.h: cuts an input descriptor into the line pieces that the standard line
// reader (fgets with a buffer of PLATFORM_PIECE_SIZE + 1 bytes) would give: a piece
// ends after a newline, after PLATFORM_PIECE_SIZE bytes, or at the end of the input.
// Input comes in large read(2) blocks; a complete piece already in the block is
// handed out without reading again, so a pipe or terminal is searched line by line
// as it arrives. The line search takes each piece as a line in place (reader_next_line),
// looks at what is buffered (reader_buffered) and passes over pieces without taking
// them (reader_skip_before, reader_jump_before), and learns at the end whether a read
// error ended the input (reader_error); nothing outside reader.cpp and these inline
// calls reads the fields of LINE_READER. Implemented in reader.cpp.
#ifndef TRAWLEX_READER_H
#define TRAWLEX_READER_H

#include <cstddef>

#include "platform_settings.h"

constexpr size_t READER_BLOCK_SIZE = 256 * 1024;   // at least one piece and a bit more
static_assert(READER_BLOCK_SIZE > PLATFORM_PIECE_SIZE);

#include <sys/types.h>

// How the reader gets its bytes: read(2), and after EAGAIN on a descriptor left
// non-blocking a wait (io_wait) until there is more to read. Tests replace it with
// reader_testing_set_input to deliver chosen pieces and failures.
struct READER_INPUT {
    ssize_t (*read)(int descriptor, char *bytes, size_t size);   // as read(2), errno set
    int (*wait)(int descriptor);   // 0 when there may be more to read, else -1 and errno
};

struct LINE_READER {
    int descriptor;              // not owned: the caller opens and closes it
    const READER_INPUT *input;   // read(2) and io_wait, but in tests
    int error;                   // errno of the read error that ended the input, or 0
    void (*before_wait)(void);   // called before a read that may wait (pipe, terminal), or null
    bool may_wait;               // the input is not a regular file
    bool finished;               // read(2) reported the end of the input or an error
    long long position;          // where pread(2) reads next, or -1: read(2) at the offset
    long long stop;              // where the input ends for pread(2), or -1: at its end
    long long unread;            // bytes of a regular file that read(2) has not given yet,
                                 //   by the size stat saw, or -1: not known
    size_t start;                // block[start, end) holds the bytes not yet handed out;
    size_t end;                  //   start <= end <= READER_BLOCK_SIZE
    size_t nul;                  // block[start, nul) holds no NUL byte (while start <= nul),
    bool nul_found;              //   and block[nul] is one when nul_found
    // On a page boundary: placed anywhere in the caller's frame, the block made the same
    // search take up to 1.6 times as long from one run to the next.
    alignas(4096) char block[READER_BLOCK_SIZE];
    char cut[PLATFORM_PIECE_SIZE + 1];   // a line that cannot be ended in place
};

// Asks the descriptor (fstat) whether it is a regular file, and its size.
void reader_open(LINE_READER *reader, int descriptor, void (*before_wait)(void));

// The same where the caller knows already whether the input is a regular file (whose
// reads never wait) and its size as stat saw it (-1: not known); with the size, the
// read that would return 0 after a short read to that size is not made.
void reader_open_known(LINE_READER *reader, int descriptor, void (*before_wait)(void), bool regular,
                       long long size);

// The same for the bytes [start, stop) of a regular file (stop -1: to its end), read with
// pread(2), so several readers may share one descriptor.
void reader_open_range(LINE_READER *reader, int descriptor, long long start, long long stop);

// Test-only: the reader gets its bytes from input (which must outlive it) from now on.
void reader_testing_set_input(LINE_READER *reader, const READER_INPUT *input);

// Hands out the next piece: *piece points into the reader's block and stays valid
// until the next call; *length is 1 to PLATFORM_PIECE_SIZE. Returns 0 at the end of
// the input or after a read error (the incomplete piece before the error is lost, as
// with fgets).
int reader_next_piece(LINE_READER *reader, const char **piece, size_t *length);

// The next piece as the line search takes it: up to its first NUL byte, without its
// trailing newline, ended by a NUL. *line points into the reader's block, where the byte
// after the text (a NUL of the piece, its newline, or the byte past the buffered ones)
// becomes the end mark, or, for a piece cut at PLATFORM_PIECE_SIZE with more bytes
// after it, to a copy; it stays valid until the next call.
// Returns 0 at the end of the input, as reader_next_piece.
int reader_next_line(LINE_READER *reader, char **line, int *length);

// After the last piece: the errno of the read error that ended the input, or 0 when the
// input simply ended. EINTR and EAGAIN are no errors: the reader reads again, after
// EAGAIN once the descriptor has more to read.
inline int reader_error(const LINE_READER *reader) { return reader->error; }

// The bytes read and not yet handed out: *bytes and the returned count. The next piece
// starts at *bytes; an offset from there stays an offset into the next piece even when
// handing it out refills the block. Valid until the next call that moves the reader.
inline size_t reader_buffered(const LINE_READER *reader, const char **bytes) {
    *bytes = reader->block + reader->start;
    return reader->end - reader->start;
}

// Skips, without reading, the complete pieces buffered that end at or before `limit`
// (a pointer into the buffered bytes, or their end); returns how many it skipped.
unsigned long reader_skip_before(LINE_READER *reader, const char *limit);

// The same without counting, for callers that keep no line numbers: moves to the start
// of the piece that `limit` lies in (or to limit, when a piece starts there), found from
// the last newline before it (a piece starts after one whatever came before), which
// saves counting the lines passed over.
void reader_jump_before(LINE_READER *reader, const char *limit);

#endif   // TRAWLEX_READER_H
