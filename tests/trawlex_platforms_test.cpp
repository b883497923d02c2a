// trawlex_platforms_test.cpp: the five non-UNIX builds of the command
// (trawlex-win32, trawlex-os2, trawlex-os2-16, trawlex-dos32, trawlex-dos16) run on
// this machine through their stand-ins: usage lines, case-insensitive names by
// default, the backslash as the only separator, DOS 8.3 names, "!" for "|" on DOS,
// line pieces, glob buffers, path limits, the automaton capacity of 16-bit DOS,
// colour by console attributes, by ANSI at a terminal, or off, and the runtime's
// wildcard expansion of arguments. Each row names what every platform gives.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform_run.h"
#include "platform_tree.h"
#include "temp_tree.h"

namespace {

enum PLATFORM_INDEX { P_WIN32, P_OS2, P_OS2_16, P_DOS32, P_DOS16, P_COUNT };

struct PLATFORM {
    const char *name;
    const char *binary;
};

const PLATFORM platforms[P_COUNT] = {
    {"win32", TRAWLEX_WIN32}, {"os2", TRAWLEX_OS2},     {"os2-16", TRAWLEX_OS2_16},
    {"dos32", TRAWLEX_DOS32}, {"dos16", TRAWLEX_DOS16},
};

using PER_PLATFORM = std::array<std::string, P_COUNT>;

PER_PLATFORM all(const std::string &text) { return {text, text, text, text, text}; }

// The same text for the long-name platforms (Win32, OS/2) and another for DOS.
PER_PLATFORM long_dos(const std::string &long_text, const std::string &dos_text) {
    return {long_text, long_text, long_text, dos_text, dos_text};
}

struct ROW {
    const char *name;
    std::vector<std::string> arguments;   // words of the command line, as typed
    std::string input;
    PER_PLATFORM out;
    PER_PLATFORM err;
    std::array<int, P_COUNT> status;
};

class TrawlexPlatforms : public ::testing::Test {
protected:
    void SetUp() override {
        root = make_platform_tree();
        ASSERT_FALSE(root.empty());
    }
    void TearDown() override { remove_tree(root); }

    void run_rows(const std::vector<ROW> &rows, const std::string &cwd = "") const {
        for (const ROW &row : rows) {
            SCOPED_TRACE(row.name);
            for (int p = 0; p < P_COUNT; ++p) {
                SCOPED_TRACE(platforms[p].name);
                PLATFORM_SETUP setup;
                setup.cwd = root + cwd;
                setup.input = row.input;
                const PLATFORM_RESULT got = run_platform(platforms[p].binary, row.arguments, setup);
                EXPECT_EQ(got.out, row.out[p]);
                EXPECT_EQ(got.err, row.err[p]);
                EXPECT_EQ(got.status, row.status[p]);
            }
        }
    }

