// Tests of the tree analyses (tree.cpp): minimum match length, sub-expression count,
// back-reference search, group-marker removal and deletion, on parsed and on
// hand-built trees.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ere_dump.h"
#include "ere_internal.h"
#include "ere_testing_switches.h"

namespace {

// A parsed tree that deletes itself.
struct PARSED_TREE {
    // Owned here: the destructor deletes whatever this holds, so a test that transforms the tree
    // must store the new root back.
    MATCH *root = nullptr;
    explicit PARSED_TREE(const char *pattern) {
        int error = 0;
        const char *end = nullptr;
        root = compile_match(pattern, &end, 0, &error);
        // ASSERT macros cannot be used in a constructor, so a failed parse is only recorded here;
        // tests that go on to use root check it again with ASSERT_NE.
        EXPECT_NE(root, nullptr) << pattern << ": error " << error;
    }
    ~PARSED_TREE() {
        if (root) delete_match(root);
    }
};

// Sets kind and child alone, and the new node takes over child: deleting the parent deletes it
// too, except for the shared null_match.
MATCH *node_of(MATCH_KIND kind, MATCH *child) {
    auto *node = static_cast<MATCH *>(ere_malloc(sizeof(MATCH)));
    node->kind = kind;
    node->child = child;
    return node;
}

// Alternation takes the smaller branch, concatenation adds, and a repetition multiplies by its
// lower bound: (a|bc){2,5}x gives min(1, 2) * 2 + 1 = 3. A back-reference counts as 0.
TEST(EreTree, ShortestMatch) {
    static const struct {
        const char *pattern;
        unsigned length;
    } cases[] = {
        {"", 0},
        {"(a|bc){2,5}x", 3},
        {"a{0,3}", 0},
        {"\\1", 0},
        {"^$\\<\\>\\B\\y", 0},
        {"[abc]", 1},
        {"~a", 1},
        {"hello", 5},
        {"a?", 0},
        {"a*", 0},
        {"(ab)+", 2},
        {"a|bcd", 1},
        {"bcd|a", 1},
        {"(ab){3}", 6},
        {"a{2,}", 2},
        {"\\w\\W\\d\\D\\s\\S.", 7},
        {"x{0}", 0},
        {"(a|)", 0},
        // 4 * 2^30 wraps round to 0 in 32-bit unsigned arithmetic; nothing overflows.
        {"(abcd){1073741824}", 0},
        {"(ab){2147483647}", 4294967294u},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.pattern);
        PARSED_TREE tree(row.pattern);
        ASSERT_NE(tree.root, nullptr);
        EXPECT_EQ(shortest_match(tree.root), row.length);
    }
}

// Groups count once however often they repeat, so (a){5} gives 1. A nested group counts only when
// the group around it contains a back-reference: ((a)b)(c) gives 2, and so does ((a)\1).
TEST(EreTree, CountSubAndGotBackrefs) {
    static const struct {
        const char *pattern;
        int subs;
        bool backrefs;
    } cases[] = {
        {"(a){5}", 1, false},       {"(a)|(b)", 2, false},  {"a*b", 0, false},
        {"((a)b)(c)", 2, false},    {"((a)\\1)", 2, true},  {"(((a))\\1)", 2, true},
        {"(a)*(b)+(c)?", 3, false}, {"x(y)\\1", 1, true},   {"x(y)z", 1, false},
        {"(x(y)\\1)", 2, true},     {"(x(y)z)", 1, false},  {"a|b\\2*", 0, true},
        {"(\\1){2}", 1, true},      {"((\\1)+)?", 2, true},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.pattern);
        PARSED_TREE tree(row.pattern);
        ASSERT_NE(tree.root, nullptr);
        EXPECT_EQ(count_sub(tree.root), row.subs);
        EXPECT_EQ(got_backrefs(tree.root), row.backrefs);
    }
}

TEST(EreTree, RemoveSubsStripsTheOutermostMarkersOnEachPath) {
    static const struct {
        const char *pattern;
        const char *stripped;
    } cases[] = {
        {"a(b)(c)*", "CAT(CAT(CHAR a,CHAR b),STAR(CHAR c))"},
        {"x((y))", "CAT(CHAR x,CHAR y)"},
        {"(a)?|(b)+|(c){2}", "OR(OR(QUERY(CHAR a),PLUS(CHAR b)),REPEAT{2,2}(CHAR c))"},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.pattern);
        PARSED_TREE tree(row.pattern);
        ASSERT_NE(tree.root, nullptr);
        // The root can itself be a marker, and then a different node comes back; keeping the old
        // pointer would make the destructor delete the wrong one.
        tree.root = remove_subs(tree.root);
        EXPECT_EQ(ere_dump_tree(tree.root), row.stripped);
    }
    // The marker's contents are not looked at: SUB(SUB(a)) loses the outer one only.
    MATCH *inner = node_of(MATCH_SUB, &null_match);
    MATCH *root = remove_subs(node_of(MATCH_SUB, inner));
    EXPECT_EQ(root, inner);
    EXPECT_EQ(ere_dump_tree(root), "SUB(EMPTY)");
    delete_match(root);
}

TEST(EreTree, DeleteLeavesTheSharedEmptyNodeIntact) {
    for (const char *pattern : {"||", "()|", "(|)*", "a{0}|"}) {
        SCOPED_TRACE(pattern);
        // Declared before the tree, so it is destroyed after it and spans both the parse and the
        // deletion.
        ALLOCATION_SWITCH allocations;
        PARSED_TREE tree(pattern);
        EXPECT_GT(allocations.count(), 0);
    }
    static const MATCH zero{};
    // Static storage starts zeroed, padding included, so whole objects can be compared bytewise; a
    // stray write to any field of the shared node by the deletions above shows here.
    EXPECT_EQ(std::memcmp(&null_match, &zero, sizeof zero), 0);
    delete_match(&null_match);   // passes over it
    EXPECT_EQ(null_match.kind, MATCH_EMPTY);
}

}   // namespace
