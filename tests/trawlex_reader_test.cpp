// trawlex_reader_test.cpp: the line-piece reader against the standard line reader:
// for every input, the pieces must be exactly those that fgets with a 501-byte
// buffer gives, whether the input is a file or a pipe fed in small bursts; and a
// complete line in the block is handed out without waiting for more input; the lines
// of the line search are those pieces cut at their first NUL and without the newline;
// EINTR and EAGAIN never end the input, other read errors do and are kept; a size
// known from stat saves only the read that would return 0 after a short read to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "reader.h"

namespace {

using PIECES = std::vector<std::string>;

// The pieces of fgets: its length is what ftell says it consumed, since a piece may
// hold NUL bytes.
PIECES fgets_pieces(const std::string &data) {
    FILE *file = tmpfile();
    fwrite(data.data(), 1, data.size(), file);
    rewind(file);
    PIECES pieces;
    char buffer[PLATFORM_PIECE_SIZE + 1];
    long before = ftell(file);
    while (fgets(buffer, sizeof buffer, file) != nullptr) {
        long after = ftell(file);
        pieces.emplace_back(buffer, static_cast<size_t>(after - before));
        before = after;
    }
    fclose(file);
    return pieces;
}

PIECES reader_pieces(int descriptor) {
    auto reader = std::make_unique<LINE_READER>();
    reader_open(reader.get(), descriptor, nullptr);
    PIECES pieces;
    const char *piece = nullptr;
    size_t length = 0;
    while (reader_next_piece(reader.get(), &piece, &length)) pieces.emplace_back(piece, length);
    return pieces;
}

PIECES pieces_from_file(const std::string &data) {
    FILE *file = tmpfile();
    fwrite(data.data(), 1, data.size(), file);
    fflush(file);
    rewind(file);
    PIECES pieces = reader_pieces(fileno(file));
    fclose(file);
    return pieces;
}

// The data goes through a pipe in bursts of burst bytes.
PIECES pieces_from_pipe(const std::string &data, size_t burst) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    std::thread writer([&] {
        for (size_t at = 0; at < data.size(); at += burst) {
            size_t size = std::min(burst, data.size() - at);
            EXPECT_EQ(write(ends[1], data.data() + at, size), static_cast<ssize_t>(size));
        }
        close(ends[1]);
    });
    PIECES pieces = reader_pieces(ends[0]);
    writer.join();
    close(ends[0]);
    return pieces;
}

std::string line_of(size_t length, char fill = 'x') { return std::string(length, fill) + "\n"; }

struct READER_CASE {
    const char *name;
    std::string data;
};

std::vector<READER_CASE> reader_cases() {
    std::vector<READER_CASE> rows = {
        {"empty input", ""},
        {"one newline", "\n"},
        {"last line without newline", "abc\ndef"},
        {"499 bytes and newline", line_of(499)},
        {"500 bytes and newline", line_of(500) + "next\n"},
        {"501 bytes and newline", line_of(501)},
        {"1000 bytes and newline", line_of(1000)},
        {"1001 bytes, no newline", std::string(1001, 'y')},
        {"NUL bytes", std::string("ab\0cd\nef\0\n\0\n", 13)},
        {"empty lines", "\n\n\n"},
        // Lines up to 500 bytes before the block's end, then a long one: its first piece
        // ends where the block does.
        {"piece cut at the end of the block",
         [] {
             std::string data;
             while (data.size() + 1000 <= READER_BLOCK_SIZE) data += line_of(499);
             data += line_of(READER_BLOCK_SIZE - PLATFORM_PIECE_SIZE - data.size() - 1);
             return data + line_of(1200, 'y');
         }()},
    };
    std::mt19937 random(20261222);   // fixed seed: the same inputs every run
    for (int n = 0; n < 5; n++) {
        std::string data;
        while (data.size() < 200000) {
            std::uniform_int_distribution<size_t> length(0, n % 2 == 0 ? 1100 : 60);
            for (size_t size = length(random); size > 0; size--) data += "ab\0 cd"[random() % 6];
            data += '\n';
        }
        rows.push_back({"random lines", data});
    }
    return rows;
}

