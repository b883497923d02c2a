// rovel_dos_test.cpp: the DOS rovel backend (rovel_dos.cpp), linked with the int
// 21h stand-in (platform/dos_int21.h). Built twice: rovel_dos32_test and
// rovel_dos16_test (DOS16). The promises every backend keeps (rovel_promises.h) with
// its own failure table and path limits, and its own: the search pattern and
// attributes, 8.3 names, a drive alone, the root, and the disk transfer area: saved,
// set and restored around every find call.
// The stand-in lists "." and ".." in every directory but the root, so the lists
// below keep them.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dos_int21.h"
#include "rovel.h"
#include "rovel_promises.h"
#include "rovel_tree.h"

namespace {

using NAMES = std::vector<std::string>;

// The test tree in the DOS view: 8.3 names in capitals, aliases for the rest.
const ROVEL_BACKEND dos_backend = {
    .separator = '\\',
    .top = {".", "..", "ALPHA.TXT", "BETA", "EMPTY", "HIDDEN~1", "LONGNA~1.TEX", "LONGNA~2.TEX",
            "SUB"},
    .sub = "SUB",
    .empty = "EMPTY",
    .in_sub = {".", "..", "INNER.C"},
    .find_first_calls = dos_testing_find_first_calls,
    .fail_find_first =
        [](unsigned long error) {
            dos_testing_fail_int21(DOS_FIND_FIRST, static_cast<std::uint16_t>(error));
        },
    .fail_find_next = [] { dos_testing_fail_int21(DOS_FIND_NEXT, DOS_ERROR_ACCESS_DENIED); },
    .open_searches = nullptr,   // DOS has no call that ends a search
    .nothing_found = DOS_ERROR_NO_MORE_FILES,
    .failures = {{DOS_ERROR_FILE_NOT_FOUND, 3},
                 {DOS_ERROR_PATH_NOT_FOUND, 3},
                 {DOS_ERROR_ACCESS_DENIED, 1},
                 {DOS_ERROR_INVALID_FUNCTION, 1}},
    .shortest = 1,
    .longest = 78,
};

INSTANTIATE_TEST_SUITE_P(Dos, RovelPromise, ::testing::ValuesIn(rovel_promise_cases(dos_backend)),
                         rovel_promise_case_name);

void *current_dta() {
    DOS_REGS regs{};
    regs.ax = DOS_GET_DTA << 8;
    dos_int21(&regs);
    return regs.es_bx;
}

void set_dta(void *dta) {
    DOS_REGS regs{};
    regs.ax = DOS_SET_DTA << 8;
    regs.ds_dx = dta;
    dos_int21(&regs);
}

class RovelDos : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(root.empty());
        ASSERT_LE(root.size(), 40u);   // the paths below must stay within DOS's 78 bytes
    }
    const ROVEL_TEST_TREE tree;
    const std::string &root = tree.root;
};

TEST_F(RovelDos, ListsWithTheWildcardSearchBuiltFromThePath) {
    struct ROW {
        std::string path;
        std::string search_pattern;   // what find-first is given
        NAMES names;
    };
    const std::string dos_root = backslashed(root);
    const ROW rows[] = {
        {dos_root, dos_root + "\\*.*", dos_backend.top},
        {dos_root + "\\", dos_root + "\\*.*", dos_backend.top},   // one separator, never two
        {root + "/", root + "\\*.*", dos_backend.top},
        {dos_root + "\\SUB", dos_root + "\\SUB\\*.*", dos_backend.in_sub},
        {dos_root + "\\LONGNA~1.TEX", dos_root + "\\LONGNA~1.TEX\\*.*", {}},   // a file: not found
        {dos_root + "\\EMPTY", dos_root + "\\EMPTY\\*.*", {".", ".."}},
    };
    for (const ROW &row : rows) {
        SCOPED_TRACE(row.path);
        int error = -1;
        EXPECT_EQ(rovel_names(row.path, &error), row.names);
        EXPECT_EQ(error, row.names.empty() ? 3 : 0);
        EXPECT_EQ(dos_testing_last_search_pattern(), row.search_pattern);
        EXPECT_EQ(dos_testing_last_attributes(), 0x16);
    }
}

TEST_F(RovelDos, DriveAloneAndSingleBackslash) {
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(root.c_str()), 0);
    int error = -1;
    const NAMES names = rovel_names("C:", &error);
    EXPECT_EQ(dos_testing_last_search_pattern(), std::string("C:*.*"));
    ASSERT_EQ(chdir(saved), 0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(names, dos_backend.top);

    EXPECT_EQ(rovel_names("\\", &error).size(), host_names("/").size());
    EXPECT_EQ(error, 0);
    EXPECT_EQ(dos_testing_last_search_pattern(), std::string("\\*.*"));
}

TEST_F(RovelDos, TransferAreaInForceIsRestoredAndUntouched) {
    DOS_FIND own;
    std::memset(&own, 0x5A, sizeof own);
    void *before = current_dta();
    set_dta(&own);
    int error = -1;
    ROVEL *rovel = rovel_open(root.c_str(), &error);
    ASSERT_NE(rovel, nullptr);
    EXPECT_EQ(current_dta(), &own);
    NAMES names;
    while (const char *name = rovel_next(rovel)) {
        names.emplace_back(name);
        EXPECT_EQ(current_dta(), &own);
    }
    rovel_close(rovel);
    set_dta(before);
    const auto *bytes = reinterpret_cast<const unsigned char *>(&own);
    EXPECT_TRUE(std::all_of(bytes, bytes + sizeof own, [](unsigned char b) { return b == 0x5A; }));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, dos_backend.top);
}

}   // namespace
