// hardening_cli_test.cpp: the trawlex command when resources run out and on the
// largest inputs it can be given: no descriptor left for a listing or a file (the
// walk reports it and goes on), a directory that is a symbolic-link loop, trees as
// deep as the path limit allows, the longest patterns a command line can carry, and
// bytes 128..255 and NUL in patterns, file names and lines.
// Unreadable files and directories, and paths at the path limit, are tested with the
// path walk (trawlex_pathwalk_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "trawlex_run.h"

namespace {

constexpr size_t PATH_LIMIT = 2000;
constexpr size_t LONGEST_ARGUMENT = 131071;   // MAX_ARG_STRLEN less the terminator

std::vector<std::string> sorted_lines(const std::string &text) {
    std::vector<std::string> lines;
    std::stringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::string count_line(const std::string &path) { return "      1 " + path; }

// A string literal with its NUL bytes.
template <size_t N>
std::string bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

// With `free` descriptors, one goes to each listing the walk is inside and one to the
// file it searches: top (1) / a (2) / b (3) cannot open b's file nor list b/c, but
// the walk goes on with everything else.
TEST(HardeningCli, NoDescriptorLeftIsReportedAndTheWalkGoesOn) {
    TEMP_TREE tree;
    tree.file("top/f1", "hit\n");
    tree.file("top/a/f2", "hit\n");
    tree.file("top/a/b/f3", "hit\n");
    tree.file("top/a/b/c/f4", "hit\n");
    tree.file("top/z/f5", "hit\n");
    RUN_SETUP setup;
    setup.cwd = tree.root;
    setup.free_descriptors = 3;
    RUN_RESULT run = run_trawlex({"-r", "-c", "hit", "top"}, setup);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(sorted_lines(run.out),
              (std::vector<std::string>{count_line("top/a/f2"), count_line("top/f1"),
                                        count_line("top/z/f5")}));
    EXPECT_EQ(sorted_lines(run.err),
              (std::vector<std::string>{"trawlex: can't open top/a/b/c: out of resource",
                                        "trawlex: can't open top/a/b/f3 for reading"}));
    // Two levels and a file fit in three descriptors.
    run = run_trawlex({"-r", "-c", "hit", "top/a/b"}, setup);
    EXPECT_EQ(sorted_lines(run.out),
              (std::vector<std::string>{count_line("top/a/b/c/f4"), count_line("top/a/b/f3")}));
    EXPECT_EQ(run.err, "");
    // One descriptor: the top listing takes it, then the next argument has it.
    setup.free_descriptors = 1;
    run = run_trawlex({"-r", "-c", "hit", "top", "top/f1"}, setup);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, count_line("top/f1") + "\n");
    EXPECT_EQ(sorted_lines(run.err),
              (std::vector<std::string>{"trawlex: can't open top/a: out of resource",
                                        "trawlex: can't open top/f1 for reading",
                                        "trawlex: can't open top/z: out of resource"}));
}

// Linux follows at most this many symbolic links in one path; past it stat fails
// (ELOOP) and the path is taken for a file that cannot be opened.
constexpr int MAX_LINKS_FOLLOWED = 40;

// What the walk of a directory holding the file "f" and a link `link` to itself must
// give below `path`, reached through `links` links: a count line for every file
// that fits, "pathname too long" for every entry that does not, and "can't open ...
// for reading" for the link that is one too many to follow.
void expect_loop(const std::string &path, const std::string &link, int links,
                 std::vector<std::string> *found, std::vector<std::string> *messages) {
    for (const std::string &name : {std::string("f"), link}) {
        std::string joined = path + "/" + name;
        if (joined.size() > PATH_LIMIT) {
            messages->push_back("trawlex: pathname too long");
        } else if (name == "f") {
            found->push_back(count_line(joined));
        } else if (links == MAX_LINKS_FOLLOWED) {
            std::string message = "can't open " + joined + " for reading";
            messages->push_back("trawlex: " + message.substr(0, 256));   // messages are cut there
        } else {
            expect_loop(joined, link, links + 1, found, messages);
        }
    }
}

// A link to "." is descended again and again: with a long link name the joined paths
// reach the path limit first, with a short one the system's limit on links does.
TEST(HardeningCli, SymbolicLinkLoopEndsAtALimit) {
    for (const std::string &link : {std::string(60, 'l'), std::string("self")}) {
        SCOPED_TRACE(link);
        TEMP_TREE tree;
        tree.file("loop/f", "hit\n");
        ASSERT_EQ(symlink(".", tree.at("loop/" + link).c_str()), 0);
        std::vector<std::string> found, messages;
        expect_loop("loop", link, 0, &found, &messages);
        std::sort(found.begin(), found.end());
        std::sort(messages.begin(), messages.end());
        RUN_SETUP setup;
        setup.cwd = tree.root;
        RUN_RESULT run = run_trawlex({"-r", "-c", "hit", "loop"}, setup);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(sorted_lines(run.out), found);
        EXPECT_EQ(sorted_lines(run.err), messages);
        RUN_RESULT quiet = run_trawlex({"-q", "-r", "-c", "hit", "loop"}, setup);
        EXPECT_EQ(quiet.status, 0);
        EXPECT_EQ(sorted_lines(quiet.out), found);
        EXPECT_EQ(quiet.err, "");
    }
}

// A chain of directories named "d", a file every 100 levels: each file whose path
// fits is searched, and the walk ends where the next level no longer fits.
TEST(HardeningCli, TreeAsDeepAsThePathLimit) {
    TEMP_TREE tree;
    constexpr int DEPTH = 1100;   // "t" + 1100 * "/d" = 2201 characters
    std::string path = "t";
    std::vector<std::string> found;
    for (int level = 0; level <= DEPTH; level++) {
        if (level > 0) path += "/d";
        if (level % 100 == 0) {
            tree.file(path + "/f", "hit\n");
            if (path.size() + 2 <= PATH_LIMIT) found.push_back(count_line(path + "/f"));
        }
    }
    tree.dir(path);
    std::sort(found.begin(), found.end());
    RUN_SETUP setup;
    setup.cwd = tree.root;
    RUN_RESULT run = run_trawlex({"-r", "-c", "hit", "t"}, setup);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(sorted_lines(run.out), found);
    EXPECT_EQ(run.err, "trawlex: pathname too long\n");
}

// Inputs within every limit that the command must take without failing.
struct LARGE_CASE {
    const char *name;
    std::vector<std::string> arguments;
    std::string input;
    std::string out;
};

TEST(HardeningCli, LargestAndOddestInputs) {
    const std::string long_line = std::string(100000, 'a') + "hit";
    const std::vector<LARGE_CASE> rows = {
        {"a line far longer than a piece", {"-c", "hit", "-"}, long_line + "\n", "      1\n"},
        {"pieces of a long line, numbered", {"-l", "hit", "-"}, long_line + "\n", "    201\thit\n"},
        {"NUL bytes cut each piece", {"hit", "-"}, bytes("hi\0hit\nh\0\0\nhit\0x\n"), "hit\n"},
        {"bytes 128..255 in pattern and line",
         {"\xe9[\x80-\xff]+~a", "-"},
         "x\xe9\xff\x80\xfe"
         "b\n\xe9\n",
         "x\xe9\xff\x80\xfe"
         "b\n"},
        {"bytes 128..255 are never folded", {"-i", "\xc9", "-"}, "\xe9\n\xc9\n", "\xc9\n"},
        {"the largest automaton on a long line",
         {"-c", "a{249}", "-"},
         std::string(499, 'a') + "\n",
         "      2\n"},
        {"ambiguous repetitions on a long line",
         {"-c", "(a*)*(a|aa)*b", "-"},
         std::string(499, 'a') + "\n" + std::string(400, 'a') + "b\n",
         "      1\n"},
        {"a pattern as long as an argument",
         {"-c", std::string(LONGEST_ARGUMENT, '('), "-"},
         "",
         ""},
    };
    for (const LARGE_CASE &row : rows) {
        SCOPED_TRACE(row.name);
        RUN_SETUP setup;
        setup.input = row.input;
        RUN_RESULT run = run_trawlex(row.arguments, setup);
        if (row.out.empty()) {   // refused with a message, never a crash
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err.rfind("trawlex: bad extended regular expression (", 0), 0u)
                << run.err;
        } else {
            EXPECT_TRUE(same_run(run, row.out, "", 0));
        }
    }
}

// A base name of 255 bytes, the most a file system allows, with bytes 128..255 in it,
// selected by a glob and by an expression.
TEST(HardeningCli, LongestBaseNamesWithHighBytes) {
    TEMP_TREE tree;
    std::string name = std::string(250, '\xe9') + "\x80.txt";
    tree.file("d/" + name, "hit\n");
    tree.file("d/other", "hit\n");
    RUN_SETUP setup;
    setup.cwd = tree.root;
    for (const std::vector<std::string> &selection :
         {std::vector<std::string>{"-N", "*.txt"}, {"-n", "\xe9+\x80\\.txt"}, {"-x", "other"}}) {
        SCOPED_TRACE(selection[1]);
        std::vector<std::string> arguments = selection;
        arguments.insert(arguments.end(), {"-r", "-c", "hit", "d"});
        EXPECT_TRUE(same_run(run_trawlex(arguments, setup), count_line("d/" + name) + "\n", "", 0));
    }
}

}   // namespace
