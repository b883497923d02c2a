// trawlex_wine_test.cpp: the real Win32 console build (trawlex.exe, cross-built by the
// win32 preset) run under Wine: the platform cases of the stand-in build's suite
// (trawlex_platforms_test.cpp) on the real Windows runtime and services: usage lines,
// case-insensitive names by default, the backslash as the only separator, drive
// prefixes, 2000-byte line pieces, globs, path limits, the walk and its messages,
// wildcard arguments expanded before main (sorted, kept when nothing matches, quoted
// or not), and colour by console attributes on Wine's console.
// The runtime opens files and standard streams in text mode: a CR before LF is gone
// from what is read, a Ctrl-Z ends it, and every "\n" written leaves as CR LF, so the
// expected bytes below are written with "\n" and turned into CR LF by crlf().
// Not run here: the DOS 8.3 alias row (LONGNA~1), since Wine's drives have no such
// aliases. The walk's order is the file system's (Wine's, as NTFS's, by name without
// regard to case; the stand-ins' by bytes), so a whole-tree walk is compared file by
// file.
// Exit status 77 (skipped, with the reason): Wine is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "console_screen.h"
#include "platform_tree.h"
#include "temp_tree.h"
#include "wine_run.h"

namespace {

std::string crlf(const std::string &text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// The file blocks of a walk's output ("\r\n--- name ---..." up to the next), sorted.
std::vector<std::string> file_blocks(const std::string &out) {
    std::vector<std::string> blocks;
    const std::string heading = "\r\n--- ";
    std::size_t at = out.find(heading);
    while (at != std::string::npos) {
        const std::size_t next = out.find(heading, at + heading.size());
        blocks.push_back(out.substr(at, next == std::string::npos ? next : next - at));
        at = next;
    }
    std::sort(blocks.begin(), blocks.end());
    return blocks;
}

struct ROW {
    const char *name;
    std::vector<std::string> words;   // the command line as typed, after "trawlex"
    std::string input;
    std::string out;   // with "\n"; compared as CR LF
    std::string err;
    int status;
};

class TrawlexWine : public ::testing::Test {
protected:
    void SetUp() override {
        root = make_platform_tree();
        ASSERT_FALSE(root.empty());
    }
    void TearDown() override { remove_tree(root); }

    PLATFORM_RESULT run(const std::vector<std::string> &words, const std::string &input = "",
                        const std::string &cwd = "") const {
        WINE_SETUP setup;
        setup.cwd = root + cwd;
        setup.input = input;
        return wine_trawlex(words, setup);
    }

    void run_rows(const std::vector<ROW> &rows, const std::string &cwd = "") const {
        for (const ROW &row : rows) {
            SCOPED_TRACE(row.name);
            const PLATFORM_RESULT got = run(row.words, row.input, cwd);
            EXPECT_EQ(got.out, crlf(row.out));
            EXPECT_EQ(got.err, crlf(row.err));
            EXPECT_EQ(got.status, row.status);
        }
    }

    std::string root;
};

TEST_F(TrawlexWine, UsageNamesTheWin32Defaults) {
    const PLATFORM_RESULT got = run({});
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out, "");
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = got.err.find("\r\n", start)) != std::string::npos;
         start = end + 2)
        lines.push_back(got.err.substr(start, end - start));
    ASSERT_EQ(lines.size(), 26u) << got.err;
    EXPECT_EQ(lines[0], "usage: trawlex [-n ere|-N glob] [-x ere|-X glob] [-y ere|-Y glob] [-r]");
    EXPECT_EQ(lines[11], "                (default: insensitive on non-UNIX)");
    EXPECT_EQ(lines[22], "                (default: use ConsoleAPI, if tty)");
    EXPECT_EQ(lines[25], "       fn       filename(s), no extension assumed (- for stdin)");
}

TEST_F(TrawlexWine, WalkJoinsWithBackslashes) {
    const PLATFORM_RESULT got = run({"-r", "foo", "."});
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.status, 0);
    const std::vector<std::string> expected = {
        crlf("\n--- .\\Alpha.TXT ---\n\nfoo bar\n"),
        crlf("\n--- .\\LongNameDir\\some.c ---\n\nfoo in long\n"),
        crlf("\n--- .\\Sub\\inner.c ---\n\nfoo\n"),
        crlf("\n--- .\\wild\\a1.c ---\n\na1 foo\n"),
    };
    EXPECT_EQ(file_blocks(got.out), expected) << got.out;
}

