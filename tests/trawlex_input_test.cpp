// trawlex_input_test.cpp: how the trawlex command meets failing and unusual input, end
// to end: a read error (a directory or a closed descriptor on standard input, an I/O
// error on a named file) is reported with the stream's name and reason, unless -q, and
// the run goes on with the next file, with status 0 as for a file that cannot be opened;
// a non-blocking pipe on standard input is read to its end, however its input arrives;
// the file that standard output goes to is not searched.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "trawlex_run.h"

namespace {

// What standard input is in a row.
enum INPUT_KIND {
    INPUT_DIRECTORY,   // a directory, opened for reading: read(2) fails with EISDIR
    INPUT_CLOSED,      // no descriptor 0: read(2) fails with EBADF
};

struct READ_ERROR_CASE {
    const char *name;
    INPUT_KIND input;
    std::vector<std::string> arguments;   // "file" is a file that holds "hit\n"
    std::string out;
    std::string err;
};

const READ_ERROR_CASE read_error_cases[] = {
    {"directory on standard input, with the count line",
     INPUT_DIRECTORY,
     {"-c", "hit", "-"},
     "      0\n",
     "trawlex: can't read stdin: Is a directory\n"},
    {"closed standard input",
     INPUT_CLOSED,
     {"hit", "-"},
     "",
     "trawlex: can't read stdin: Bad file descriptor\n"},
    {"the next file is searched",
     INPUT_DIRECTORY,
     {"-c", "hit", "-", "file"},
     "      0 stdin\n      1 file\n",
     "trawlex: can't read stdin: Is a directory\n"},
    {"-q leaves the message out", INPUT_DIRECTORY, {"-q", "-c", "hit", "-"}, "      0\n", ""},
};

TEST(TrawlexInput, ReadErrorIsReportedAndTheRunGoesOn) {
    TEMP_TREE tree;
    tree.file("file", "hit\n");
    tree.dir("directory");
    for (const READ_ERROR_CASE &row : read_error_cases) {
        SCOPED_TRACE(row.name);
        RUN_SETUP setup;
        setup.cwd = tree.root;
        int directory = -1;
        if (row.input == INPUT_DIRECTORY) {
            directory = open(tree.at("directory").c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(directory, 0);
            setup.input_descriptor = directory;
        } else {
            setup.input_descriptor = RUN_STDIN_CLOSED;
        }
        EXPECT_TRUE(same_run(run_trawlex(row.arguments, setup), row.out, row.err, 0));
        if (directory >= 0) close(directory);
    }
}

// /proc/self/mem reads as a regular file whose first page is not mapped: EIO.
TEST(TrawlexInput, IoErrorOnANamedFileIsReportedAndTheNextFileSearched) {
    char byte;
    int probe = open("/proc/self/mem", O_RDONLY);
    bool eio = probe >= 0 && read(probe, &byte, 1) < 0 && errno == EIO;
    if (probe >= 0) close(probe);
    if (!eio) GTEST_SKIP() << "no /proc/self/mem that fails with EIO here";
    TEMP_TREE tree;
    tree.file("file", "hit\n");
    RUN_SETUP setup;
    setup.cwd = tree.root;
    // The reason is the C library's text for EIO, which differs between libraries.
    EXPECT_TRUE(same_run(run_trawlex({"-c", "hit", "/proc/self/mem", "file"}, setup),
                         "      0 /proc/self/mem\n      1 file\n",
                         std::string("trawlex: can't read /proc/self/mem: ") + strerror(EIO) + "\n",
                         0));
}

// A pipe set O_NONBLOCK by the program that made it, holding two lines and the start of a
// third when the search starts; the rest comes later. Every line is searched.
TEST(TrawlexInput, NonBlockingPipeIsReadToItsEnd) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    ASSERT_EQ(fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK), 0);
    ASSERT_EQ(write(ends[1], "hit\nhit\nhi", 10), 10);
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(write(ends[1], "t\nhit\n", 6), 6);
        close(ends[1]);
    });
    RUN_SETUP setup;
    setup.input_descriptor = ends[0];
    RUN_RESULT result = run_trawlex({"-c", "hit", "-"}, setup);
    writer.join();
    close(ends[0]);
    EXPECT_TRUE(same_run(result, "      4\n", "", 0));
}

std::string contents(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Standard output goes to the file "out", which is also read, by its name, another name
// (a hard link) or as standard input: it is passed over with a message, and the other
// files are searched. Without the check the search reads what it writes, without end
// when the output is appended.
struct SELF_OUTPUT_CASE {
    const char *name;
    std::vector<std::string> arguments;
    bool out_on_stdin;
    std::string written;   // what the run writes into "out" (over its start)
    std::string err;
};

const SELF_OUTPUT_CASE self_output_cases[] = {
    {"by its name, between two files",
     {"-c", "hello", "a", "out", "b"},
     false,
     "      1 a\n      2 b\n",
     "trawlex: can't search out: it is the output\n"},
    {"through a hard link",
     {"hello", "link"},
     false,
     "",
     "trawlex: can't search link: it is the output\n"},
    {"as standard input",
     {"-c", "hello", "-", "a"},
     true,
     "      1 a\n",
     "trawlex: can't search stdin: it is the output\n"},
    {"-q leaves the message out", {"-q", "-c", "hello", "out", "a"}, false, "      1 a\n", ""},
};

TEST(TrawlexInput, OutputFileIsNotSearched) {
    const std::string old_out = std::string(200, 'h') + "\nhello\nhello\n";
    for (const SELF_OUTPUT_CASE &row : self_output_cases) {
        SCOPED_TRACE(row.name);
        TEMP_TREE tree;
        tree.file("a", "hello\n");
        tree.file("b", "hello\nhello there\n");
        tree.file("out", old_out);
        ASSERT_EQ(link(tree.at("out").c_str(), tree.at("link").c_str()), 0);
        std::string out_path = tree.at("out");
        RUN_SETUP setup;
        setup.cwd = tree.root;
        setup.output_path = out_path.c_str();
        int out_file = -1;
        if (row.out_on_stdin) {
            out_file = open(out_path.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(out_file, 0);
            setup.input_descriptor = out_file;
        }
        EXPECT_TRUE(same_run(run_trawlex(row.arguments, setup), "", row.err, 0));
        if (out_file >= 0) close(out_file);
        EXPECT_EQ(contents(out_path), row.written + old_out.substr(row.written.size()));
    }
}

}   // namespace
