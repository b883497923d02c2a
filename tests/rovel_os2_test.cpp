// rovel_os2_test.cpp: the OS/2 rovel backend (rovel_os2.cpp), linked with the OS/2
// file search stand-in (platform/os2_find.h). Built twice: rovel_os2_test for the
// 32-bit interface and rovel_os2_16_test (OS2_16) for the 16-bit one. The promises
// every backend keeps (rovel_promises.h) with its own failure table and path limits,
// and its own: the search pattern and attributes, the system's own failures,
// 255-character names.
// The stand-in lists "." and ".." in every directory but the root, so the lists
// below keep them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "os2_find.h"
#include "rovel.h"
#include "rovel_promises.h"
#include "rovel_tree.h"

namespace {

using NAMES = std::vector<std::string>;

#if defined(OS2_16)
constexpr OS2_WORD expected_attributes = 0x17;
#else
constexpr OS2_WORD expected_attributes = 0x37;
#endif

const ROVEL_BACKEND os2_backend = {
    .separator = '\\',
    .top = rovel_test_tree_top(),
    .sub = "Sub",
    .empty = "empty",
    .in_sub = rovel_test_tree_sub(),
    .find_first_calls = os2_testing_find_first_calls,
    .fail_find_first = [](unsigned long error) { os2_testing_fail_find(OS2_FIND_FIRST, error); },
    .fail_find_next = [] { os2_testing_fail_find(OS2_FIND_NEXT, ERROR_ACCESS_DENIED); },
    .open_searches = os2_testing_open_searches,
    .nothing_found = ERROR_NO_MORE_FILES,
    .failures = {{ERROR_FILE_NOT_FOUND, 3},
                 {ERROR_PATH_NOT_FOUND, 3},
                 {ERROR_ACCESS_DENIED, 1},
                 {ERROR_NOT_ENOUGH_MEMORY, 1},
                 {ERROR_BUFFER_OVERFLOW, 1}},
    .shortest = 0,
    .longest = 256,
};

INSTANTIATE_TEST_SUITE_P(Os2, RovelPromise, ::testing::ValuesIn(rovel_promise_cases(os2_backend)),
                         rovel_promise_case_name);

class RovelOs2 : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(root.empty()); }
    void TearDown() override { EXPECT_EQ(os2_testing_open_searches(), 0); }
    const ROVEL_TEST_TREE tree;
    const std::string &root = tree.root;
};

TEST_F(RovelOs2, AppendsTheWildcardToEveryPath) {
    struct ROW {
        std::string path;
        std::string search_pattern;   // what DosFindFirst is given
        NAMES names;
    };
    const std::string os2_root = backslashed(root);
    const ROW rows[] = {
        {os2_root, os2_root + "\\*", os2_backend.top},
        {root, root + "\\*", os2_backend.top},
        {os2_root + "\\", os2_root + "\\\\*",
         os2_backend.top},   // a second separator, which the system accepts
        {root + "/", root + "/\\*", os2_backend.top},
        {os2_root + "\\SUB", os2_root + "\\SUB\\*", os2_backend.in_sub},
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

TEST_F(RovelOs2, TheSystemsOwnFailuresComeThrough) {
    const std::string paths[] = {root + "\\missing", root + "\\Alpha.txt"};
    for (const std::string &path : paths) {
        SCOPED_TRACE(path);
        int error = -1;
        EXPECT_EQ(rovel_open(path.c_str(), &error), nullptr);
        EXPECT_EQ(error, 3);
    }
}

TEST_F(RovelOs2, LongestNameComesWholeAndTerminated) {
    const std::string name(255, 'n');
    std::ofstream(root + "/Sub/" + name) << "x\n";
    int error = -1;
    EXPECT_EQ(rovel_names(root + "\\Sub", &error), (NAMES{".", "..", "inner.c", name}));
    EXPECT_EQ(error, 0);
}

}   // namespace
