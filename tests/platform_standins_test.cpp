// platform_standins_test.cpp: the stand-ins' own promises that the rovel backend
// tests do not reach: the host view's path mapping and DOS names (host_view.h), the
// wildcard expansion of argv (argv_wildcards.h) and the Win32 console
// (win32_console.h) on a pseudo-terminal and on a pipe.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "argv_wildcards.h"
#include "env_setting.h"
#include "host_view.h"
#include "temp_tree.h"
#include "win32_console.h"

namespace {

using WORDS = std::vector<std::string>;

// Fixture that runs each test with a fresh tree as the current directory, so relative paths, bare
// wildcards and drive-relative names such as "C:sub" resolve against known entries. The names mix
// upper and lower case, and "LongName.text" is too long for 8.3, which forces an alias.
class Standins : public ::testing::Test {
protected:
    void SetUp() override {
        root = make_tree(
            {"Alpha.txt", "beta.c", "gamma.C", "LongName.text", "noext", "Sub/", "Sub/inner.c"});
        ASSERT_FALSE(root.empty());
        ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
        ASSERT_EQ(chdir(root.c_str()), 0);
    }
    void TearDown() override {
        // The current directory belongs to the whole process, so it is put back before the tree
        // goes; otherwise later tests would start in a deleted directory.
        EXPECT_EQ(chdir(saved), 0);
        remove_tree(root);
    }
    std::string root;
    char saved[4096];
};

TEST_F(Standins, PlatformPathsNameHostFiles) {
    struct ROW {
        const char *platform_path;
        const char *host;
    };
    // Lookup ignores case but the result carries the spelling on disk: "SUB\INNER.C" gives
    // "Sub/inner.c". A path that names nothing only has its separators turned.
    const ROW rows[] = {
        {"Sub\\inner.c", "Sub/inner.c"},
        {"SUB\\INNER.C", "Sub/inner.c"},
        {"C:sub\\Inner.C", "Sub/inner.c"},
        {"LONGNA~1.TEX", "LongName.text"},
        {"sub/", "Sub/"},
        {"missing\\x", "missing/x"},
        {"\\", "/"},
    };
    for (const ROW &row : rows) {
        SCOPED_TRACE(row.platform_path);
        EXPECT_EQ(host_path(row.platform_path), row.host);
    }
}

TEST_F(Standins, DosTemplatesMatchByField) {
    struct ROW {
        const char *pattern;
        const char *name;
        bool match;
    };
    // Name and extension are compared separately. "*" has an empty extension field, so it takes
    // "NOEXT" but not "ALPHA.TXT", while the second star of "*.*" also accepts a missing
    // extension.
    const ROW rows[] = {
        {"*.*", "ALPHA.TXT", true}, {"*.*", "NOEXT", true},  {"*", "NOEXT", true},
        {"*", "ALPHA.TXT", false},  {"*.C", "BETA.C", true}, {"B*.C", "GAMMA.C", false},
        {"?ETA.*", "BETA.C", true}, {"*.*", "..", true},
    };
    for (const ROW &row : rows) {
        SCOPED_TRACE(std::string(row.pattern) + " " + row.name);
        EXPECT_EQ(host_dos_match(row.pattern, row.name), row.match);
    }
}

TEST_F(Standins, WildcardArgumentsExpandByPlatform) {
    struct ROW {
        ARGV_STYLE style;
        WORDS in;
        WORDS out;
    };
    // Matches must come in the order given, with the typed directory or drive prefix kept in
    // front. The DOS rows expect capitals and 8.3 aliases, and there "*" yields just the two names
    // without an extension.
    const ROW rows[] = {
        {ARGV_STYLE_WIN32, {"-r", "*.c", "x"}, {"-r", "beta.c", "gamma.C", "x"}},
        {ARGV_STYLE_WIN32, {"\"*.c\""}, {"beta.c", "gamma.C"}},   // quotes go, the wildcard stays
        {ARGV_STYLE_WIN32, {"sub\\*"}, {"sub\\inner.c"}},
        {ARGV_STYLE_WIN32, {"*.zz", "a?"}, {"*.zz", "a?"}},   // no match: unchanged
        {ARGV_STYLE_OS2, {"*.C"}, {"beta.c", "gamma.C"}},
        {ARGV_STYLE_OS2, {"\"*.c\"", "\"x\""}, {"*.c", "x"}},
        {ARGV_STYLE_OS2, {"C:*name*"}, {"C:LongName.text"}},
        {ARGV_STYLE_DOS, {"*.c"}, {"BETA.C", "GAMMA.C"}},
        {ARGV_STYLE_DOS, {"*"}, {"NOEXT", "SUB"}},
        {ARGV_STYLE_DOS, {"long*.*"}, {"LONGNA~1.TEX"}},
        {ARGV_STYLE_DOS, {"\"*.c\""}, {"*.c"}},
    };
    for (const ROW &row : rows) {
        SCOPED_TRACE(row.in.front());
        EXPECT_EQ(argv_expand(row.in, row.style), row.out);
    }
}

// Runs body with standard output on the given descriptor; returns what came out
// on the other end (read from read_end).
template <typename BODY>
std::string with_stdout(int descriptor, int read_end, BODY body) {
    const int saved = dup(STDOUT_FILENO);
    dup2(descriptor, STDOUT_FILENO);
    body();
    // Putting standard output back and closing both copies drops this function's write ends; on a
    // pipe, the read loop would otherwise wait forever instead of reaching end of file. Reading
    // starts only after body returns, so its output must fit in the kernel's buffer.
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(descriptor);
    std::string out;
    char chunk[256];
    ssize_t got;
    while ((got = read(read_end, chunk, sizeof chunk)) > 0)
        out.append(chunk, static_cast<std::size_t>(got));
    close(read_end);
    return out;
}

TEST(Win32Console, ATerminalIsAConsoleThatShowsAttributeChanges) {
    int master, slave;
    termios raw{};
    // Raw mode turns off output processing, so the bytes written to the slave reach the master
    // unchanged.
    cfmakeraw(&raw);
    ASSERT_EQ(openpty(&master, &slave, nullptr, &raw, nullptr), 0);
    ENV_SETTING attribute("TRAWLEX_TESTING_CONSOLE_ATTRIBUTE", "0x17");
    CONSOLE_SCREEN_BUFFER_INFO info{};
    // Each result starts at the opposite of what is expected, so a call that never ran cannot
    // pass.
    BOOL got_info = 0, set_one = 0, set_two = 0, failed_set = 1;
    WORD read_back = 0;
    // with_stdout closes the end it reads, so it gets a duplicate and the master itself stays open
    // until the explicit close. Non-blocking mode makes the read fail once the output is drained,
    // which ends the loop.
    const int master_copy = dup(master);
    fcntl(master_copy, F_SETFL, O_NONBLOCK);
    // Results are only recorded inside the body and checked afterwards, because a failure message
    // printed there would land in the captured output.
    const std::string out = with_stdout(slave, master_copy, [&] {
        HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
        got_info = GetConsoleScreenBufferInfo(console, &info);
        set_one = SetConsoleTextAttribute(console, FOREGROUND_GREEN);
        // The injected failure hits only the next attribute call: red fails, and the restore after
        // it succeeds.
        win32_testing_fail_console(WIN32_CONSOLE_SET_ATTRIBUTE, ERROR_GEN_FAILURE);
        failed_set = SetConsoleTextAttribute(console, FOREGROUND_RED);
        set_two = SetConsoleTextAttribute(console, info.wAttributes);
        CONSOLE_SCREEN_BUFFER_INFO again{};
        GetConsoleScreenBufferInfo(console, &again);
        read_back = again.wAttributes;
    });
    close(master);
    EXPECT_TRUE(got_info);
    EXPECT_EQ(info.wAttributes, 0x17);
    EXPECT_TRUE(set_one);
    EXPECT_FALSE(failed_set);
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    EXPECT_TRUE(set_two);
    EXPECT_EQ(read_back, 0x17);
    // Green is 0x02 and the restored attribute 0x17; the failed red call leaves no mark between
    // them.
    EXPECT_EQ(out, "{attr:02}{attr:17}");
}

TEST(Win32Console, APipeIsNoConsoleAndNothingChanges) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    BOOL got_info = 1, set = 1;
    const std::string out = with_stdout(ends[1], ends[0], [&] {
        HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
        got_info = GetConsoleScreenBufferInfo(console, &info);
        set = SetConsoleTextAttribute(console, FOREGROUND_GREEN);
    });
    EXPECT_FALSE(got_info);
    EXPECT_FALSE(set);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(info.wAttributes, 0);
    EXPECT_EQ(out, "");
}

}   // namespace
