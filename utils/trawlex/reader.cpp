// reader.cpp: line pieces out of large read(2) blocks.
// Exported: reader_open, reader_open_known, reader_open_range, reader_next_piece, reader_next_line,
// reader_skip_before, reader_jump_before and the test hook reader_testing_set_input
// (reader.h; reader_buffered and reader_error are inline there).
// Invariants: reader_next_piece reads only when block[start, end) holds no complete
// piece (no newline within its first PLATFORM_PIECE_SIZE bytes and fewer than that
// many bytes), so it never waits for input while a whole line is buffered; before
// such a read on a pipe or terminal it calls before_wait, which lets the output of
// the lines so far leave first. NUL bytes are looked for a stretch ahead of the line
// handed out, not line by line; bytes before start are never looked at again, so a
// handed-out line may be ended in place. EINTR and EAGAIN never end the input; any other
// read failure does, and is kept in error.
// Tested by trawlex_reader_test.cpp, trawlex_skip_test.cpp and trawlex_cli_test.cpp.
#include "reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <poll.h>
#include <sys/stat.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <unistd.h>

#include "io_wait.h"

namespace {
ssize_t system_read(int descriptor, char *bytes, size_t size) {
    return read(descriptor, bytes, size);
}
int system_wait(int descriptor) { return io_wait(descriptor, POLLIN); }

// A read at an offset, for the parts of a file that several threads search; the real
// Win32 build searches on one thread (single_thread.cpp) and never reads in parts.
ssize_t read_at(int descriptor, char *bytes, size_t size, long long position) {
#if defined(_WIN32)
    (void)descriptor, (void)bytes, (void)size, (void)position;
    errno = ENOSYS;
    return -1;
#else
    return pread(descriptor, bytes, size, static_cast<off_t>(position));
#endif
}
constexpr READER_INPUT system_input = {system_read, system_wait};
}   // namespace

void reader_open(LINE_READER *reader, int descriptor, void (*before_wait)(void)) {
    struct stat status;
    bool regular = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    reader_open_known(reader, descriptor, before_wait, regular, regular ? status.st_size : -1);
}

void reader_open_known(LINE_READER *reader, int descriptor, void (*before_wait)(void), bool regular,
                       long long size) {
    reader->descriptor = descriptor;
    reader->input = &system_input;
    reader->error = 0;
    reader->before_wait = before_wait;
    reader->may_wait = !regular;
    reader->finished = false;
    reader->position = -1;
    reader->stop = -1;
    reader->unread = regular ? size : -1;
    reader->start = 0;
    reader->end = 0;
    reader->nul = 0;
    reader->nul_found = false;
}

// A range is of a regular file, read with pread(2) to its stop or end.
void reader_open_range(LINE_READER *reader, int descriptor, long long start, long long stop) {
    reader_open_known(reader, descriptor, nullptr, true, -1);
    reader->position = start;
    reader->stop = stop;
}

void reader_testing_set_input(LINE_READER *reader, const READER_INPUT *input) {
    reader->input = input;
    reader->unread = -1;   // the size stat gave is the descriptor's, not the input's
}