    std::string root;
};

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::size_t start = 0, end;
    while ((end = text.find('\n', start)) != std::string::npos) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

TEST_F(TrawlexPlatforms, UsageNamesEachPlatformsDefaults) {
    const std::string insensitive = "                (default: insensitive on non-UNIX)";
    const PER_PLATFORM colour_line = {"                (default: use ConsoleAPI, if tty)",
                                      "                (default: use ANSI, if tty)",
                                      "                (default: use ANSI, if tty)",
                                      "                (default: don't use ANSI)",
                                      "                (default: don't use ANSI)"};
    for (int p = 0; p < P_COUNT; ++p) {
        SCOPED_TRACE(platforms[p].name);
        const PLATFORM_RESULT got = run_platform(platforms[p].binary, {});
        EXPECT_EQ(got.status, 1);
        EXPECT_EQ(got.out, "");
        const std::vector<std::string> lines = lines_of(got.err);
        const bool dos = p == P_DOS32 || p == P_DOS16;
        ASSERT_EQ(lines.size(), dos ? 27u : 26u);
        EXPECT_EQ(lines[0],
                  "usage: trawlex [-n ere|-N glob] [-x ere|-X glob] [-y ere|-Y glob] [-r]");
        EXPECT_EQ(lines[11], insensitive);
        EXPECT_EQ(lines[22], colour_line[p]);
        if (dos) {
            EXPECT_EQ(lines[25], "                (on DOS systems, for | use !)");
        }
        EXPECT_EQ(lines.back(), "       fn       filename(s), no extension assumed (- for stdin)");
    }
}

TEST_F(TrawlexPlatforms, PathsAndNames) {
    run_rows({
        {"walk joins with backslashes, in each platform's names",
         {"-r", "foo", "."},
         "",
         long_dos("\n--- .\\Alpha.TXT ---\n\nfoo bar\n"
                  "\n--- .\\LongNameDir\\some.c ---\n\nfoo in long\n"
                  "\n--- .\\Sub\\inner.c ---\n\nfoo\n"
                  "\n--- .\\wild\\a1.c ---\n\na1 foo\n",
                  "\n--- .\\ALPHA.TXT ---\n\nfoo bar\n"
                  "\n--- .\\LONGNA~1\\SOME.C ---\n\nfoo in long\n"
                  "\n--- .\\SUB\\INNER.C ---\n\nfoo\n"
                  "\n--- .\\WILD\\A1.C ---\n\na1 foo\n"),
         all(""),
         {0, 0, 0, 0, 0}},
        {"a trailing separator gets no second one",
         {"-r", "foo", "Sub\\", "Sub/"},
         "",
         long_dos("\n--- Sub\\inner.c ---\n\nfoo\n\n--- Sub/inner.c ---\n\nfoo\n",
                  "\n--- Sub\\INNER.C ---\n\nfoo\n\n--- Sub/INNER.C ---\n\nfoo\n"),
         all(""),
         {0, 0, 0, 0, 0}},
        {"names match without regard to case by default",
         {"-r", "-N", "ALPHA.txt", "foo", "."},
         "",
         long_dos("\n--- .\\Alpha.TXT ---\n\nfoo bar\n", "\n--- .\\ALPHA.TXT ---\n\nfoo bar\n"),
         all(""),
         {0, 0, 0, 0, 0}},
        {"-J makes them case-sensitive",
         {"-J", "-r", "-n", "alpha.txt", "foo", "."},
         "",
         all(""),
         all(""),
         {0, 0, 0, 0, 0}},
        {"a forward slash stays in the base name",
         {"-n", "inner.c", "foo", "Sub/inner.c"},
         "",
         all(""),
         all(""),
         {0, 0, 0, 0, 0}},
        {"a backslash ends the directory part",
         {"-n", "inner.c", "foo", "Sub\\inner.c"},
         "",
         all("foo\n"),
         all(""),
         {0, 0, 0, 0, 0}},
        {"a drive prefix stays in the base name",
         {"-n", "alpha.txt", "foo", "C:Alpha.TXT"},
         "",
         all(""),
         all(""),
         {0, 0, 0, 0, 0}},
        {"a drive prefix names the current directory",
         {"foo", "C:Alpha.TXT", "c:.\\sub\\INNER.C"},
         "",
         all("\n--- C:Alpha.TXT ---\n\nfoo bar\n\n--- c:.\\sub\\INNER.C ---\n\nfoo\n"),
         all(""),
         {0, 0, 0, 0, 0}},
        {"a drive alone names its current directory: passed over without -r",
         {"foo", "C:"},
         "",
         all(""),
         all(""),
         {0, 0, 0, 0, 0}},
        {"a DOS alias names the long name, on every platform",
         {"foo", "LONGNA~1\\SOME.C"},
         "",
         all("foo in long\n"),
         all(""),
         {0, 0, 0, 0, 0}},
    });
}

TEST_F(TrawlexPlatforms, PatternsAndLimits) {
    const std::string long_line = std::string(1200, 'a') + "\n";
    // Globs whose translations ("a...a\\.") take 251 characters, which fit the 252
    // bytes of the 16-bit DOS buffers, and 252, which do not.
    const std::string glob_251 = std::string(249, 'a') + ".";
    const std::string glob_252 = std::string(250, 'a') + ".";
    run_rows({
        {"\"!\" is \"|\" on DOS only",
         {"baz!bar", "-"},
         "foo bar\nbaz\nqux\nbaz!bar\n",
         {"baz!bar\n", "baz!bar\n", "baz!bar\n", "foo bar\nbaz\nbaz!bar\n",
          "foo bar\nbaz\nbaz!bar\n"},
         all(""),
         {0, 0, 0, 0, 0}},
        {"line pieces: 2000 bytes on Win32, 500 elsewhere",
         {"-m", "-c", ".", "-"},
         long_line,
         {"      1\n", "      3\n", "      3\n", "      3\n", "      3\n"},
         all(""),
         {0, 0, 0, 0, 0}},
        {"a glob translation of 251 characters fits every build",
         {"-N", glob_251, "foo", "Alpha.TXT"},
         "",
         all(""),
         all(""),
         {0, 0, 0, 0, 0}},
        {"beyond 251 characters only 16-bit DOS rejects it",
         {"-N", glob_252, "foo", "Alpha.TXT"},
         "",
         all(""),
         {"", "", "", "", "trawlex: badly formed UNIX pattern glob\n"},
         {0, 0, 0, 0, 1}},
    });
    // A command-line base name past the path limit (500 on 16-bit DOS, 2000 elsewhere)
    // is reported; a shorter one is tried and cannot be opened.
    for (const std::size_t length : {600, 2001}) {
        SCOPED_TRACE(length);
        for (int p = 0; p < P_COUNT; ++p) {
            SCOPED_TRACE(platforms[p].name);
            PLATFORM_SETUP setup;
            setup.cwd = root;
            const PLATFORM_RESULT got =
                run_platform(platforms[p].binary, {"foo", std::string(length, 'x')}, setup);
            EXPECT_EQ(got.status, 0);
            if (p == P_DOS16 || length > 2000) {
                EXPECT_EQ(got.err, "trawlex: pathname too long\n");
            } else {
                EXPECT_EQ(got.err.rfind("trawlex: can't open xxx", 0), 0u) << got.err;
            }
        }
    }
}

TEST_F(TrawlexPlatforms, WildcardArgumentsAreExpandedByTheRuntime) {
    run_rows(
        {
            {"sorted matches replace the argument, except on 32-bit DOS",
             {"-c", "foo", "*.c"},
             "",
             {"      1 a1.c\n      0 a2.c\n", "      1 a1.c\n      0 a2.c\n",
              "      1 a1.c\n      0 a2.c\n", "", "      1 A1.C\n      0 A2.C\n"},
             {"", "", "", "trawlex: can't open *.c for reading\n", ""},
             {0, 0, 0, 0, 0}},
            {"double quotes stop it on OS/2 and DOS, not on Win32",
             {"-c", "foo", "\"*.c\""},
             "",
             {"      1 a1.c\n      0 a2.c\n", "", "", "", ""},
             {"", "trawlex: can't open *.c for reading\n", "trawlex: can't open *.c for reading\n",
              "trawlex: can't open \"*.c\" for reading\n", "trawlex: can't open *.c for reading\n"},
             {0, 0, 0, 0, 0}},
            {"an argument that matches nothing stays",
             {"-c", "foo", "*.zz"},
             "",
             all(""),
             all("trawlex: can't open *.zz for reading\n"),
             {0, 0, 0, 0, 0}},
            {"the search pattern is expanded too",
             {"-c", "a?.c", "-"},
             "xa1yc\n",
             {"      0 a2.c\n      1 stdin\n", "      0 a2.c\n      1 stdin\n",
              "      0 a2.c\n      1 stdin\n", "      1\n", "      0 A2.C\n      0 stdin\n"},
             all(""),
             {0, 0, 0, 0, 0}},
        },
        "/wild");
}

TEST_F(TrawlexPlatforms, SixteenBitDosHasSmallerAutomata) {
    // Between 200 and 500 states: too complex only for the 16-bit DOS build.
    const std::string pattern = "a{0,150}";
    for (int p = 0; p < P_COUNT; ++p) {
        SCOPED_TRACE(platforms[p].name);
        PLATFORM_SETUP setup;
        setup.input = "aaa\n";
        const PLATFORM_RESULT got =
            run_platform(platforms[p].binary, {"-m", "-c", pattern, "-"}, setup);
        if (p == P_DOS16) {
            EXPECT_EQ(got.err, "trawlex: bad extended regular expression (too complex)\n");
            EXPECT_EQ(got.status, 1);
        } else {
            EXPECT_EQ(got.out, "      1\n");
            EXPECT_EQ(got.status, 0);
        }
    }
}

// Colour, by platform: console attributes on Win32 (the stand-in's markers
// "{attr:XX}" show each change where it happens in the output), ANSI sequences on
// OS/2 and DOS.
const std::string W = "\x1b[37m", C = "\x1b[36m", R = "\x1b[31m", G = "\x1b[32m", Y = "\x1b[33m";

struct COLOUR_ROW {
    const char *name;
    std::vector<std::string> arguments;
    bool terminal;
    PER_PLATFORM out;
};

TEST_F(TrawlexPlatforms, ColourByPlatform) {
    const std::string plain =
        "\n--- Alpha.TXT ---\n\n      2\tfoo bar\n\n--- Sub\\inner.c ---\n\n      1\tfoo\n";
    const std::string ansi = W + "\n--- " + C + "Alpha.TXT" + W + " ---\n\n" + R + "      2\t" + W +
                             G + "foo" + W + " bar\n" + "\n--- " + C + "Sub\\inner.c" + W +
                             " ---\n\n" + R + "      1\t" + W + G + "foo" + W + "\n";
    // The console starts grey on blue (0x17) and is put back to it at the end.
    const std::string console =
        "{attr:07}\n--- {attr:03}Alpha.TXT{attr:07} ---\n\n{attr:04}      2\t{attr:07}"
        "{attr:02}foo{attr:07} bar\n\n--- {attr:03}Sub\\inner.c{attr:07} ---\n\n"
        "{attr:04}      1\t{attr:07}{attr:02}foo{attr:07}\n{attr:17}";
    const std::vector<std::string> files = {"-l", "foo", "Alpha.TXT", "Sub\\inner.c"};
    auto with = [&](std::vector<std::string> options) {
        options.insert(options.end(), files.begin(), files.end());
        return options;
    };
    const COLOUR_ROW rows[] = {
        {"default at a terminal", with({}), true, {console, ansi, ansi, plain, plain}},
        {"default on a pipe", with({}), false, all(plain)},
        {"-a on a pipe: no console there, so no colour on Win32",
         with({"-a"}),
         false,
         {plain, ansi, ansi, ansi, ansi}},
        {"-A at a terminal", with({"-A"}), true, all(plain)},
        {"-a then -A", with({"-a", "-A"}), false, all(plain)},
    };
    for (const COLOUR_ROW &row : rows) {
        SCOPED_TRACE(row.name);
        for (int p = 0; p < P_COUNT; ++p) {
            SCOPED_TRACE(platforms[p].name);
            PLATFORM_SETUP setup;
            setup.cwd = root;
            setup.terminal = row.terminal;
            setup.env = {"TRAWLEX_TESTING_CONSOLE_ATTRIBUTE=0x17", "TERM=dumb"};
            const PLATFORM_RESULT got = run_platform(platforms[p].binary, row.arguments, setup);
            EXPECT_EQ(got.out, row.out[p]);
            EXPECT_EQ(got.err, "");
            EXPECT_EQ(got.status, 0);
        }
    }
}

}   // namespace
