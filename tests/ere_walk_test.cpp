// ere_walk_test.cpp: the automaton walk, seen through ere_match_fwd from offset 0: which
// end it picks (longest, shortest, stop at finish), which path's record it reports when
// several paths match, the edge tests (classes, anchors, word tests, back-references),
// the gates that end cycles of zero-width edges, paths far deeper than a machine stack
// could hold, and agreement with the walk written as a plain recursion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ere_internal.h"
#include "ere_test_support.h"
#include "ere_testing_switches.h"
#include "fast.h"

namespace {

constexpr int S = ERE_SHORTEST;
constexpr int X = ERE_STOP_AT_FINISH;

struct WALK_CASE {
    const char *pattern;
    const char *text;
    int flags;
    int start;   // -1: no match
    int length;
    const char *record;   // record_text of the match
};

const WALK_CASE walk_cases[] = {
    // Longest versus shortest, and which path's record wins: the first path (in search
    // order) to reach the longest end, the last one to reach the shortest end.
    {"(a*)(a*)", "aa", 0, 0, 2, "'aa'@0 ''@2"},
    {"(a*)(a*)", "aa", S, 0, 0, "''@0 ''@0"},
    {"(a*)(a*)b", "aab", 0, 0, 3, "'aa'@0 ''@2"},
    {"(a*)(a*)b", "aab", S, 0, 3, "''@0 'aa'@0"},
    {"(a?)(a?)", "a", 0, 0, 1, "''@0 'a'@0"},
    {"(a|ab)(b?)", "ab", 0, 0, 2, "'a'@0 'b'@1"},
    {"(ab|a)(b?)", "ab", 0, 0, 2, "'ab'@0 ''@2"},
    {"(a|ab)(c|bcd)(d*)", "abcd", 0, 0, 4, "'a'@0 'bcd'@1 ''@4"},
    {"(a|ab)(c|bcd)(d*)", "abcd", S, 0, 3, "'ab'@0 'c'@2 ''@3"},
    {"(a{0,2})(a{0,2})", "aa", 0, 0, 2, "''@0 'aa'@0"},
    {"(a+)(a*)", "aaa", 0, 0, 3, "'aaa'@0 ''@3"},
    {"(a{1,})(a*)", "aaa", 0, 0, 3, "'a'@0 'aa'@1"},   // the looping copy is skipped first
    // Sub-expressions are numbered in closing order, one entry per pass.
    {"(a)*", "aaa", 0, 0, 3, "'a'@0 'a'@1 'a'@2"},
    {"(a)|(b)", "b", 0, 0, 1, "'b'@0"},
    {"((a)\\1|b)c", "aac", 0, 0, 3, "'aa'@0"},
    {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "abcdefghij", 0, 0, 10,
     "'a'@0 'b'@1 'c'@2 'd'@3 'e'@4 'f'@5 'g'@6 'h'@7 'i'@8"},
    // Back-references see the closed entries of their own level only.
    {"(a)(b)\\3", "abb", 0, -1, 0, ""},
    {"(a)(b\\1)", "aba", 0, -1, 0, ""},
    {"(a)((b)\\1)", "abb", 0, 0, 3, "'a'@0 'bb'@1"},
    {"(a|b)\\1", "xabb", 0, 2, 2, "'b'@2"},
    {"(a*)\\1", "aaaa", 0, 0, 4, "'aa'@0"},
    {"(a*)\\1", "aaaa", S, 0, 0, "''@0"},
    {"(a*)\\1x", "aaax", 0, 1, 3, "'a'@1"},
    // One group of a repeated byte test and back-references to it (matched by trying the
    // group's lengths at each start), and sequences of byte tests with groups (records
    // from the counts each test takes): the same answers as every other pattern's.
    {"(\\w+) \\1", "the then", 0, 0, 7, "'the'@0"},
    {"\\<(\\w+) \\1\\>", "the then then", 0, 4, 9, "'then'@4"},
    {"([a-z])\\1\\1", "abbbc", 0, 1, 3, "'b'@1"},
    {"(a*) \\1", "b aa", 0, 1, 1, "''@1"},
    {"(a*) \\1", "aa aa", S, 0, 5, "'aa'@0"},
    {"([a-z]+)_([a-z]+)", "x file_name_ext", 0, 2, 9, "'file'@2 'name'@7"},
    {"([a-z]+)_([a-z]+)", "x file_name_ext", S, 2, 6, "'file'@2 'n'@7"},
    {"(\\d{2,4})(\\d*)", "12345", 0, 0, 5, "'12'@0 '345'@2"},
    {"(\\d*)(\\d{2,4})", "12345", 0, 0, 5, "'123'@0 '45'@3"},
    // Stop at finish: no path goes beyond its first finish state.
    {"a*", "aaa", 0, 0, 3, ""},
    {"a*", "aaa", X, 0, 0, ""},
    {"a+", "aaa", X, 0, 1, ""},
    {"(a|ab)(c|bcd)(d*)", "abcd", X, 0, 4, "'a'@0 'bcd'@1 ''@4"},
    {"(a|ab)(c|bcd)(d*)", "abcd", X | S, 0, 3, "'ab'@0 'c'@2 ''@3"},
    // Cycles of edges that consume nothing end after one pass per position.
    {"()*", "x", 0, 0, 0, ""},
    {"(^)*a", "a", 0, 0, 1, "''@0"},
    {"()\\1*x", "x", 0, 0, 1, "''@0"},
    {"(\\B|\\y)*b", "ab", 0, 1, 1, "''@1"},
    // Byte tests; bytes 128..255 belong to no class, NUL to none.
    {"abc", "xxabd abc", 0, 6, 3, ""},
    {"~a", "aab", 0, 2, 1, ""},
    {"a~b", "a", 0, -1, 0, ""},
    {"a.", "a", 0, -1, 0, ""},
    {".", "\n", 0, 0, 1, ""},
    {"[^a]", "a\xe9", 0, 1, 1, ""},
    {"\\w+",
     "\xe9"
     "ab_9",
     0, 1, 4, ""},
    {"\\W", "a\xe9", 0, 1, 1, ""},
    {"\\d+", "x12y", 0, 1, 2, ""},
    {"\\D", "1x", 0, 1, 1, ""},
    {"\\s+", "a \t\r\n\v\fb", 0, 1, 6, ""},
    {"\\S", " \xe9", 0, 1, 1, ""},
    // Anchors look at the whole text.
    {"^a", "ba", 0, -1, 0, ""},
    {"a$", "ab", 0, -1, 0, ""},
    {"a$", "ba", 0, 1, 1, ""},
    {"$", "ab", 0, 2, 0, ""},
    {"a^", "a", 0, -1, 0, ""},
    // Word tests: the text's first byte counts as preceded by a non-word byte.
    {"\\B", "  ", 0, -1, 0, ""},
    {"\\B", "ab", 0, 1, 0, ""},
    {"\\<", "\xe9", 0, -1, 0, ""},
    {"\\<b", "ab b", 0, 3, 1, ""},
    {"\\<a", "a", 0, 0, 1, ""},
    {"a\\>", "ab a", 0, 3, 1, ""},
    {"a\\>", "ab a.", 0, 3, 1, ""},
    {"\\>", " ", 0, -1, 0, ""},
    {"\\y", " ", 0, -1, 0, ""},
    {"\\ya", "ba a", 0, 3, 1, ""},
    {"a\\y", "ab a", 0, 3, 1, ""},
    {"\\y\\y", "a", 0, 0, 0, ""},
};

TEST(EreWalk, PicksTheLongestMatchAndItsRecord) {
    for (const WALK_CASE &row : walk_cases) {
        SCOPED_TRACE(std::string("pattern '") + row.pattern + "' text '" + row.text + "' flags " +
                     std::to_string(row.flags));
        ERE_PTR ere = compile_pattern(row.pattern);
        ASSERT_NE(ere, nullptr);
        ERE_SUBS subs{};
        int start = -1, length = -1;
        int found = ere_match_fwd(ere.get(), row.flags, row.text, 0, &start, &length, &subs);
        ASSERT_EQ(found, row.start >= 0);
        if (!found) continue;
        EXPECT_EQ(start, row.start);
        EXPECT_EQ(length, row.length);
        EXPECT_EQ(record_text(row.text, subs), row.record);
        // Without a record the answer is the same; the gates of the first walk were
        // all restored, so the second walk of the same automaton is not cut short.
        int start2 = -1, length2 = -1;
        ASSERT_EQ(ere_match_fwd(ere.get(), row.flags, row.text, 0, &start2, &length2, nullptr), 1);
        EXPECT_EQ(start2, start);
        EXPECT_EQ(length2, length);
    }
}

// Every byte of a 2000-byte text (the longest base name the command matches) passes
// 240 zero-width edges: the matching path holds about 486,000 edges, which a walk that
// recursed per edge could not hold on an 8 MiB stack.
TEST(EreWalk, FollowsPathsDeeperThanTheMachineStack) {
    const std::string text(2000, 'a');
    ERE_PTR ere = compile_pattern("a(\\B{240}a)*");
    ASSERT_NE(ere, nullptr);
    ERE_SUBS subs{};
    EXPECT_EQ(ere_match(ere.get(), 0, text.c_str(), 0, &subs), 2000);
    EXPECT_EQ(record_text(text.c_str(), subs),
              "'a'@1 'a'@2 'a'@3 'a'@4 'a'@5 'a'@6 'a'@7 'a'@8 'a'@9");
    EXPECT_EQ(ere_match(ere.get(), ERE_SHORTEST, text.c_str(), 0, nullptr), 1);
}

// When the heap refuses to extend the walk's stack, the path that needed it is not
// followed, the walk ends cleanly with what it found and says that it was cut short
// (ere_match_error), and it leaves every gate as it was: the next walk of the same
// automaton gets the whole answer.
TEST(EreWalk, RefusedStackGrowthCutsOnlyThatPath) {
    const std::string text(2000, 'a');
    ERE_PTR ere = compile_pattern("a(\\B{240}a)*");
    ASSERT_NE(ere, nullptr);
    int cut;
    {
        ENGINE_SWITCH walk_only(ERE_TESTING_ENGINE_WALK);   // the fast engine allocates nothing
        ALLOCATION_SWITCH allocations;
        allocations.fail(0);
        cut = ere_match(ere.get(), 0, text.c_str(), 0, nullptr);
    }
    EXPECT_GE(cut, 1);
    EXPECT_LT(cut, 2000);
    EXPECT_EQ(ere_match_error(ere.get()), ERE_ERR_NOMEM);   // the cut is told
    EXPECT_EQ(ere_match(ere.get(), 0, text.c_str(), 0, nullptr), 2000);
    EXPECT_EQ(ere_match_error(ere.get()), 0);
}

}   // namespace