namespace {
// How far ahead of a line the reader looks for a NUL byte at once: far enough that
// short lines share one call, near enough that a block whose lines are mostly skipped
// is not read through.
constexpr size_t NUL_LOOKAHEAD = 4096;

// A regular file has been read to its end when a read gave less than it asked for (a
// short read of a regular file stops at its end) and what was read in all is the size
// stat saw: then the read that would return 0 is not made. A file that has grown
// since stat gives more than that, and is read on to a read of 0 as any other.
void note_read(LINE_READER *reader, ssize_t got, size_t room) {
    if (reader->unread < 0) return;
    reader->unread = reader->unread >= got ? reader->unread - got : -1;
    if (reader->unread == 0 && static_cast<size_t>(got) < room) reader->finished = true;
}

// Moves the unread bytes to the front of the block and reads more behind them.
// Returns false at the end of the input and on a read error (which it records).
bool fill_block(LINE_READER *reader) {
    size_t pending = reader->end - reader->start;
    memmove(reader->block, reader->block + reader->start, pending);
    reader->start = 0;
    reader->end = pending;
    reader->nul = 0;
    reader->nul_found = false;
    if (reader->may_wait && reader->before_wait != nullptr) reader->before_wait();
    for (;;) {
        char *into = reader->block + reader->end;
        size_t room = READER_BLOCK_SIZE - reader->end;
        if (reader->stop >= 0)
            room = static_cast<size_t>(
                std::min<long long>(static_cast<long long>(room), reader->stop - reader->position));
        ssize_t got = reader->position < 0 ? reader->input->read(reader->descriptor, into, room)
                      : room == 0          ? 0
                                  : read_at(reader->descriptor, into, room, reader->position);
        if (got > 0) {
            reader->end += static_cast<size_t>(got);
            if (reader->position >= 0) reader->position += got;
            note_read(reader, got, room);
            return true;
        }
        if (got < 0 && errno == EINTR) continue;
        // A descriptor that another program left non-blocking: wait as a blocking read would.
        if (got < 0 && io_would_block(errno) && reader->input->wait(reader->descriptor) == 0)
            continue;
        if (got < 0) {
            reader->error = errno;
            reader->start = reader->end = 0;   // fgets drops the piece it was reading
        }
        reader->finished = true;
        return false;
    }
}

// The size of the complete piece at the front of the buffered bytes, 0 when the bytes
// hold no complete piece.
size_t complete_piece(const LINE_READER *reader) {
    size_t available = reader->end - reader->start;
    size_t window = available < PLATFORM_PIECE_SIZE ? available : PLATFORM_PIECE_SIZE;
    const char *first = reader->block + reader->start;
    const void *newline = memchr(first, '\n', window);
    if (newline != nullptr)
        return static_cast<size_t>(static_cast<const char *>(newline) - first) + 1;
    return available >= PLATFORM_PIECE_SIZE ? PLATFORM_PIECE_SIZE : 0;
}

constexpr uint64_t WORD_ONES = 0x0101010101010101u;
constexpr uint64_t WORD_NEWLINES = WORD_ONES * '\n';

// Newlines in 8 * n_words bytes from p, a word at a time: a byte of x is zero exactly
// where p has a newline, and only zero bytes keep their top bit clear in t.
unsigned long newlines_in_words(const char *p, size_t n_words) {
    constexpr uint64_t low7 = 0x7f7f7f7f7f7f7f7fu;
    unsigned long count = 0;
    for (size_t i = 0; i < n_words; i++) {
        uint64_t word;
        memcpy(&word, p + 8 * i, 8);
        uint64_t x = word ^ WORD_NEWLINES;
        uint64_t t = ((x & low7) + low7) | x;
        count += static_cast<unsigned long>((((~t & (WORD_ONES << 7)) >> 7) * WORD_ONES) >> 56);
    }
    return count;
}

// The last newline in [first, limit), or null: the C library's memrchr where it has one
// (glibc's runs 32 bytes and more a step, and the search may go back over a long line);
// elsewhere from the back sixteen bytes at a time where the machine has vectors, then a
// word at a time until a word holds one (a zero byte of x sets its top bit in the test,
// and only a zero byte can be the first to), then byte by byte.
const char *last_newline(const char *first, const char *limit) {
#if defined(__linux__)
    return static_cast<const char *>(memrchr(first, '\n', static_cast<size_t>(limit - first)));
#else
    const char *p = limit;
#if defined(__SSE2__)
    const __m128i newlines = _mm_set1_epi8('\n');
    for (; p - first >= 16; p -= 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p - 16));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, newlines)));
        if (mask != 0) return p - 16 + (31 - __builtin_clz(mask));
    }
#endif
    for (; p - first >= 8; p -= 8) {
        uint64_t word;
        memcpy(&word, p - 8, 8);
        uint64_t x = word ^ WORD_NEWLINES;
        if (((x - WORD_ONES) & ~x & (WORD_ONES << 7)) != 0) break;
    }
    while (p > first)
        if (*--p == '\n') return p;
    return nullptr;
#endif
}

#if defined(__SSE2__)
// The sum of the sixteen byte lanes.
unsigned long lane_sum(__m128i lanes) {
    __m128i halves = _mm_sad_epu8(lanes, _mm_setzero_si128());
    return static_cast<unsigned long>(_mm_cvtsi128_si32(halves)) +
           static_cast<unsigned long>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(halves, halves)));
}
#endif

