// fuzz_reader.cpp: libFuzzer target: the command's line reader (reader.cpp) on arbitrary
// contents delivered in arbitrary read sizes, with EINTR, EAGAIN, a failed wait and a
// read error injected through its input hook (reader_testing_set_input), checked
// against a plain model of the pieces written here.
// Input: byte 0: bit 0 puts READER_BLOCK_SIZE - 2 * byte 1 bytes of 100-byte lines (the
// last one cut short, so it runs on into the contents) in front of the contents, so that
// they cross the end of the first read block; bits 4-7, when not all clear, choose which
// of the four calls are made (piece, line, skip, jump), else all are. Byte 2: n, the
// schedule is the next n % 64 bytes, each one read call: 0x00-0x3f deliver up to
// 1 + (b & 63) bytes, 0x40-0x7f up to 97 * (1 + (b & 63)), 0x80-0xbf fail with EINTR
// (bit 0 set) or EAGAIN (with bit 1 set the wait after it fails with ENOMEM), 0xff
// fails with EIO, and 0xc0-0xfe deliver all that is asked; once the schedule is used
// up every call delivers all that is asked. The rest is the contents.
// The model: the pieces are those of fgets with a 501-byte buffer (after a newline,
// after 500 bytes, at the end); after a read error at byte E only the pieces that end
// by E with a newline or 500 bytes long are handed out, and reader_error gives the
// errno (ENOMEM for the failed wait); EINTR and EAGAIN change nothing.
// Checks, call by call in an order drawn from the input: reader_next_piece hands out the
// model's next piece; reader_next_line that piece up to its first NUL without its
// newline, NUL-terminated; reader_skip_before skips exactly the complete pieces that end
// by its limit; reader_jump_before lands on a piece start between the reader's place
// and its limit. And at every read: the buffered bytes hold no complete piece (a whole
// line never waits for more input), before_wait came first, the size asked for is not
// 0, and no read follows the end of the input or a read error; every EAGAIN is
// followed by exactly one wait. At the end: all the model's pieces were handed out or
// skipped, the end is final, reader_error is the model's.
// Replayed on fuzz/corpus/fuzz_reader by ctest.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "reader.h"

