// trawlex_output_test.cpp: the colour functions' exact bytes, captured through the
// one output function, and the output buffering: gathered until flushed, flushed at
// line ends for a terminal, waiting on a descriptor left non-blocking, and a failed
// write ends the run with its message.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "colour.h"
#include "env_setting.h"
#include "options.h"
#include "output.h"

namespace {

// Output sent to a temporary file, read back on demand.
struct CAPTURE {
    // Initialised before the constructor body runs, so fileno(file) there already has an open
    // file.
    FILE *file = tmpfile();
    explicit CAPTURE(bool flush_lines = false) {
        output_testing_set_descriptor(fileno(file), flush_lines);
    }
    ~CAPTURE() {
        // Output is pointed back at standard output before the file is closed; in the other order
        // the output code would hold a closed descriptor, whose number a later open could reuse.
        output_testing_set_descriptor(STDOUT_FILENO, false);
        fclose(file);
    }
    // Reads with pread at its own offset, so the file position shared with the writer stays put
    // and a test can look at the bytes between two writes.
    std::string written() const {
        std::string bytes;
        char chunk[4096];
        for (ssize_t got, at = 0; (got = pread(fileno(file), chunk, sizeof chunk, at)) > 0;
             at += got)
            bytes.append(chunk, static_cast<size_t>(got));
        return bytes;
    }
};

struct COLOUR_CASE {
    const char *name;
    void (*call)();
    // Expected with colour on; with colour off each row must write nothing.
    const char *bytes;
};

// The colour_match rows pin an alternation: 0 and 2 give one sequence, 1 and 7 the other.
const COLOUR_CASE colour_cases[] = {
    {"colour_init", colour_init, "\x1b[37m"},
    {"colour_normal", colour_normal, "\x1b[37m"},
    {"colour_file_prefix", colour_file_prefix, "\x1b[36m"},
    {"colour_num_prefix", colour_num_prefix, "\x1b[31m"},
    {"colour_match(0)", [] { colour_match(0); }, "\x1b[32m"},
    {"colour_match(1)", [] { colour_match(1); }, "\x1b[33m"},
    {"colour_match(2)", [] { colour_match(2); }, "\x1b[32m"},
    {"colour_match(7)", [] { colour_match(7); }, "\x1b[33m"},
    {"colour_term", colour_term, ""},
};

TEST(Colour, EachFunctionWritesItsSequenceOnlyWhenColourIsOn) {
    for (const COLOUR_CASE &row : colour_cases) {
        SCOPED_TRACE(row.name);
        for (int on : {1, 0}) {
            // A new file for each setting, so bytes from the run with colour on cannot show up in
            // the run with it off.
            CAPTURE capture;
            colour = on;
            row.call();
            output_flush();
            colour = 0;
            EXPECT_EQ(capture.written(), on ? row.bytes : "") << "colour " << on;
        }
    }
}

TEST(Colour, AutodetectIsOffWhenStandardOutputIsNoTerminal) {
    if (isatty(STDOUT_FILENO)) GTEST_SKIP() << "standard output is a terminal here";
    // With a terminal type set, a result of 0 cannot be put down to a missing TERM.
    const ENV_SETTING term("TERM", "xterm");
    EXPECT_EQ(colour_autodetect(), 0);
}

TEST(Output, BytesAreGatheredUntilFlushed) {
    CAPTURE capture;
    output_string("one\n");
    // The length is explicit because of the NUL inside: 3 + 1 + 5 = 9 bytes, which with the 4 of
    // "one\n" makes the 13 expected below.
    output_bytes("two\0three", 9);
    EXPECT_EQ(capture.written(), "");
    output_flush();
    EXPECT_EQ(capture.written(), std::string("one\ntwo\0three", 13));
}

TEST(Output, TerminalOutputIsFlushedAtEveryLineEnd) {
    CAPTURE capture(true);
    output_string("partial");
    EXPECT_EQ(capture.written(), "");
    output_string(" line\n");
    EXPECT_EQ(capture.written(), "partial line\n");
}

TEST(Output, LargeAndManyWritesKeepTheirOrder) {
    CAPTURE capture;
    std::string expected;
    for (int i = 0; i < 3000; i++) {
        // The leading number makes each line distinct, so a lost or swapped one shows; the filler
        // of 0 to 96 bytes varies the line lengths.
        std::string chunk =
            std::to_string(i) + std::string(static_cast<size_t>(i % 97), 'x') + "\n";
        output_string(chunk.c_str());
        expected += chunk;
    }
    std::string big(200000, 'b');
    output_string(big.c_str());
    expected += big;
    output_string("end\n");
    expected += "end\n";
    output_flush();
    EXPECT_EQ(capture.written(), expected);
}

// A pipe left non-blocking fills faster than it is read: the writes wait instead of
// failing with EAGAIN, and every byte arrives in order.
TEST(Output, NonBlockingPipeTakesEverything) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // Only the write end is non-blocking; the drain thread's read still waits for data.
    ASSERT_EQ(fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
    std::string expected;
    for (int i = 0; expected.size() < 1000000; i++) expected += std::to_string(i) + "\n";
    std::string got;
    std::thread drain([&] {
        char chunk[4096];
        for (ssize_t n; (n = read(ends[0], chunk, sizeof chunk)) > 0;) {
            got.append(chunk, static_cast<size_t>(n));
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    output_testing_set_descriptor(ends[1], false);
    // The first third goes by length and the rest as a string, which works because the text holds
    // no NUL.
    output_bytes(expected.data(), expected.size() / 3);
    output_string(expected.c_str() + expected.size() / 3);
    output_flush();
    output_testing_set_descriptor(STDOUT_FILENO, false);
    // Closing the write end makes the drain's read return 0 and ends its loop, so it must come
    // before the join; got is compared only after the join, when no thread writes to it.
    close(ends[1]);
    drain.join();
    close(ends[0]);
    EXPECT_TRUE(got == expected) << got.size() << " of " << expected.size() << " bytes";
}

// Google Test runs suites named with the DeathTest ending first, here before the test that starts
// a thread.
TEST(OutputDeathTest, FailedWriteEndsTheRunWithItsReason) {
    int full = open("/dev/full", O_WRONLY);
    if (full < 0) GTEST_SKIP() << "no /dev/full";
    // The statement runs in a child process, so the parent's output descriptor needs no restoring.
    EXPECT_EXIT(
        {
            output_testing_set_descriptor(full, false);
            output_string("lost\n");
            output_flush();
        },
        testing::ExitedWithCode(1),
        "^trawlex: write error on standard output: No space left on device\n$");
    close(full);
}

}   // namespace
