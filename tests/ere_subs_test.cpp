// ere_subs_test.cpp: ere_subs_with: the template's escapes and references, deletion and
// insertion, each error code (22, 23, 24) and which one the first failing element
// decides, and that dest never receives a byte beyond dest_max + 1, checked with guard
// bytes after the buffer on every row, failures included.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ere.h"

namespace {

// The failure codes of ere_subs_with, as the library's error table numbers them.
constexpr int BAD_BACKSLASH = 22;   // "bad '\\' in substitution string"
constexpr int BAD_BACKREF = 23;     // "bad backreference in substitution string"
constexpr int TOO_LONG = 24;        // "substituted string is too long"

// The record of the rows: \1 = "c" (offset 2), \2 = "d" (offset 3), \3 = "" (offset 4).
ERE_SUBS make_record(int count) {
    ERE_SUBS subs{};
    subs.count = count;
    subs.sub[0] = {2, 1};
    subs.sub[1] = {3, 1};
    subs.sub[2] = {4, 0};
    return subs;
}

struct SUBS_CASE {
    const char *text;
    int match_start, match_length;
    int record_count;   // entries of make_record; -1 for no record (null)
    const char *replacement;
    int dest_max;
    const char *result;   // null when the call fails
    int error;            // the code of a failure
};

const SUBS_CASE subs_cases[] = {
    {"abcdef", 2, 2, 2, "[\\2\\1]", 8, "ab[dc]ef", 0},
    {"abcdef", 2, 2, 2, "[\\2\\1]", 7, nullptr, TOO_LONG},
    {"abcdef", 2, 2, 2, "\\\\x", 20, "ab\\xef", 0},
    {"abcdef", 2, 2, 2, "\\0", 20, "ab0ef", 0},
    {"abcdef", 2, 2, 2, "\\n\\.", 20, "abn.ef", 0},
    {"abcdef", 2, 2, 2, "ab\\", 20, nullptr, BAD_BACKSLASH},
    {"abcdef", 2, 2, 2, "\\3", 20, nullptr, BAD_BACKREF},
    {"abcdef", 2, 2, 0, "\\1", 20, nullptr, BAD_BACKREF},
    {"abcdef", 2, 2, -1, "\\1", 20, nullptr, BAD_BACKREF},
    {"abcdef", 2, 2, -1, "x", 20, "abxef", 0},
    {"abcdef", 2, 2, 3, "<\\3>", 20, "ab<>ef", 0},
    {"abcdef", 2, 2, 2, "", 20, "abef", 0},
    {"abcdef", 2, 0, 2, "\\1", 20, "abccdef", 0},
    {"abcdef", 0, 6, 2, "\\2\\2\\1", 3, "ddc", 0},
    {"", 0, 0, -1, "", 0, "", 0},
    // The first failing element decides: a full result meets a bad element...
    {"abcdef", 0, 6, 2, "ab\\3", 2, nullptr, BAD_BACKREF},
    {"abcdef", 0, 6, 2, "ab\\", 2, nullptr, BAD_BACKSLASH},
    // ...and a piece that does not fit stops the scan before a bad element.
    {"abcdef", 0, 6, 2, "abc\\3", 2, nullptr, TOO_LONG},
    // Each of the three parts can be the one that does not fit.
    {"abcdef", 5, 1, 2, "", 4, nullptr, TOO_LONG},
    {"abcdef", 1, 1, 2, "\\1\\1\\1", 3, nullptr, TOO_LONG},
    {"abcdef", 1, 1, 2, "", 4, nullptr, TOO_LONG},
    {"abcdef", 1, 1, 2, "", 5, "acdef", 0},
};

constexpr int GUARD_BYTES = 8;
constexpr char GUARD = '\x7e';

TEST(EreSubs, BuildsTheResultWithinDestMax) {
    for (const SUBS_CASE &row : subs_cases) {
        SCOPED_TRACE(std::string("text '") + row.text + "' match " +
                     std::to_string(row.match_start) + "+" + std::to_string(row.match_length) +
                     " template '" + row.replacement + "' dest_max " +
                     std::to_string(row.dest_max));
        ERE_SUBS record = make_record(row.record_count);
        const ERE_SUBS *subs = row.record_count < 0 ? nullptr : &record;
        std::string buffer(size_t(row.dest_max) + 1 + GUARD_BYTES, GUARD);
        int error = -1;
        int ok = ere_subs_with(row.text, row.match_start, row.match_length, subs, row.replacement,
                               buffer.data(), row.dest_max, &error);
        if (row.result != nullptr) {
            EXPECT_EQ(ok, 1);
            EXPECT_EQ(error, -1);   // untouched on success
            EXPECT_STREQ(buffer.c_str(), row.result);
        } else {
            EXPECT_EQ(ok, 0);
            EXPECT_EQ(error, row.error);
        }
        EXPECT_EQ(buffer.substr(size_t(row.dest_max) + 1), std::string(GUARD_BYTES, GUARD));
    }
}

}   // namespace