namespace {

// The input as the reader's descriptor sees it.
struct FEED {
    std::string contents;
    std::vector<uint8_t> schedule;
    size_t step = 0;          // next schedule entry
    size_t delivered = 0;     // bytes of contents handed to the reader
    bool ended = false;       // a read returned 0 or failed for good
    int error = 0;            // the errno that ended the input, or 0
    size_t error_at = 0;      // delivered when it did
    bool wait_owed = false;   // an EAGAIN was returned and no wait has come since
    int wait_error = 0;       // the owed wait fails with this
    bool flushed = false;     // before_wait was called since the last piece was taken
    const LINE_READER *reader = nullptr;
};

FEED *feed = nullptr;   // the one being read; libFuzzer runs one input at a time

size_t deliver(char *bytes, size_t size, size_t most) {
    size_t length = std::min({size, most, feed->contents.size() - feed->delivered});
    memcpy(bytes, feed->contents.data() + feed->delivered, length);
    feed->delivered += length;
    if (length == 0) feed->ended = true;
    return length;
}

ssize_t fail(int error) {
    errno = error;
    return -1;
}

ssize_t feed_read(int, char *bytes, size_t size) {
    FUZZ_CHECK(!feed->ended);
    FUZZ_CHECK(!feed->wait_owed);
    FUZZ_CHECK(feed->flushed);
    FUZZ_CHECK(size > 0);
    // The reader reads only when no complete piece is buffered.
    const char *first = nullptr;
    size_t buffered = reader_buffered(feed->reader, &first);
    FUZZ_CHECK(buffered < PLATFORM_PIECE_SIZE);
    FUZZ_CHECK(memchr(first, '\n', buffered) == nullptr);
    if (feed->step == feed->schedule.size())
        return static_cast<ssize_t>(deliver(bytes, size, size));
    uint8_t action = feed->schedule[feed->step++];
    size_t count = 1 + (action & 63u);
    switch (action >> 6) {
    case 0: return static_cast<ssize_t>(deliver(bytes, size, count));
    case 1: return static_cast<ssize_t>(deliver(bytes, size, 97 * count));
    case 2:
        if (action & 1u) return fail(EINTR);
        feed->wait_owed = true;
        feed->wait_error = action & 2u ? ENOMEM : 0;
        return fail(EAGAIN);
    default:
        if (action != 0xff) return static_cast<ssize_t>(deliver(bytes, size, size));
        feed->ended = true;
        feed->error = EIO;
        feed->error_at = feed->delivered;
        return fail(EIO);
    }
}

int feed_wait(int) {
    FUZZ_CHECK(feed->wait_owed);
    feed->wait_owed = false;
    if (feed->wait_error == 0) return 0;
    feed->ended = true;
    feed->error = feed->wait_error;
    feed->error_at = feed->delivered;
    errno = feed->wait_error;
    return -1;
}

void feed_before_wait() { feed->flushed = true; }

constexpr READER_INPUT feed_input = {feed_read, feed_wait};

// The pieces of fgets with a buffer of PLATFORM_PIECE_SIZE + 1 bytes, as offsets.
struct PIECE {
    size_t start;
    size_t end;
};

std::vector<PIECE> model_pieces(const std::string &contents) {
    std::vector<PIECE> pieces;
    for (size_t start = 0; start < contents.size();) {
        size_t end = start;
        while (end < contents.size() && end - start < PLATFORM_PIECE_SIZE)
            if (contents[end++] == '\n') break;
        pieces.push_back({start, end});
        start = end;
    }
    return pieces;
}

// A piece the reader can tell is complete before the input ends.
bool complete(const std::string &contents, const PIECE &piece) {
    return contents[piece.end - 1] == '\n' || piece.end - piece.start == PLATFORM_PIECE_SIZE;
}

// A small generator for the order of calls and the limits, seeded by the input.
struct DRAW {
    uint64_t state;
    uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
};

enum CALL { CALL_PIECE, CALL_LINE, CALL_SKIP, CALL_JUMP, CALL_COUNT };

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3) return 0;
    FEED state;
    feed = &state;
    size_t schedule_length = std::min<size_t>(data[2] % 64, size - 3);
    state.schedule.assign(data + 3, data + 3 + schedule_length);
    if (data[0] & 1u) {
        size_t padding = READER_BLOCK_SIZE - 2u * data[1];
        while (state.contents.size() + 100 <= padding)
            state.contents += std::string(99, 'p') + "\n";
        state.contents.append(padding - state.contents.size(), 'q');
    }
    state.contents.append(reinterpret_cast<const char *>(data + 3 + schedule_length),
                          size - 3 - schedule_length);
    unsigned calls = data[0] >> 4 != 0 ? data[0] >> 4 : (1u << CALL_COUNT) - 1;
    DRAW draw{0x9e3779b97f4a7c15u};
    for (size_t i = 0; i < size; i++) draw.state = (draw.state ^ data[i]) * 0x100000001b3u;
    if (draw.state == 0) draw.state = 1;

    const std::vector<PIECE> pieces = model_pieces(state.contents);
    std::unique_ptr<LINE_READER> reader(new LINE_READER);   // not zeroed: 256 KiB each run
    reader_open(reader.get(), -1, feed_before_wait);
    reader_testing_set_input(reader.get(), &feed_input);
    state.reader = reader.get();

    size_t next = 0;   // the model's next piece
    for (;;) {
        CALL call = static_cast<CALL>(draw.next() % CALL_COUNT);
        if ((calls & (1u << call)) == 0) call = CALL_PIECE;
        if (call == CALL_SKIP || call == CALL_JUMP) {
            const char *first = nullptr;
            size_t buffered = reader_buffered(reader.get(), &first);
            size_t reach = draw.next() % 4 == 0 ? buffered : draw.next() % (buffered + 1);
            size_t at = next < pieces.size() ? pieces[next].start : state.contents.size();
            if (call == CALL_SKIP) {
                size_t expected = 0;
                while (next + expected < pieces.size() &&
                       pieces[next + expected].end <= at + reach &&
                       complete(state.contents, pieces[next + expected]))
                    expected++;
                FUZZ_CHECK(reader_skip_before(reader.get(), first + reach) == expected);
                next += expected;
            } else {
                reader_jump_before(reader.get(), first + reach);
                const char *after = nullptr;
                reader_buffered(reader.get(), &after);
                FUZZ_CHECK(after >= first && after <= first + reach);
                size_t landed = at + static_cast<size_t>(after - first);
                while (next < pieces.size() && pieces[next].start < landed) next++;
                FUZZ_CHECK(landed ==
                           (next < pieces.size() ? pieces[next].start : state.contents.size()));
            }
            continue;
        }
        if (call == CALL_LINE) {
            char *line = nullptr;
            int length = -1;
            if (!reader_next_line(reader.get(), &line, &length)) break;
            FUZZ_CHECK(next < pieces.size());
            const PIECE &piece = pieces[next++];
            std::string expected = state.contents.substr(piece.start, piece.end - piece.start);
            expected = expected.substr(0, expected.find('\0'));
            if (!expected.empty() && expected.back() == '\n') expected.pop_back();
            FUZZ_CHECK(length >= 0 && static_cast<size_t>(length) == expected.size());
            FUZZ_CHECK(memcmp(line, expected.data(), expected.size()) == 0);
            FUZZ_CHECK(line[length] == '\0');
        } else {
            const char *bytes = nullptr;
            size_t length = 0;
            if (!reader_next_piece(reader.get(), &bytes, &length)) break;
            FUZZ_CHECK(next < pieces.size());
            const PIECE &piece = pieces[next++];
            FUZZ_CHECK(length == piece.end - piece.start);
            FUZZ_CHECK(memcmp(bytes, state.contents.data() + piece.start, length) == 0);
        }
        state.flushed = false;
        // Nothing the reader hands out lies past what it was given.
        FUZZ_CHECK(pieces[next - 1].end <= state.delivered);
    }

    // The end: every piece the model hands out before the end or the error was taken.
    size_t expected_count = pieces.size();
    if (state.error != 0) {
        expected_count = 0;
        while (expected_count < pieces.size() && pieces[expected_count].end <= state.error_at &&
               complete(state.contents, pieces[expected_count]))
            expected_count++;
    }
    FUZZ_CHECK(next == expected_count);
    FUZZ_CHECK(reader_error(reader.get()) == state.error);
    const char *bytes = nullptr;
    size_t length = 0;
    FUZZ_CHECK(reader_next_piece(reader.get(), &bytes, &length) == 0);
    feed = nullptr;
    return 0;
}