TEST(LineReader, PiecesAreThoseOfTheStandardLineReader) {
    for (const READER_CASE &row : reader_cases()) {
        SCOPED_TRACE(row.name);
        PIECES expected = fgets_pieces(row.data);
        EXPECT_EQ(pieces_from_file(row.data), expected) << "from a file";
        EXPECT_EQ(pieces_from_pipe(row.data, 7), expected) << "through a pipe, 7-byte bursts";
        EXPECT_EQ(pieces_from_pipe(row.data, 4096), expected) << "through a pipe, 4 KiB bursts";
    }
}

// The lines of the line search: each piece up to its first NUL, without its newline.
std::vector<std::string> expected_lines(const std::string &data) {
    std::vector<std::string> lines;
    for (const std::string &piece : fgets_pieces(data)) {
        std::string line = piece.substr(0, piece.find('\0'));
        if (!line.empty() && line.back() == '\n') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> reader_lines(const std::string &data) {
    FILE *file = tmpfile();
    fwrite(data.data(), 1, data.size(), file);
    fflush(file);
    rewind(file);
    auto reader = std::make_unique<LINE_READER>();
    reader_open(reader.get(), fileno(file), nullptr);
    std::vector<std::string> lines;
    char *line = nullptr;
    int length = 0;
    while (reader_next_line(reader.get(), &line, &length)) {
        EXPECT_EQ(line[length], '\0') << "line " << lines.size() << " is not ended";
        lines.emplace_back(line, static_cast<size_t>(length));
    }
    fclose(file);
    return lines;
}

TEST(LineReader, LinesAreThePiecesCutAtNulAndNewline) {
    for (const READER_CASE &row : reader_cases()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(reader_lines(row.data), expected_lines(row.data));
    }
}

int waits = 0;
void count_wait() { waits++; }

TEST(LineReader, CompleteLinesLeaveBeforeMoreInputArrives) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], "one\ntwo\nthr", 11), 11);
    alarm(20);   // a reader that waits for more input here hangs; end the test instead
    auto reader = std::make_unique<LINE_READER>();
    waits = 0;
    reader_open(reader.get(), ends[0], count_wait);
    const char *piece = nullptr;
    size_t length = 0;
    ASSERT_EQ(reader_next_piece(reader.get(), &piece, &length), 1);
    EXPECT_EQ(std::string(piece, length), "one\n");
    ASSERT_EQ(reader_next_piece(reader.get(), &piece, &length), 1);
    EXPECT_EQ(std::string(piece, length), "two\n");
    EXPECT_EQ(waits, 1) << "only the first read may wait";
    ASSERT_EQ(write(ends[1], "ee\n", 3), 3);
    ASSERT_EQ(reader_next_piece(reader.get(), &piece, &length), 1);
    EXPECT_EQ(std::string(piece, length), "three\n");
    EXPECT_EQ(waits, 2);
    close(ends[1]);
    EXPECT_EQ(reader_next_piece(reader.get(), &piece, &length), 0);
    alarm(0);
    close(ends[0]);
}

TEST(LineReader, RegularFileNeverCallsBeforeWait) {
    FILE *file = tmpfile();
    fputs("a\nb\n", file);
    fflush(file);
    rewind(file);
    auto reader = std::make_unique<LINE_READER>();
    waits = 0;
    reader_open(reader.get(), fileno(file), count_wait);
    const char *piece = nullptr;
    size_t length = 0;
    int pieces = 0;
    while (reader_next_piece(reader.get(), &piece, &length)) pieces++;
    EXPECT_EQ(pieces, 2);
    EXPECT_EQ(waits, 0);
    fclose(file);
}

TEST(LineReader, ReadErrorEndsTheInputAndIsKept) {
    // Reading a directory fails with EISDIR.
    int descriptor = open("/", O_RDONLY);
    ASSERT_GE(descriptor, 0);
    auto reader = std::make_unique<LINE_READER>();
    reader_open(reader.get(), descriptor, nullptr);
    const char *piece = nullptr;
    size_t length = 0;
    EXPECT_EQ(reader_next_piece(reader.get(), &piece, &length), 0);
    EXPECT_EQ(reader_error(reader.get()), EISDIR);
    close(descriptor);
}

// A scripted input: each step delivers bytes (at most as many as asked for) or fails
// with an errno; after the last step the input ends.
struct INPUT_STEP {
    const char *bytes;   // null: fail with error
    int error;
};
const INPUT_STEP *script = nullptr;
size_t script_steps = 0;
size_t script_at = 0;
int script_waits = 0;