TEST_F(TrawlexWine, PathsAndNames) {
    run_rows({
        {"a trailing separator gets no second one",
         {"-r", "foo", "Sub\\", "Sub/"},
         "",
         "\n--- Sub\\inner.c ---\n\nfoo\n\n--- Sub/inner.c ---\n\nfoo\n",
         "",
         0},
        {"names match without regard to case by default",
         {"-r", "-N", "ALPHA.txt", "foo", "."},
         "",
         "\n--- .\\Alpha.TXT ---\n\nfoo bar\n",
         "",
         0},
        {"-J makes them case-sensitive",
         {"-J", "-r", "-n", "alpha.txt", "foo", "."},
         "",
         "",
         "",
         0},
        {"a forward slash stays in the base name",
         {"-n", "inner.c", "foo", "Sub/inner.c"},
         "",
         "",
         "",
         0},
        {"a backslash ends the directory part",
         {"-n", "inner.c", "foo", "Sub\\inner.c"},
         "",
         "foo\n",
         "",
         0},
        {"a drive prefix stays in the base name",
         {"-n", "alpha.txt", "foo", "C:Alpha.TXT"},
         "",
         "",
         "",
         0},
        {"a drive prefix names the drive's current directory",
         {"foo", "C:Alpha.TXT", "c:.\\sub\\INNER.C"},
         "",
         "\n--- C:Alpha.TXT ---\n\nfoo bar\n\n--- c:.\\sub\\INNER.C ---\n\nfoo\n",
         "",
         0},
        {"a drive alone is that directory: passed over without -r", {"foo", "C:"}, "", "", "", 0},
        {"a missing file is reported",
         {"foo", "nosuch.txt", "Alpha.TXT"},
         "",
         "\n--- Alpha.TXT ---\n\nfoo bar\n",
         "trawlex: can't open nosuch.txt for reading\n",
         0},
    });
}

TEST_F(TrawlexWine, LinePiecesGlobsAndLimits) {
    const std::string glob_252 = std::string(250, 'a') + ".";
    write_tree_file(root, "crlf.txt", "foo\r\nbar\r\n");
    write_tree_file(root, "ctrl-z.txt", "one\ntwo\x1athree\nfour\n");
    run_rows({
        {"\"!\" is no bar on Win32",
         {"baz!bar", "-"},
         "foo bar\nbaz\nqux\nbaz!bar\n",
         "baz!bar\n",
         "",
         0},
        {"line pieces of 2000 bytes",
         {"-m", "-c", ".", "-"},
         std::string(1200, 'a') + "\n",
         "      1\n",
         "",
         0},
        {"a line of exactly 2000 bytes and its newline are two pieces",
         {"-c", "-m", "^", "-"},
         std::string(2000, 'a') + "\n" + std::string(2001, 'b') + "\n",
         "      4\n",
         "",
         0},
        {"text mode: the CR of CR LF is not part of the line",
         {"-l", "r$", "crlf.txt"},
         "",
         "      2\tbar\n",
         "",
         0},
        {"a literal of eight bytes or more (memmem)",
         {"-l", "o world", "Alpha.TXT"},
         "",
         "      1\thello world\n",
         "",
         0},
        {"text mode: a Ctrl-Z ends the file",
         {"-c", "-m", ".", "ctrl-z.txt"},
         "",
         "      2\n",
         "",
         0},
        {"a glob translation of 252 characters fits",
         {"-N", glob_252, "foo", "Alpha.TXT"},
         "",
         "",
         "",
         0},
    });
    // A command-line base name past the path limit of 2000 is reported; a shorter one
    // is tried and cannot be opened.
    const PLATFORM_RESULT short_name = run({"foo", std::string(600, 'x')});
    EXPECT_EQ(short_name.err.rfind("trawlex: can't open xxx", 0), 0u) << short_name.err;
    const PLATFORM_RESULT long_name = run({"foo", std::string(2001, 'x')});
    EXPECT_EQ(long_name.err, crlf("trawlex: pathname too long\n"));
    EXPECT_EQ(long_name.status, 0);
}

