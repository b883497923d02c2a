// rovel_win32_test.cpp: the Win32 rovel backend (rovel_win32.cpp), linked with the
// Win32 file search stand-in (platform/win32_find.h): search patterns, path
// lengths, the failure table, the kept first entry, empty listings, FindClose.
// The stand-in lists "." and ".." in every directory but the root, so the lists
// below keep them: that shows the first entry comes out exactly once.
#include <gtest/gtest.h>

#include <unistd.h>
#include <string>
#include <vector>

#include "rovel.h"
#include "rovel_internal.h"
#include "rovel_tree.h"
#include "win32_find.h"

namespace {

using NAMES = std::vector<std::string>;

// A path of the given length that names no directory: "q\\q\\q...".
std::string missing_path(std::size_t length) {
    std::string path(length, 'q');
    for (std::size_t i = 1; i < length; i += 2) path[i] = '\\';
    return path;
}

const NAMES top_names = {".",   "..",   ".hidden", "Alpha.txt", "LongName.text",
                         "Sub", "beta", "empty"};

class RovelWin32 : public ::testing::Test {
protected:
    void SetUp() override {
        root = make_tree(
            {"Alpha.txt", "beta", "LongName.text", ".hidden", "Sub/", "Sub/inner.c", "empty/"});
        ASSERT_FALSE(root.empty());
    }
    void TearDown() override {
        EXPECT_EQ(win32_testing_open_searches(), 0);
        remove_tree(root);
    }
    std::string root;
};

TEST_F(RovelWin32, ListsWithTheWildcardSearchBuiltFromThePath) {
    struct ROW {
        std::string path;
        std::string search_pattern;   // what FindFirstFileA is given
        NAMES names;
    };
    const std::string win_root = backslashed(root);
    const ROW rows[] = {
        {root, root + "\\*", top_names},
        {win_root, win_root + "\\*", top_names},
        {win_root + "\\", win_root + "\\*", top_names},   // one separator, never two
        {root + "/", root + "\\*", top_names},
        {win_root + "\\sub", win_root + "\\sub\\*", {".", "..", "inner.c"}},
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
    EXPECT_EQ(names, top_names);
}

TEST_F(RovelWin32, SingleBackslashListsTheRoot) {
    int error = -1;
    EXPECT_EQ(rovel_names("\\", &error), host_names("/"));
    EXPECT_EQ(error, 0);
    EXPECT_STREQ(win32_testing_last_search_pattern(), "\\*");
}

TEST_F(RovelWin32, PathLengthsOutsideOneTo260AreNotFoundWithoutASearch) {
    struct ROW {
        std::size_t length;
        bool searched;
    };
    const ROW rows[] = {{0, false}, {1, true}, {260, true}, {261, false}, {4000, false}};
    for (const ROW &row : rows) {
        SCOPED_TRACE(row.length);
        const long calls = win32_testing_find_first_calls();
        int error = -1;
        EXPECT_EQ(rovel_open(missing_path(row.length).c_str(), &error), nullptr);
        EXPECT_EQ(error, 3);
        EXPECT_EQ(win32_testing_find_first_calls() - calls, row.searched ? 1 : 0);
    }
}

TEST_F(RovelWin32, FindFirstFailuresMapToCodes) {
    struct ROW {
        DWORD error;
        int code;
        const char *message;
    };
    const ROW rows[] = {
        {ERROR_PATH_NOT_FOUND, 3, "not found"},          {ERROR_ACCESS_DENIED, 5, "access denied"},
        {ERROR_NOT_ENOUGH_MEMORY, 2, "out of memory"},   {ERROR_DIRECTORY, 4, "not a directory"},
        {ERROR_TOO_MANY_OPEN_FILES, 1, "general error"}, {ERROR_GEN_FAILURE, 1, "general error"},
    };
    for (const ROW &row : rows) {
        SCOPED_TRACE(row.error);
        win32_testing_fail_find(WIN32_FIND_FIRST, row.error);
        int error = -1;
        EXPECT_EQ(rovel_open(root.c_str(), &error), nullptr);
        EXPECT_EQ(error, row.code);
        EXPECT_STREQ(rovel_error(error), row.message);
    }
}

TEST_F(RovelWin32, NothingFoundIsAnEmptyListingWithoutFindClose) {
    win32_testing_fail_find(WIN32_FIND_FIRST, ERROR_FILE_NOT_FOUND);
    int error = -1;
    ROVEL *rovel = rovel_open(root.c_str(), &error);
    ASSERT_NE(rovel, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(rovel_next(rovel), nullptr);
    const long closes = win32_testing_find_close_calls();
    rovel_close(rovel);
    EXPECT_EQ(win32_testing_find_close_calls(), closes);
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

TEST_F(RovelWin32, FailedFindNextEndsTheListing) {
    int error = -1;
    ROVEL *rovel = rovel_open(root.c_str(), &error);
    ASSERT_NE(rovel, nullptr);
    win32_testing_fail_find(WIN32_FIND_NEXT, ERROR_GEN_FAILURE);
    EXPECT_STREQ(rovel_next(rovel), ".");   // kept from find-first: no FindNextFileA yet
    EXPECT_EQ(rovel_next(rovel), nullptr);
    const long closes = win32_testing_find_close_calls();
    rovel_close(rovel);
    EXPECT_EQ(win32_testing_find_close_calls(), closes + 1);
}

TEST_F(RovelWin32, AllocationFailureIsOutOfMemoryWithoutASearch) {
    const long calls = win32_testing_find_first_calls();
    rovel_testing_fail_allocation(0);
    int error = -1;
    EXPECT_EQ(rovel_open(root.c_str(), &error), nullptr);
    EXPECT_EQ(error, 2);
    EXPECT_EQ(win32_testing_find_first_calls(), calls);
}

TEST_F(RovelWin32, NestedListingsAreIndependent) {
    int error = -1;
    ROVEL *outer = rovel_open(root.c_str(), &error);
    ASSERT_NE(outer, nullptr);
    NAMES outer_names, inner_names;
    while (const char *name = rovel_next(outer)) {
        outer_names.emplace_back(name);
        if (outer_names.back() == "Sub") inner_names = rovel_names(root + "\\Sub", &error);
    }
    rovel_close(outer);
    std::sort(outer_names.begin(), outer_names.end());
    EXPECT_EQ(outer_names, top_names);
    EXPECT_EQ(inner_names, (NAMES{".", "..", "inner.c"}));
}

TEST(RovelWin32Messages, OneTableForEveryCode) {
    const char *const messages[] = {nullptr,          "general error",   "out of memory",
                                    "not found",      "not a directory", "access denied",
                                    "out of resource"};
    for (int code = 0; code <= 6; ++code) {
        SCOPED_TRACE(code);
        if (messages[code] == nullptr)
            EXPECT_EQ(rovel_error(code), nullptr);
        else
            EXPECT_STREQ(rovel_error(code), messages[code]);
    }
}

}   // namespace