// Asked for a record, the library aims the walk at the fast engine's answer and never
// walks twice from a (state, position) pair that cannot reach it. Patterns whose full
// walk doubles its paths with every byte then give their records on long texts: the
// records the full walk gives on short texts of the same shape (which ere_diff_test and
// ere_walk_oracle_test compare), carried to 1000 bytes. The aimed walk puts back every
// gate it set.
TEST(EreWalk, AimedWalkGivesRecordsOfAmbiguousPatternsOnLongTexts) {
    auto entries = [](int count, int step, const char *each) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += std::string(i ? " '" : "'") + each + "'@" + std::to_string(i * step);
        return text;
    };
    const std::string a1000(1000, 'a');
    const struct {
        const char *pattern;
        std::string text;
        int flags, length;
        std::string record;
    } rows[] = {
        {"(a*)*b", a1000 + "b", 0, 1001, "'" + a1000 + "'@0 ''@1000"},
        {"(a*)*b", a1000 + "b", S, 1001, "''@0 " + entries(8, 1, "a")},
        {"(a|aa)+$", a1000, 0, 1000, entries(9, 1, "a")},
        {"(a|aa)+$", a1000, S, 1000, entries(9, 2, "aa")},
        // 59 optional copies of a zero-width loop: the full walk's paths at one position
        // double with every two copies
        {"(\\<+{1,60})(a+)", a1000, 0, 1000, "''@0 '" + a1000 + "'@0"},
        {"(\\<+{1,60})(a+)", a1000, S, 1, "''@0 'a'@0"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string("pattern '") + row.pattern + "' flags " +
                     std::to_string(row.flags));
        ERE_PTR ere = compile_pattern(row.pattern);
        ASSERT_NE(ere, nullptr);
        ERE_SUBS subs{};
        int start = -1, length = -1;
        ASSERT_EQ(ere_match_fwd(ere.get(), row.flags, row.text.c_str(), 0, &start, &length, &subs),
                  1);
        EXPECT_EQ(start, 0);
        EXPECT_EQ(length, row.length);
        EXPECT_EQ(record_text(row.text.c_str(), subs), row.record);
        for (int slot = 0; slot < ere->fsm->n_edges; ++slot)
            EXPECT_EQ(ere->gates[slot], nullptr) << "slot " << slot;
    }
}

// When the aimed walk cannot have the memory it remembers pairs in, the full walk gives
// the record instead: the same one.
TEST(EreWalk, RefusedMemoLeavesTheRecordToTheFullWalk) {
    ERE_PTR ere = compile_pattern("(a|ab)(c|bcd)(d*)");
    ASSERT_NE(ere, nullptr);
    for (int flags : {0, S}) {
        SCOPED_TRACE("flags " + std::to_string(flags));
        ERE_SUBS aimed{}, full{};
        ASSERT_EQ(ere_match(ere.get(), flags, "abcd", 0, &aimed), flags ? 3 : 4);
        {
            ALLOCATION_SWITCH allocations;
            allocations.fail(0);
            EXPECT_EQ(ere_match(ere.get(), flags, "abcd", 0, &full), flags ? 3 : 4);
        }
        EXPECT_EQ(record_text("abcd", full), record_text("abcd", aimed));
        EXPECT_EQ(full.count, 3);
    }
}