// Newlines in [p, p + n): sixteen bytes at a time where the machine has vectors (each
// byte of sums counts the newlines of its lane, at most 255 chunks before they are
// added up), then a word at a time, then byte by byte.
unsigned long newlines_in(const char *p, size_t n) {
    unsigned long count = 0;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i newlines = _mm_set1_epi8('\n');
    while (n - i >= 16) {
        size_t chunks = std::min<size_t>((n - i) / 16, 255);
        __m128i sums = _mm_setzero_si128();
        for (size_t k = 0; k < chunks; ++k, i += 16) {
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            sums = _mm_sub_epi8(sums, _mm_cmpeq_epi8(bytes, newlines));
        }
        count += lane_sum(sums);
    }
#endif
    size_t words = (n - i) / 8;
    count += newlines_in_words(p + i, words);
    for (i += 8 * words; i < n; ++i) count += p[i] == '\n';
    return count;
}

// Skips the complete pieces of the line at the reader's start that end at or before
// limit: the bytes up to its newline are ceil(size / PLATFORM_PIECE_SIZE) pieces, all but
// the last of PLATFORM_PIECE_SIZE bytes; without a newline before limit only its whole
// pieces are complete. So a long line costs one search for its newline, not one per
// piece. Adds the pieces to *skipped; returns whether the line ended before limit.
bool skip_line_before(LINE_READER *reader, const char *limit, unsigned long *skipped) {
    const char *from = reader->block + reader->start;
    if (from >= limit) return false;
    size_t stretch = static_cast<size_t>(limit - from);
    const void *newline = memchr(from, '\n', stretch);
    if (newline == nullptr) {
        size_t pieces = stretch / PLATFORM_PIECE_SIZE;
        reader->start += pieces * PLATFORM_PIECE_SIZE;
        *skipped += pieces;
        return false;
    }
    stretch = static_cast<size_t>(static_cast<const char *>(newline) - from) + 1;
    reader->start += stretch;
    *skipped += (stretch + PLATFORM_PIECE_SIZE - 1) / PLATFORM_PIECE_SIZE;
    return true;
}

// The windows of reader_skip_before: 240 bytes, so that two hold less than a piece.
constexpr ptrdiff_t WINDOW = 240;
static_assert(2 * WINDOW < static_cast<ptrdiff_t>(PLATFORM_PIECE_SIZE));

// Adds to *count the newlines of the whole windows from `from` on, as long as each holds
// one; returns the first window that holds none or does not fit before limit. With
// vectors the lanes of sums count a window's newlines on from those before, and are
// added up only every 17 windows (255 sixteen-byte steps, as many as a lane holds) and
// at the end: a window without a newline adds nothing to them.
const char *count_windows(const char *from, const char *limit, unsigned long *count) {
    const char *window = from;
#if defined(__SSE2__)
    static_assert(WINDOW % 16 == 0);
    constexpr int WINDOWS_PER_SUM = 255 / (WINDOW / 16);
    const __m128i newlines = _mm_set1_epi8('\n');
    while (limit - window >= WINDOW) {
        __m128i sums = _mm_setzero_si128();
        for (int w = 0; w < WINDOWS_PER_SUM && limit - window >= WINDOW; ++w, window += WINDOW) {
            __m128i any = _mm_setzero_si128();
            for (ptrdiff_t k = 0; k < WINDOW; k += 16) {
                __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(window + k));
                __m128i found = _mm_cmpeq_epi8(bytes, newlines);
                sums = _mm_sub_epi8(sums, found);
                any = _mm_or_si128(any, found);
            }
            if (_mm_movemask_epi8(any) == 0) {
                *count += lane_sum(sums);
                return window;
            }
        }
        *count += lane_sum(sums);
    }
#else
    for (; limit - window >= WINDOW; window += WINDOW) {
        unsigned long in_window = newlines_in(window, WINDOW);
        if (in_window == 0) break;
        *count += in_window;
    }
#endif
    return window;
}
}   // namespace

