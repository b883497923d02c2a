// ere_match_test.cpp: the three match operations: ere_match (one attempt at an
// offset), ere_match_fwd (leftmost match at or after an offset) and ere_match_bwd (the
// match ending furthest right, with its tie-breaks), offsets and anchors that refer to
// the whole text, the limit of ere_match_bwd, and out-parameters and records that are
// written only on success.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ere_test_support.h"

namespace {

constexpr int S = ERE_SHORTEST;

enum MATCH_OPERATION { OP_MATCH, OP_FWD, OP_BWD };

struct OPERATION_CASE {
    MATCH_OPERATION op;
    const char *pattern;
    const char *text;
    int flags;
    int arg;     // start offset (match, fwd) or length (bwd)
    int start;   // -1: no match
    int length;
    const char *record;   // record_text of the match
};

const OPERATION_CASE operation_cases[] = {
    // ere_match: exactly one attempt, no search.
    {OP_MATCH, "abc", "abcd", 0, 0, 0, 3, ""},
    {OP_MATCH, "abc", "xabc", 0, 0, -1, 0, ""},
    {OP_MATCH, "b", "ab", 0, 1, 1, 1, ""},
    {OP_MATCH, "^b", "ab", 0, 1, -1, 0, ""},
    {OP_MATCH, "(b)", "ab", 0, 1, 1, 1, "'b'@1"},
    {OP_MATCH, "x*", "ab", 0, 2, 2, 0, ""},
    // ere_match_fwd: the leftmost start wins, then the longest (or shortest) there.
    {OP_FWD, "a|ab", "xab", 0, 0, 1, 2, ""},
    {OP_FWD, "a|ab", "xab", S, 0, 1, 1, ""},
    {OP_FWD, "x*", "abc", 0, 0, 0, 0, ""},
    {OP_FWD, "abc", "ab", 0, 0, -1, 0, ""},
    {OP_FWD, "abc", "abcab", 0, 1, -1, 0, ""},
    {OP_FWD, "b", "ab", 0, 1, 1, 1, ""},
    {OP_FWD, "^b", "ab", 0, 1, -1, 0, ""},
    {OP_FWD, "(b)", "ab", 0, 1, 1, 1, "'b'@1"},
    {OP_FWD, "x*", "ab", 0, 2, 2, 0, ""},
    {OP_FWD, "$", "ab", 0, 1, 2, 0, ""},
    // The word tests read the byte before the start offset.
    {OP_FWD, "\\<b", "a b", 0, 2, 2, 1, ""},
    {OP_FWD, "\\<b", "ab", 0, 1, -1, 0, ""},
    {OP_FWD, "\\Bb", "ab", 0, 1, 1, 1, ""},
    // ere_match_bwd: the match ending furthest right; at equal ends the earliest start
    // stays, or with ERE_SHORTEST the latest start replaces it.
    {OP_BWD, "ab|a", "ab ab", 0, 5, 3, 2, ""},
    {OP_BWD, "ab|a", "ab ab", S, 5, 3, 1, ""},
    {OP_BWD, "a+", "aaa", 0, 3, 0, 3, ""},
    {OP_BWD, "a+", "aaa", S, 3, 2, 1, ""},
    {OP_BWD, "b*", "abb", 0, 3, 1, 2, ""},
    {OP_BWD, "b*", "abb", S, 3, 3, 0, ""},
    {OP_BWD, "(a)(b)|bcd", "abcd", 0, 4, 1, 3, ""},
    {OP_BWD, "(a+)", "aa", 0, 2, 0, 2, "'aa'@0"},
    {OP_BWD, "(a+)", "aa", S, 2, 1, 1, "'a'@1"},
    {OP_BWD, "(x)|(y)", "xy", 0, 2, 1, 1, "'y'@1"},
    {OP_BWD, "x", "abc", 0, 3, -1, 0, ""},
    {OP_BWD, "x*", "abc", 0, 0, 0, 0, ""},
    // No match ends after the given length; the tests past it still see the text.
    {OP_BWD, "a*", "aaa", 0, 2, 0, 2, ""},
    {OP_BWD, "a*", "aaa", S, 2, 2, 0, ""},
    {OP_BWD, "a$", "aa", 0, 1, -1, 0, ""},
    {OP_BWD, "a\\>", "ab", 0, 1, -1, 0, ""},
    {OP_BWD, "ab", "abab", 0, 3, 0, 2, ""},
};

const char *operation_name(MATCH_OPERATION op) {
    return op == OP_MATCH ? "match" : op == OP_FWD ? "fwd" : "bwd";
}

// Runs one operation; returns whether it matched.
bool run_operation(ERE *ere, const OPERATION_CASE &row, int *start, int *length, ERE_SUBS *subs) {
    switch (row.op) {
    case OP_MATCH: {
        int result = ere_match(ere, row.flags, row.text, row.arg, subs);
        if (result < 0) return false;
        *start = row.arg;
        *length = result;
        return true;
    }
    case OP_FWD: return ere_match_fwd(ere, row.flags, row.text, row.arg, start, length, subs);
    case OP_BWD: return ere_match_bwd(ere, row.flags, row.text, row.arg, start, length, subs);
    }
    return false;
}

TEST(EreMatch, OperationsFindTheDefinedMatch) {
    for (const OPERATION_CASE &row : operation_cases) {
        SCOPED_TRACE(std::string(operation_name(row.op)) + " '" + row.pattern + "' text '" +
                     row.text + "' flags " + std::to_string(row.flags) + " arg " +
                     std::to_string(row.arg));
        ERE_PTR ere = compile_pattern(row.pattern);
        ASSERT_NE(ere, nullptr);
        ERE_SUBS subs{};
        int start = -1, length = -1;
        bool found = run_operation(ere.get(), row, &start, &length, &subs);
        ASSERT_EQ(found, row.start >= 0);
        if (!found) continue;
        EXPECT_EQ(start, row.start);
        EXPECT_EQ(length, row.length);
        EXPECT_EQ(record_text(row.text, subs), row.record);
        int start2 = -1, length2 = -1;
        ASSERT_TRUE(run_operation(ere.get(), row, &start2, &length2, nullptr));
        EXPECT_EQ(start2, start);
        EXPECT_EQ(length2, length);
    }
}

// A failed operation writes neither its out-parameters nor the record, although its
// attempts close sub-expressions on the way ('ab' matches before 'c' fails).
TEST(EreMatch, FailureLeavesOutParametersAlone) {
    ERE_PTR ere = compile_pattern("(a)(b)c");
    ASSERT_NE(ere, nullptr);
    const char *text = "abab";
    ERE_SUBS subs, before;
    std::memset(&subs, 0x5a, sizeof subs);
    before = subs;
    int start = 77, length = 88;
    EXPECT_EQ(ere_match(ere.get(), 0, text, 0, &subs), -1);
    EXPECT_EQ(ere_match_fwd(ere.get(), 0, text, 0, &start, &length, &subs), 0);
    EXPECT_EQ(ere_match_bwd(ere.get(), 0, text, 4, &start, &length, &subs), 0);
    EXPECT_EQ(start, 77);
    EXPECT_EQ(length, 88);
    EXPECT_EQ(std::memcmp(&subs, &before, sizeof subs), 0);
}

}   // namespace
