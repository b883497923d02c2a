// rovel_os2_test.cpp: the OS/2 rovel backend (rovel_os2.cpp), linked with the OS/2
// file search stand-in (platform/os2_find.h). Built twice: rovel_os2_test for the
// 32-bit interface and rovel_os2_16_test (OS2_16) for the 16-bit one. Covers the
// search pattern, path lengths, attributes, the failure table, the kept first
// entry, empty listings, 255-character names and DosFindClose.
// The stand-in lists "." and ".." in every directory but the root, so the lists
// below keep them: that shows the first entry comes out exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "os2_find.h"
#include "rovel.h"
#include "rovel_internal.h"
#include "rovel_tree.h"

namespace {

using NAMES = std::vector<std::string>;

#if defined(OS2_16)
constexpr OS2_WORD expected_attributes = 0x17;
#else
constexpr OS2_WORD expected_attributes = 0x37;
#endif

const NAMES top_names = {".",   "..",   ".hidden", "Alpha.txt", "LongName.text",
                         "Sub", "beta", "empty"};

// A path of the given length that names no directory: "q\q\q...".
std::string missing_path(std::size_t length) {
    std::string path(length, 'q');
    for (std::size_t i = 1; i < length; i += 2) path[i] = '\\';
    return path;
}

class RovelOs2 : public ::testing::Test {
protected:
    void SetUp() override {
        root = make_tree(
            {"Alpha.txt", "beta", "LongName.text", ".hidden", "Sub/", "Sub/inner.c", "empty/"});
        ASSERT_FALSE(root.empty());
    }
    void TearDown() override {
        EXPECT_EQ(os2_testing_open_searches(), 0);
        remove_tree(root);
    }
    std::string root;
};

TEST_F(RovelOs2, AppendsTheWildcardToEveryPath) {
    struct ROW {
        std::string path;
        std::string search_pattern;   // what DosFindFirst is given
        NAMES names;
    };
    const std::string os2_root = backslashed(root);
    const ROW rows[] = {
        {os2_root, os2_root + "\\*", top_names},
        {root, root + "\\*", top_names},
        {os2_root + "\\", os2_root + "\\\\*",
         top_names},   // a second separator, which the system accepts
        {root + "/", root + "/\\*", top_names},
        {os2_root + "\\SUB", os2_root + "\\SUB\\*", {".", "..", "inner.c"}},
        {os2_root + "\\empty", os2_root + "\\empty\\*", {".", ".."}},
        {"", "\\*", host_names("/")},   // the root of the current drive
        {"C:", "C:\\*", host_names("/")},
    };
    for (const ROW &row : rows) {
        SCOPED_TRACE(row.path);
        int error = -1;
        EXPECT_EQ(rovel_names(row.path, &error), row.names);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(os2_testing_last_search_pattern(), row.search_pattern);
        EXPECT_EQ(os2_testing_last_attributes(), expected_attributes);
    }
}

TEST_F(RovelOs2, PathsLongerThan256AreNotFoundWithoutASearch) {
    struct ROW {
        std::size_t length;
        bool searched;
    };
    const ROW rows[] = {{1, true}, {256, true}, {257, false}, {3000, false}};
    for (const ROW &row : rows) {
        SCOPED_TRACE(row.length);
        const long calls = os2_testing_find_first_calls();
        int error = -1;
        EXPECT_EQ(rovel_open(missing_path(row.length).c_str(), &error), nullptr);
        EXPECT_EQ(error, 3);
        EXPECT_EQ(os2_testing_find_first_calls() - calls, row.searched ? 1 : 0);
    }
}

TEST_F(RovelOs2, FindFirstResultsMapToCodes) {
    struct ROW {
        APIRET result;
        int code;
        const char *message;
    };
    const ROW rows[] = {
        {ERROR_FILE_NOT_FOUND, 3, "not found"},      {ERROR_PATH_NOT_FOUND, 3, "not found"},
        {ERROR_ACCESS_DENIED, 1, "general error"},   {ERROR_NOT_ENOUGH_MEMORY, 1, "general error"},
        {ERROR_BUFFER_OVERFLOW, 1, "general error"},
    };
    for (const ROW &row : rows) {
        SCOPED_TRACE(row.result);
        os2_testing_fail_find(OS2_FIND_FIRST, row.result);
        int error = -1;
        EXPECT_EQ(rovel_open(root.c_str(), &error), nullptr);
        EXPECT_EQ(error, row.code);
        EXPECT_STREQ(rovel_error(error), row.message);
    }
}

TEST_F(RovelOs2, NoMoreFilesIsAnEmptyListing) {
    os2_testing_fail_find(OS2_FIND_FIRST, ERROR_NO_MORE_FILES);
    int error = -1;
    ROVEL *rovel = rovel_open(root.c_str(), &error);
    ASSERT_NE(rovel, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(rovel_next(rovel), nullptr);
    rovel_close(rovel);
}

TEST_F(RovelOs2, TheSystemsOwnFailuresComeThrough) {
    const std::string paths[] = {root + "\\missing", root + "\\Alpha.txt"};
    for (const std::string &path : paths) {
        SCOPED_TRACE(path);
        int error = -1;
        EXPECT_EQ(rovel_open(path.c_str(), &error), nullptr);
        EXPECT_EQ(error, 3);
    }
}

TEST_F(RovelOs2, FailedFindNextEndsTheListing) {
    int error = -1;
    ROVEL *rovel = rovel_open(root.c_str(), &error);
    ASSERT_NE(rovel, nullptr);
    os2_testing_fail_find(OS2_FIND_NEXT, ERROR_ACCESS_DENIED);
    EXPECT_STREQ(rovel_next(rovel), ".");   // kept from find-first: no DosFindNext yet
    EXPECT_EQ(rovel_next(rovel), nullptr);
    rovel_close(rovel);
}

TEST_F(RovelOs2, LongestNameComesWholeAndTerminated) {
    const std::string name(255, 'n');
    std::ofstream(root + "/Sub/" + name) << "x\n";
    int error = -1;
    EXPECT_EQ(rovel_names(root + "\\Sub", &error), (NAMES{".", "..", "inner.c", name}));
    EXPECT_EQ(error, 0);
}

TEST_F(RovelOs2, AllocationFailureIsOutOfMemoryWithoutASearch) {
    const long calls = os2_testing_find_first_calls();
    rovel_testing_fail_allocation(0);
    int error = -1;
    EXPECT_EQ(rovel_open(root.c_str(), &error), nullptr);
    EXPECT_EQ(error, 2);
    EXPECT_EQ(os2_testing_find_first_calls(), calls);
}

TEST_F(RovelOs2, NestedListingsAreIndependent) {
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

TEST(RovelOs2Messages, OneTableForEveryCode) {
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
