// ere_match_test.cpp: the three match operations: ere_match (one attempt at an
// offset), ere_match_fwd (leftmost match at or after an offset) and ere_match_bwd (the
// match ending furthest right, with its tie-breaks), offsets and anchors that refer to
// the whole text, the limit of ere_match_bwd, and out-parameters and records that are
// written only on success; and ere_line_matches_all, the successive matches of a line.
// Tables of known answers, run down every engine path (ere_operations.h): the fast
// engines, the walk alone, the smallest DFA cache and a shared handle, the operations
// each with a record asked for and without.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ere_operations.h"

namespace {

constexpr int S = ERE_SHORTEST;
constexpr int F = ERE_STOP_AT_FINISH;

struct OPERATION_CASE {
    ERE_OPERATION_NAME op;
    const char *pattern;
    const char *text;
    int flags;
    int arg;     // start offset (match, fwd) or length (bwd)
    int start;   // -1: no match
    int length;
    const char *record;   // record_text of the match; null: not checked
};

const OPERATION_CASE operation_cases[] = {
    // ere_match: exactly one attempt, no search.
    {OP_MATCH, "abc", "abcd", 0, 0, 0, 3, ""},
    {OP_MATCH, "abc", "xabc", 0, 0, -1, 0, ""},
    {OP_MATCH, "b", "ab", 0, 1, 1, 1, ""},
    {OP_MATCH, "^b", "ab", 0, 1, -1, 0, ""},
    {OP_MATCH, "(b)", "ab", 0, 1, 1, 1, "'b'@1"},
    {OP_MATCH, "x*", "ab", 0, 2, 2, 0, ""},
    {OP_MATCH, "a*", "aaa", 0, 0, 0, 3, ""},
    {OP_MATCH, "a*", "aaa", F, 0, 0, 0, ""},
    {OP_MATCH, "a+", "aaa", F, 0, 0, 1, ""},
    {OP_MATCH, "(a|ab)(c|bcd)(d*)", "abcd", 0, 0, 0, 4, "'a'@0 'bcd'@1 ''@4"},
    {OP_MATCH, "(a|ab)(c|bcd)(d*)", "abcd", S, 0, 0, 3, "'ab'@0 'c'@2 ''@3"},
    // ere_match_fwd: the leftmost start wins, then the longest (or shortest) there.
    {OP_FWD, "a|ab", "xab", 0, 0, 1, 2, ""},
    {OP_FWD, "a|ab", "xab", S, 0, 1, 1, ""},
    {OP_FWD, "x*", "abc", 0, 0, 0, 0, ""},
    {OP_FWD, "abc", "ab", 0, 0, -1, 0, ""},
    {OP_FWD, "abc", "abcab", 0, 1, -1, 0, ""},
    {OP_FWD, "b", "ab", 0, 1, 1, 1, ""},
    {OP_FWD, "^b", "ab", 0, 1, -1, 0, ""},
    {OP_FWD, "^a", "ba", 0, 0, -1, 0, ""},
    {OP_FWD, "(b)", "ab", 0, 1, 1, 1, "'b'@1"},
    {OP_FWD, "x*", "ab", 0, 2, 2, 0, ""},
    {OP_FWD, "$", "ab", 0, 1, 2, 0, ""},
    {OP_FWD, "()*", "x", 0, 0, 0, 0, nullptr},
    {OP_FWD, "(^)*a", "a", 0, 0, 0, 1, nullptr},
    // The word tests read the byte before the start offset.
    {OP_FWD, "\\<b", "a b", 0, 2, 2, 1, ""},
    {OP_FWD, "\\<b", "ab", 0, 1, -1, 0, ""},
    {OP_FWD, "\\<b", "ab b", 0, 1, 3, 1, ""},
    {OP_FWD, "\\Bb", "ab", 0, 1, 1, 1, ""},
    {OP_FWD, "\\B", "  ", 0, 0, -1, 0, ""},
    {OP_FWD, "\\B", "ab", 0, 0, 1, 0, ""},
    // A required literal: a text without it has no match, one with it is matched.
    {OP_FWD, "[0-9]+TargetInfo", "x12TargetInf", 0, 0, -1, 0, ""},
    {OP_FWD, "[0-9]+TargetInfo", "x12TargetInfo", 0, 0, 1, 12, ""},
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
    // No match ends after the given length; the tests past it still see the text: the
    // end anchor holds only at the NUL, the word tests look at the byte at the limit.
    {OP_BWD, "a*", "aaa", 0, 2, 0, 2, ""},
    {OP_BWD, "a*", "aaa", S, 2, 2, 0, ""},
    {OP_BWD, "a$", "aa", 0, 1, -1, 0, ""},
    {OP_BWD, "a$", "aab", 0, 2, -1, 0, ""},
    {OP_BWD, "a$", "aa", 0, 2, 1, 1, ""},
    {OP_BWD, "a\\>", "ab", 0, 1, -1, 0, ""},
    {OP_BWD, "a\\>", "aab", 0, 2, -1, 0, ""},
    {OP_BWD, "a\\>", "aa b", 0, 2, 1, 1, ""},
    {OP_BWD, "ab", "abab", 0, 3, 0, 2, ""},
    // Back-references: the walk answers on every path.
    {OP_FWD, "(a)((b)\\1)", "xabb", 0, 0, 1, 3, "'a'@1 'bb'@2"},
    {OP_BWD, "(a)\\1", "aaaa", 0, 4, 2, 2, "'a'@2"},
};

TEST(EreMatch, OperationsFindTheDefinedMatchOnEveryPath) {
    for (ENGINE_PATH path : all_paths)
        for (const OPERATION_CASE &row : operation_cases) {
            SCOPED_TRACE(std::string(path_name(path)) + ": " + operation_name(row.op) + " '" +
                         row.pattern + "' text '" + row.text + "' flags " +
                         std::to_string(row.flags) + " arg " + std::to_string(row.arg));
            PATH_PATTERN compiled(path, row.pattern);
            ASSERT_NE(compiled.handle(), nullptr);
            OPERATION_ANSWER got =
                run_operation(compiled.handle(), row.op, row.flags, row.text, row.arg, true);
            ASSERT_EQ(got.found, row.start >= 0);
            if (!got.found) {
                // Nothing written: neither the out-parameters nor the record.
                EXPECT_EQ(got.start, -1);
                EXPECT_EQ(got.length, -1);
                EXPECT_EQ(got.subs.count, -1);
                continue;
            }
            EXPECT_EQ(got.start, row.start);
            EXPECT_EQ(got.length, row.length);
            if (row.record) {
                EXPECT_EQ(record_text(row.text, got.subs), row.record);
            }
            OPERATION_ANSWER plain =
                run_operation(compiled.handle(), row.op, row.flags, row.text, row.arg, false);
            EXPECT_EQ(plain.found, 1);
            EXPECT_EQ(plain.start, got.start);
            EXPECT_EQ(plain.length, got.length);
        }
}

struct EVERY_MATCH_CASE {
    const char *pattern;
    const char *text;
    int flags;
    int max;               // room for this many matches
    const char *matches;   // shown() of the spans found
};

const EVERY_MATCH_CASE every_match_cases[] = {
    // After an empty match the next search starts one byte further, up to the end.
    {"x*", "ab", 0, 9, "[ 0-0 1-1 2-2 ]"},
    {"a*", "baaa", 0, 9, "[ 0-0 1-4 4-4 ]"},
    {"b*", "abb", S, 9, "[ 0-0 1-1 2-2 3-3 ]"},
    {"a*", "aa", F, 9, "[ 0-0 1-1 2-2 ]"},
    {"$", "ab", 0, 9, "[ 2-2 ]"},
    // Longest or shortest at each leftmost start; the next search starts at the end.
    {"a|ab", "xabab", 0, 9, "[ 1-3 3-5 ]"},
    {"a|ab", "xabab", S, 9, "[ 1-2 3-4 ]"},
    {"a+", "aaa ba", S, 9, "[ 0-1 1-2 2-3 5-6 ]"},
    // Anchors and word tests look at the whole line, not at where a search began.
    {"^a", "aaa", 0, 9, "[ 0-1 ]"},
    {"a$", "aaa", 0, 9, "[ 2-3 ]"},
    {"\\<a", "aa a", 0, 9, "[ 0-1 3-4 ]"},
    {"\\<b", "ab b", 0, 9, "[ 3-4 ]"},
    {"\\B", "ab", 0, 9, "[ 1-1 ]"},
    {"a\\>", "aa a", 0, 9, "[ 1-2 3-4 ]"},
    // Room for fewer: the first ones; none without a match, or without a required
    // literal, or with fewer bytes than a match needs.
    {"a", "aaaa", 0, 2, "[ 0-1 1-2 ]"},
    {"a", "aaaa", 0, 0, "[ ]"},
    {"x", "aaaa", 0, 9, "[ ]"},
    {"[0-9]+Target", "x12Targe", 0, 9, "[ ]"},
    {"[0-9]+Target", "x12Target 3Target", 0, 9, "[ 1-9 10-17 ]"},
    {"abc", "ab", 0, 9, "[ ]"},
    {"", "", 0, 9, "[ 0-0 ]"},
    // Back-references: the walk answers on every path.
    {"(a)\\1", "aaaaa", 0, 9, "[ 0-2 2-4 ]"},
};

TEST(EreMatch, EveryMatchOfALineOnEveryPath) {
    for (ENGINE_PATH path : all_paths)
        for (const EVERY_MATCH_CASE &row : every_match_cases) {
            SCOPED_TRACE(std::string(path_name(path)) + ": '" + row.pattern + "' text '" +
                         row.text + "' flags " + std::to_string(row.flags) + " room " +
                         std::to_string(row.max));
            PATH_PATTERN compiled(path, row.pattern);
            ASSERT_NE(compiled.handle(), nullptr);
            EXPECT_EQ(shown(line_matches_all(compiled.handle(), row.flags, row.text, row.max)),
                      row.matches);
            EXPECT_EQ(ere_match_error(compiled.handle()), 0);
        }
}

// A failed operation writes neither its out-parameters nor the record, although its
// attempts close sub-expressions on the way ('ab' matches before 'c' fails).
TEST(EreMatch, FailureLeavesOutParametersAlone) {
    for (ENGINE_PATH path : all_paths) {
        SCOPED_TRACE(path_name(path));
        PATH_PATTERN compiled(path, "(a)(b)c");
        ERE *ere = compiled.handle();
        ASSERT_NE(ere, nullptr);
        const char *text = "abab";
        ERE_SUBS subs, before;
        std::memset(&subs, 0x5a, sizeof subs);
        before = subs;
        int start = 77, length = 88;
        EXPECT_EQ(ere_match(ere, 0, text, 0, &subs), -1);
        EXPECT_EQ(ere_match_fwd(ere, 0, text, 0, &start, &length, &subs), 0);
        EXPECT_EQ(ere_match_bwd(ere, 0, text, 4, &start, &length, &subs), 0);
        EXPECT_EQ(start, 77);
        EXPECT_EQ(length, 88);
        EXPECT_EQ(std::memcmp(&subs, &before, sizeof subs), 0);
    }
}

}   // namespace
