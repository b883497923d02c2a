// trawlex_terminal_test.cpp: the trawlex command at a terminal and in pipelines:
// the colour default from isatty and TERM (through a pseudo-terminal), a line is
// written before the input ends, and a failed write to standard output ends the run
// with status 1.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "trawlex_run.h"

namespace {

const std::string W = "\x1b[37m";
const std::string G = "\x1b[32m";

// A running trawlex whose standard input is a pipe we write, and whose standard
// output is a pipe or a raw pseudo-terminal that we read.
struct LIVE_RUN {
    pid_t pid = -1;
    int input = -1;    // write end of the child's standard input
    int output = -1;   // read end of its standard output (pipe, or terminal master)

    LIVE_RUN(const std::vector<std::string> &arguments, const char *term, bool terminal) {
        int in[2];
        EXPECT_EQ(pipe(in), 0);
        int child_out = -1;
        if (terminal) {
            output = posix_openpt(O_RDWR | O_NOCTTY);
            EXPECT_GE(output, 0);
            EXPECT_EQ(grantpt(output), 0);
            EXPECT_EQ(unlockpt(output), 0);
            child_out = open(ptsname(output), O_RDWR | O_NOCTTY);
            EXPECT_GE(child_out, 0);
            termios mode;
            tcgetattr(child_out, &mode);
            cfmakeraw(&mode);   // no newline translation: the bytes arrive as written
            tcsetattr(child_out, TCSANOW, &mode);
        } else {
            int out[2];
            EXPECT_EQ(pipe(out), 0);
            output = out[0];
            child_out = out[1];
        }
        std::vector<std::string> copies = arguments;
        std::vector<char *> argv;
        std::string program = TRAWLEX_BINARY;
        argv.push_back(program.data());
        for (std::string &argument : copies) argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::string term_setting = std::string("TERM=") + (term != nullptr ? term : "");
        std::vector<char *> environment;
        if (term != nullptr) environment.push_back(term_setting.data());
        environment.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            int quiet = open("/dev/null", O_WRONLY);
            dup2(in[0], 0);
            dup2(child_out, 1);
            dup2(quiet, 2);
            close(in[1]);
            close(output);
            execve(argv[0], argv.data(), environment.data());
            _exit(123);
        }
        close(in[0]);
        close(child_out);
        input = in[1];
    }

    void send(const std::string &bytes) const {
        EXPECT_EQ(write(input, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void end_input() {
        close(input);
        input = -1;
    }

    // Reads until the output holds wanted bytes, or its end, or 20 seconds pass.
    std::string read_output(size_t wanted) const {
        std::string got;
        while (got.size() < wanted) {
            pollfd ready{output, POLLIN, 0};
            if (poll(&ready, 1, 20000) <= 0) break;   // nothing came: the caller's check fails
            char chunk[4096];
            ssize_t n = read(output, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;   // end of the pipe, or EIO from a terminal whose slave closed
            got.append(chunk, static_cast<size_t>(n));
        }
        return got;
    }

    int finish() {
        if (input >= 0) end_input();
        int status = 0;
        waitpid(pid, &status, 0);
        close(output);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

TEST(TrawlexTerminal, ColourDefaultFollowsTerm) {
    struct ROW {
        const char *term;   // null: TERM unset
        bool colour;
    };
    const ROW rows[] = {
        {"vt100", true}, {"vt", true},         {"xterm", true},   {"xterm-color", true},
        {"linux", true}, {"aixterm", true},    {"hft", true},     {"linux-16color", false},
        {"hft2", false}, {"aixterm-m", false}, {"screen", false}, {"VT100", false},
        {"dumb", false}, {"", false},          {nullptr, false},
    };
    for (const ROW &row : rows) {
        SCOPED_TRACE(row.term != nullptr ? row.term : "(unset)");
        LIVE_RUN run({"b", "-"}, row.term, true);
        run.send("abc\n");
        run.end_input();
        std::string expected = row.colour ? W + "a" + G + "b" + W + "c\n" : "abc\n";
        EXPECT_EQ(visible(run.read_output(expected.size() + 1)), visible(expected));
        EXPECT_EQ(run.finish(), 0);
    }
}

TEST(TrawlexTerminal, ExplicitColourChoiceAtATerminal) {
    struct ROW {
        std::vector<std::string> arguments;
        const char *term;
        std::string out;
    };
    const std::vector<ROW> rows = {
        {{"-A", "b", "-"}, "xterm", "abc\n"},
        {{"-a", "b", "-"}, "dumb", W + "a" + G + "b" + W + "c\n"},
        {{"-a", "-A", "b", "-"}, "xterm", "abc\n"},
    };
    for (const ROW &row : rows) {
        SCOPED_TRACE(row.arguments[0] + " " + row.term);
        LIVE_RUN run(row.arguments, row.term, true);
        run.send("abc\n");
        run.end_input();
        EXPECT_EQ(visible(run.read_output(row.out.size() + 1)), visible(row.out));
        EXPECT_EQ(run.finish(), 0);
    }
}

TEST(TrawlexTerminal, NoColourIntoAPipeWhateverTerm) {
    LIVE_RUN run({"b", "-"}, "xterm", false);
    run.send("abc\n");
    run.end_input();
    EXPECT_EQ(run.read_output(100), "abc\n");
    EXPECT_EQ(run.finish(), 0);
}

// Each line must come out while the input is still open, into a pipe as well as to
// a terminal.
TEST(TrawlexTerminal, LinesLeaveAsTheyArrive) {
    for (bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "terminal" : "pipe");
        LIVE_RUN run({"-A", "-l", "x", "-"}, "dumb", terminal);
        run.send("x one\nskipped\n");
        EXPECT_EQ(run.read_output(14), "      1\tx one\n");
        run.send("no\nx two\n");
        EXPECT_EQ(run.read_output(14), "      4\tx two\n");
        run.end_input();
        EXPECT_EQ(run.read_output(100), "");
        EXPECT_EQ(run.finish(), 0);
    }
}

TEST(TrawlexTerminal, FailedWriteIsAFailure) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    RUN_SETUP setup;
    setup.output_path = "/dev/full";
    setup.input = "x\n";
    EXPECT_TRUE(same_run(run_trawlex({"x", "-"}, setup), "",
                         "trawlex: write error on standard output: No space left on device\n", 1));
    // Output larger than the buffer fails in the middle of the walk.
    TEMP_TREE tree;
    std::string lines;
    for (int i = 0; i < 20000; i++) lines += "x line\n";
    tree.file("d/e/big", lines);
    setup.cwd = tree.root;
    EXPECT_TRUE(same_run(run_trawlex({"-r", "x", "d"}, setup), "",
                         "trawlex: write error on standard output: No space left on device\n", 1));
    // Nothing to write: a complete run.
    EXPECT_TRUE(same_run(run_trawlex({"y", "-"}, setup), "", "", 0));
}

}   // namespace
