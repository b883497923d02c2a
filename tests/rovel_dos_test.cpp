// rovel_dos_test.cpp: the DOS rovel backend (rovel_dos.cpp), linked with the int
// 21h stand-in (platform/dos_int21.h). Built twice: rovel_dos32_test and
// rovel_dos16_test (DOS16). Covers the search pattern, path lengths,
// attributes, 8.3 names, the failure table, the kept first entry, empty listings,
// and the disk transfer area: saved, set and restored around every find call, so
// that paused listings keep their place.
// The stand-in lists "." and ".." in every directory but the root, so the lists
// below keep them: that shows the first entry comes out exactly once.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dos_int21.h"
#include "rovel.h"
#include "rovel_internal.h"
#include "rovel_tree.h"

namespace {

using NAMES = std::vector<std::string>;

// The host tree below in the DOS view: 8.3 names in capitals, aliases for the rest.
const NAMES top_names = {".",        "..",           "ALPHA.TXT",    "BETA", "EMPTY",
                         "HIDDEN~1", "LONGNA~1.TEX", "LONGNA~2.TEX", "SUB"};

// A path of the given length that names no directory: "q\q\q...".
std::string missing_path(std::size_t length) {
    std::string path(length, 'q');
    for (std::size_t i = 1; i < length; i += 2) path[i] = '\\';
    return path;
}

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
        root = make_tree({"Alpha.txt", "beta", "LongName.text", "LongNameToo.texts", ".hidden",
                          "Sub/", "Sub/inner.c", "empty/"});
        ASSERT_FALSE(root.empty());
        ASSERT_LE(root.size(), 40u);   // the paths below must stay within DOS's 78 bytes
    }
    void TearDown() override { remove_tree(root); }
    std::string root;
};

TEST_F(RovelDos, ListsWithTheWildcardSearchBuiltFromThePath) {
    struct ROW {
        std::string path;
        std::string search_pattern;   // what find-first is given
        NAMES names;
    };
    const std::string dos_root = backslashed(root);
    const ROW rows[] = {
        {dos_root, dos_root + "\\*.*", top_names},
        {dos_root + "\\", dos_root + "\\*.*", top_names},   // one separator, never two
        {root + "/", root + "\\*.*", top_names},
        {dos_root + "\\SUB", dos_root + "\\SUB\\*.*", {".", "..", "INNER.C"}},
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
    EXPECT_EQ(names, top_names);

    EXPECT_EQ(rovel_names("\\", &error).size(), host_names("/").size());
    EXPECT_EQ(error, 0);
    EXPECT_EQ(dos_testing_last_search_pattern(), std::string("\\*.*"));
}

TEST_F(RovelDos, PathLengthsOutsideOneTo78AreNotFoundWithoutASearch) {
    struct ROW {
        std::size_t length;
        bool searched;
    };
    const ROW rows[] = {{0, false}, {1, true}, {78, true}, {79, false}, {600, false}};
    for (const ROW &row : rows) {
        SCOPED_TRACE(row.length);
        const long calls = dos_testing_find_first_calls();
        int error = -1;
        EXPECT_EQ(rovel_open(missing_path(row.length).c_str(), &error), nullptr);
        EXPECT_EQ(error, 3);
        EXPECT_EQ(dos_testing_find_first_calls() - calls, row.searched ? 1 : 0);
    }
}

TEST_F(RovelDos, FindFirstErrorsMapToCodes) {
    struct ROW {
        std::uint16_t error;
        int code;
        const char *message;
    };
    const ROW rows[] = {
        {DOS_ERROR_FILE_NOT_FOUND, 3, "not found"},
        {DOS_ERROR_PATH_NOT_FOUND, 3, "not found"},
        {DOS_ERROR_ACCESS_DENIED, 1, "general error"},
        {DOS_ERROR_INVALID_FUNCTION, 1, "general error"},
    };
    for (const ROW &row : rows) {
        SCOPED_TRACE(row.error);
        dos_testing_fail_int21(DOS_FIND_FIRST, row.error);
        int error = -1;
        EXPECT_EQ(rovel_open(root.c_str(), &error), nullptr);
        EXPECT_EQ(error, row.code);
        EXPECT_STREQ(rovel_error(error), row.message);
    }
}

TEST_F(RovelDos, NoMoreFilesIsAnEmptyListing) {
    dos_testing_fail_int21(DOS_FIND_FIRST, DOS_ERROR_NO_MORE_FILES);
    int error = -1;
    ROVEL *rovel = rovel_open(root.c_str(), &error);
    ASSERT_NE(rovel, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(rovel_next(rovel), nullptr);
    rovel_close(rovel);
}

TEST_F(RovelDos, FailedFindNextEndsTheListing) {
    int error = -1;
    ROVEL *rovel = rovel_open(root.c_str(), &error);
    ASSERT_NE(rovel, nullptr);
    dos_testing_fail_int21(DOS_FIND_NEXT, DOS_ERROR_ACCESS_DENIED);
    EXPECT_STREQ(rovel_next(rovel), ".");   // kept from find-first: no find-next yet
    EXPECT_EQ(rovel_next(rovel), nullptr);
    rovel_close(rovel);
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
    EXPECT_EQ(names, top_names);
}

TEST_F(RovelDos, PausedListingsKeepTheirPlace) {
    int error = -1;
    ROVEL *outer = rovel_open(root.c_str(), &error);
    ASSERT_NE(outer, nullptr);
    NAMES outer_names, inner_names;
    while (const char *name = rovel_next(outer)) {
        outer_names.emplace_back(name);
        if (outer_names.back() == "SUB") inner_names = rovel_names(root + "\\SUB", &error);
    }
    rovel_close(outer);
    std::sort(outer_names.begin(), outer_names.end());
    EXPECT_EQ(outer_names, top_names);
    EXPECT_EQ(inner_names, (NAMES{".", "..", "INNER.C"}));
}

TEST_F(RovelDos, AllocationFailureIsOutOfMemoryWithoutASearch) {
    const long calls = dos_testing_find_first_calls();
    rovel_testing_fail_allocation(0);
    int error = -1;
    EXPECT_EQ(rovel_open(root.c_str(), &error), nullptr);
    EXPECT_EQ(error, 2);
    EXPECT_EQ(dos_testing_find_first_calls(), calls);
}

TEST(RovelDosMessages, OneTableForEveryCode) {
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