// Whole lines in front of limit are counted window by window, as long as every window
// holds a newline: windows of 240 bytes keep every line shorter than a piece (two
// windows, 480 bytes), so each newline ends exactly one piece. Where a window holds
// none, the count stops after the last newline of the window before it, the long line
// there is skipped by itself, and the windows go on after it. The bytes after the last
// whole window are counted to their last newline. The search back for the last newline
// never goes beyond one window.
unsigned long reader_skip_before(LINE_READER *reader, const char *limit) {
    // Most often the limit lies in the first piece, and there is nothing to skip.
    size_t size = complete_piece(reader);
    if (size == 0 || reader->block + reader->start + size > limit) return 0;
    unsigned long skipped = 0;
    for (;;) {
        const char *first = reader->block + reader->start;   // a piece and line start
        const char *window = count_windows(first, limit, &skipped);
        const char *stop = nullptr;   // just after the last newline counted
        bool rest = limit - window < WINDOW;
        if (rest) {
            const char *last = last_newline(window, limit);
            if (last != nullptr) {
                stop = last + 1;
                skipped += newlines_in(window, static_cast<size_t>(stop - window));
            }
        }
        if (stop == nullptr && window > first) stop = last_newline(window - WINDOW, window) + 1;
        if (stop != nullptr) reader->start = static_cast<size_t>(stop - reader->block);
        // Short of a window from limit, no newline follows stop: what is left is less than
        // a piece.
        if (rest || !skip_line_before(reader, limit, &skipped)) return skipped;
    }
}

int reader_next_line(LINE_READER *reader, char **line, int *length) {
    const char *piece = nullptr;
    size_t size = 0;
    if (!reader_next_piece(reader, &piece, &size)) return 0;
    size_t first = static_cast<size_t>(piece - reader->block);
    if (reader->nul < first) {
        reader->nul = first;
        reader->nul_found = false;
    }
    if (!reader->nul_found && reader->nul < first + size) {
        size_t stop = std::min(reader->end, std::max(first + size, reader->nul + NUL_LOOKAHEAD));
        const char *from = reader->block + reader->nul;
        const char *nul = static_cast<const char *>(memchr(from, '\0', stop - reader->nul));
        reader->nul_found = nul != nullptr;
        reader->nul = nul ? static_cast<size_t>(nul - reader->block) : stop;
    }
    size_t text = reader->nul_found && reader->nul < first + size ? reader->nul - first : size;
    if (text == size && text >= 1 && piece[text - 1] == '\n') --text;
    char *bytes = reader->block + first;
    // The end mark goes on the piece's NUL or newline, or past the buffered bytes when
    // the block has room there; a piece cut at PLATFORM_PIECE_SIZE with bytes after it
    // has no such byte and is copied.
    bool in_place = text < size || (first + size == reader->end && reader->end < READER_BLOCK_SIZE);
    if (!in_place) {
        memcpy(reader->cut, bytes, text);
        bytes = reader->cut;
    }
    bytes[text] = '\0';
    *line = bytes;
    *length = static_cast<int>(text);
    return 1;
}

// The piece that limit lies in starts after the last newline before it, or, when the
// line from there to limit is longer than a piece, a whole number of pieces later; where
// there is no newline in between, the line is counted from the reader's place, which is
// a piece start. So the search back goes no further than the reader's place, and a long
// line costs one search back over it.
void reader_jump_before(LINE_READER *reader, const char *limit) {
    const char *first = reader->block + reader->start;
    if (first >= limit) return;
    const char *last = last_newline(first, limit);
    const char *line = last != nullptr ? last + 1 : first;
    size_t whole = static_cast<size_t>(limit - line) / PLATFORM_PIECE_SIZE;
    reader->start = static_cast<size_t>(line - reader->block) + whole * PLATFORM_PIECE_SIZE;
}

int reader_next_piece(LINE_READER *reader, const char **piece, size_t *length) {
    for (;;) {
        size_t size = complete_piece(reader);
        if (size == 0) {
            if (!reader->finished && fill_block(reader)) continue;
            size = reader->end - reader->start;   // the last piece, without a newline
        }
        if (size == 0) return 0;
        *piece = reader->block + reader->start;
        *length = size;
        reader->start += size;
        return 1;
    }
}
