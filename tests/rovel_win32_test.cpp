// rovel_win32_test.cpp: the Win32 rovel backend (rovel_win32.cpp), linked with the
// Win32 file search stand-in (platform/win32_find.h): the promises every backend keeps
// (rovel_promises.h) with its own failure table and path limits, and its own: the
// search patterns built from the path, a drive alone, the root, the system's own
// failures, FindClose.
// The stand-in lists "." and ".." in every directory but the root, so the lists
// below keep them.
#include <gtest/gtest.h>

#include <unistd.h>
#include <string>
#include <vector>

#include "rovel.h"
#include "rovel_promises.h"
#include "rovel_tree.h"
#include "win32_find.h"

namespace {

using NAMES = std::vector<std::string>;

const ROVEL_BACKEND win32_backend = {
    .separator = '\\',
    .top = rovel_test_tree_top(),
    .sub = "Sub",
    .empty = "empty",
    .in_sub = rovel_test_tree_sub(),
    .find_first_calls = win32_testing_find_first_calls,
    .fail_find_first =
        [](unsigned long error) { win32_testing_fail_find(WIN32_FIND_FIRST, error); },
    .fail_find_next = [] { win32_testing_fail_find(WIN32_FIND_NEXT, ERROR_GEN_FAILURE); },
    .open_searches = win32_testing_open_searches,
    .nothing_found = ERROR_FILE_NOT_FOUND,
    .failures = {{ERROR_PATH_NOT_FOUND, 3},
                 {ERROR_ACCESS_DENIED, 5},
                 {ERROR_NOT_ENOUGH_MEMORY, 2},
                 {ERROR_DIRECTORY, 4},
                 {ERROR_TOO_MANY_OPEN_FILES, 1},
                 {ERROR_GEN_FAILURE, 1}},
    .shortest = 1,
    .longest = 260,
};

INSTANTIATE_TEST_SUITE_P(Win32, RovelPromise,
                         ::testing::ValuesIn(rovel_promise_cases(win32_backend)),
                         rovel_promise_case_name);

class RovelWin32 : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(root.empty()); }
    void TearDown() override { EXPECT_EQ(win32_testing_open_searches(), 0); }
    const ROVEL_TEST_TREE tree;
    const std::string &root = tree.root;
};

TEST_F(RovelWin32, ListsWithTheWildcardSearchBuiltFromThePath) {
    struct ROW {
        std::string path;
        std::string search_pattern;   // what FindFirstFileA is given
        NAMES names;
    };
    const std::string win_root = backslashed(root);
    const ROW rows[] = {
        {root, root + "\\*", win32_backend.top},
        {win_root, win_root + "\\*", win32_backend.top},
        {win_root + "\\", win_root + "\\*", win32_backend.top},   // one separator, never two
        {root + "/", root + "\\*", win32_backend.top},
        {win_root + "\\sub", win_root + "\\sub\\*", win32_backend.in_sub},
        {root + "/empty", root + "/empty\\*", {".", ".."}},
    };
    for (const ROW &row : rows) {
        SCOPED_TRACE(row.path);
        int error = -1;
        EXPECT_EQ(rovel_names(row.path, &error), row.names);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(win32_testing_last_search_pattern(), row.search_pattern);
    }
}

TEST_F(RovelWin32, DriveAloneListsItsCurrentDirectory) {
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(root.c_str()), 0);
    int error = -1;
    const NAMES names = rovel_names("C:", &error);
    EXPECT_STREQ(win32_testing_last_search_pattern(), "C:*");
    ASSERT_EQ(chdir(saved), 0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(names, win32_backend.top);
}

TEST_F(RovelWin32, SingleBackslashListsTheRoot) {
    int error = -1;
    EXPECT_EQ(rovel_names("\\", &error), host_names("/"));
    EXPECT_EQ(error, 0);
    EXPECT_STREQ(win32_testing_last_search_pattern(), "\\*");
}

// FindClose ends a search that find-first began, and only such a search.
TEST_F(RovelWin32, FindCloseOnlyForASearchThatFoundEntries) {
    struct ROW {
        DWORD find_first_error;   // 0: find-first succeeds
        long closes;
    };
    const ROW rows[] = {{0, 1}, {ERROR_FILE_NOT_FOUND, 0}};
    for (const ROW &row : rows) {
        SCOPED_TRACE(row.find_first_error);
        if (row.find_first_error != 0)
            win32_testing_fail_find(WIN32_FIND_FIRST, row.find_first_error);
        int error = -1;
        ROVEL *rovel = rovel_open(root.c_str(), &error);
        ASSERT_NE(rovel, nullptr);
        const long closes = win32_testing_find_close_calls();
        rovel_close(rovel);
        EXPECT_EQ(win32_testing_find_close_calls() - closes, row.closes);
    }
}

TEST_F(RovelWin32, TheSystemsOwnFailuresComeThrough) {
    struct ROW {
        std::string path;
        int code;
    };
    const ROW rows[] = {
        {root + "\\missing", 3},
        {root + "\\missing\\deeper", 3},
        {root + "\\Alpha.txt", 4},   // the system says ERROR_DIRECTORY
    };
    for (const ROW &row : rows) {
        SCOPED_TRACE(row.path);
        int error = -1;
        EXPECT_EQ(rovel_open(row.path.c_str(), &error), nullptr);
        EXPECT_EQ(error, row.code);
    }
}

}   // namespace