ssize_t scripted_read(int, char *bytes, size_t size) {
    if (script_at == script_steps) return 0;
    const INPUT_STEP &step = script[script_at++];
    if (step.bytes == nullptr) {
        errno = step.error;
        return -1;
    }
    size_t length = std::min(size, strlen(step.bytes));
    memcpy(bytes, step.bytes, length);
    return static_cast<ssize_t>(length);
}
int scripted_wait(int) {
    script_waits++;
    return 0;
}
const READER_INPUT scripted_input = {scripted_read, scripted_wait};

struct SCRIPT_CASE {
    const char *name;
    std::vector<INPUT_STEP> steps;
    PIECES pieces;
    int error;   // what reader_error says at the end
    int waits;   // how often the reader waited for more input
};

const SCRIPT_CASE script_cases[] = {
    {"EINTR and EAGAIN are no ends",
     {{"one\ntw", 0}, {nullptr, EINTR}, {nullptr, EAGAIN}, {"o\nthree\n", 0}, {nullptr, EAGAIN}},
     {"one\n", "two\n", "three\n"},
     0,
     2},
    {"a real error ends the input and drops the incomplete piece",
     {{"one\ntw", 0}, {nullptr, EAGAIN}, {"o\nthr", 0}, {nullptr, EIO}, {"ee\n", 0}},
     {"one\n", "two\n"},
     EIO,
     1},
    {"an error before any byte", {{nullptr, EBADF}}, {}, EBADF, 0},
    {"the last piece without a newline", {{"ab", 0}, {nullptr, EINTR}, {"c", 0}}, {"abc"}, 0, 0},
};

TEST(LineReader, RetriesInterruptedAndWouldBlockReadsAndKeepsRealErrors) {
    for (const SCRIPT_CASE &row : script_cases) {
        SCOPED_TRACE(row.name);
        script = row.steps.data();
        script_steps = row.steps.size();
        script_at = 0;
        script_waits = 0;
        auto reader = std::make_unique<LINE_READER>();
        reader_open(reader.get(), -1, nullptr);
        reader_testing_set_input(reader.get(), &scripted_input);
        PIECES pieces;
        const char *piece = nullptr;
        size_t length = 0;
        while (reader_next_piece(reader.get(), &piece, &length)) pieces.emplace_back(piece, length);
        EXPECT_EQ(pieces, row.pieces);
        EXPECT_EQ(reader_error(reader.get()), row.error);
        EXPECT_EQ(script_waits, row.waits);
        EXPECT_EQ(reader_next_piece(reader.get(), &piece, &length), 0) << "the end is final";
    }
}

}   // namespace

namespace {

// A regular file whose size the caller gives (as stat saw it before the file was opened)
// is read whole whether that size is still right, too small (the file grew since) or too
// large (it shrank), and also when more is appended after the first read.
TEST(ReaderKnownSize, ReadsTheWholeFileWhateverTheSizeSaid) {
    const std::string data = "first line\nsecond line\nthird\n";
    const std::string more = "appended\n";
    for (long long size : {-1LL, 0LL, 5LL, static_cast<long long>(data.size()), 1000LL}) {
        SCOPED_TRACE(size);
        FILE *file = tmpfile();
        fwrite(data.data(), 1, data.size(), file);
        fflush(file);
        rewind(file);
        auto reader = std::make_unique<LINE_READER>();
        reader_open_known(reader.get(), fileno(file), nullptr, true, size);
        PIECES pieces;
        const char *piece = nullptr;
        size_t length = 0;
        ASSERT_TRUE(reader_next_piece(reader.get(), &piece, &length));
        pieces.emplace_back(piece, length);
        // Appended after the first read: a size that the reads did not reach exactly
        // leaves the reader reading on, and it finds these bytes too.
        ASSERT_EQ(pwrite(fileno(file), more.data(), more.size(), static_cast<off_t>(data.size())),
                  static_cast<ssize_t>(more.size()));
        while (reader_next_piece(reader.get(), &piece, &length)) pieces.emplace_back(piece, length);
        PIECES expected = {"first line\n", "second line\n", "third\n"};
        if (size != static_cast<long long>(data.size())) expected.push_back(more);
        EXPECT_EQ(pieces, expected);
        fclose(file);
    }
}

}   // namespace