TEST_F(TrawlexWine, WildcardArgumentsAreExpandedBeforeMain) {
    run_rows(
        {
            {"sorted matches replace the argument",
             {"-c", "foo", "*.c"},
             "",
             "      1 a1.c\n      0 a2.c\n",
             "",
             0},
            {"sorted by name, whatever the directory's order",
             {"-c", "zzz", "*"},
             "",
             "      0 B.txt\n      0 a1.c\n      0 a2.c\n",
             "",
             0},
            {"double quotes do not stop it on Win32",
             {"-c", "foo", "\"*.c\""},
             "",
             "      1 a1.c\n      0 a2.c\n",
             "",
             0},
            {"a directory part stays in front",
             {"-c", "foo", "..\\wild\\a?.c"},
             "",
             "      1 ..\\wild\\a1.c\n      0 ..\\wild\\a2.c\n",
             "",
             0},
            {"an argument that matches nothing stays",
             {"-c", "foo", "*.zz"},
             "",
             "",
             "trawlex: can't open *.zz for reading\n",
             0},
            {"the search pattern is expanded too",
             {"-c", "a?.c", "-"},
             "xa1yc\n",
             "      0 a2.c\n      1 stdin\n",
             "",
             0},
        },
        "/wild");
}

TEST_F(TrawlexWine, ColourByConsoleAttributes) {
    const std::vector<std::string> words = {"-l", "foo", "Alpha.TXT", "Sub\\inner.c"};
    auto with = [&](std::vector<std::string> options) {
        options.insert(options.end(), words.begin(), words.end());
        return options;
    };
    const std::string plain =
        "\n--- Alpha.TXT ---\n\n      2\tfoo bar\n\n--- Sub\\inner.c ---\n\n      1\tfoo\n";
    // The console starts grey on blue (0x17); the file name is drawn cyan (3), the line
    // numbers red (4), the matches green (2), the rest white (7); afterwards the console
    // is grey on blue again, and the word that the batch file writes after the run is
    // drawn so. A colour mark stands before the first character drawn in it that is not
    // a blank.
    const std::string coloured =
        "\n{7}--- {3}Alpha.TXT {7}---\n\n      {4}2 {2}foo {7}bar\n\n"
        "{7}--- {3}Sub\\inner.c {7}---\n\n      {4}1 {2}foo\n{7}end";
    const std::string uncoloured =
        "\n{7}--- Alpha.TXT ---\n\n      {7}2 foo bar\n\n"
        "{7}--- Sub\\inner.c ---\n\n      {7}1 foo\n{7}end";
    struct CONSOLE_ROW {
        const char *name;
        std::vector<std::string> words;
        std::string screen;
    };
    const CONSOLE_ROW console_rows[] = {
        {"default on a console", with({}), coloured},
        {"-A on a console", with({"-A"}), uncoloured},
        {"-A then -a on a console", with({"-A", "-a"}), coloured},
        {"the matches of a line alternate green (2) and yellow (6)",
         {"o", "Alpha.TXT"},
         "{7}hell{2}o {7}w{6}o{7}rld\n{7}f{2}o{6}o {7}bar\n{7}end"},
    };
    for (const CONSOLE_ROW &row : console_rows) {
        SCOPED_TRACE(row.name);
        WINE_SETUP setup;
        setup.cwd = root;
        setup.console = true;
        setup.console_attribute = 0x17;
        const PLATFORM_RESULT got = wine_trawlex(row.words, setup);
        const CONSOLE_SCREEN screen = console_screen(got.out);
        EXPECT_EQ(screen.text, row.screen);
        EXPECT_EQ(screen.final_attribute, 0x17);
        EXPECT_EQ(got.err, "");
        EXPECT_EQ(got.status, 0);
    }
    run_rows({
        {"default on a pipe: off", with({}), "", plain, "", 0},
        {"-a on a pipe: no console there, so no colour", with({"-a"}), "", plain, "", 0},
        {"-a then -A", with({"-a", "-A"}), "", plain, "", 0},
    });
}

// One Wine prefix and wineserver for the whole run.
class WineEnvironment : public ::testing::Environment {
public:
    void TearDown() override { wine_stop(); }
};

}   // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::string reason;
    if (!wine_start(reason)) {
        std::printf("trawlex_wine_test: SKIPPED: %s\n", reason.c_str());
        wine_stop();
        return 77;
    }
    ::testing::AddGlobalTestEnvironment(new WineEnvironment);
    return RUN_ALL_TESTS();
}
