// Makes every allocation of a compile, and of a share, fail in turn (alloc.cpp's test-only
// injection): each such call must return no handle with code 1 and leave nothing
// allocated (the asan preset's leak checker proves the last part). The number of blocks
// a compile takes is worked out from what it built.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ere_internal.h"
#include "ere_test_support.h"
#include "ere_testing_switches.h"
#include "fast.h"

namespace {

// Allocations of an undisturbed compile of pattern, and its code.
long allocations_of(const char *pattern, int *error) {
    long count;
    {
        ALLOCATION_SWITCH counting;
        ERE *ere = ere_compile(pattern, 0, error);
        count = counting.count();
        ere_discard(ere);
    }
    return count;
}

// 65 required literals, more than the packed search takes.
const char many_literals[] =
    "bax|bex|bix|box|bux|cax|cex|cix|cox|cux|dax|dex|dix|dox|dux|fax|fex|fix|fox|fux|gax|gex|gix|"
    "gox|gux|hax|hex|hix|hox|hux|jax|jex|jix|jox|jux|kax|kex|kix|kox|kux|qoz40|qpz41|qqz42|qrz43|"
    "qsz44|qtz45|quz46|qvz47|qwz48|qxz49|qyz50|qzz51|qaz52|qbz53|qcz54|qdz55|qez56|qfz57|qgz58|"
    "qhz59|qiz60|qjz61|qkz62|qlz63|qmz64";

TEST(EreAllocFailure, EveryAllocationOfTheCompileCanFail) {
    static const char *const patterns[] = {
        "",                              // handle and both automata only
        "abcd[x]",                       // nodes, a counted string, a class set
        "(ab|[^a-z]+)*\\w{2,3}~x\\1?",   // groups, repetitions, back-reference
        "((a)(b\\2))|[[:alpha:]]$",      // kept inner groups, named class
        "(^a|[b-d])(c\\1)?x\\2",         // a back-reference relaxed to two groups' copies
        "x(yz[abc]d)(ef",                // fails later with code 2
        "abcd[x",                        // fails later in the class, code 5
        "a{250}",                        // fails in the builder, code 18
        "a?{55}",                        // fails in epsilon removal, code 18
        "x(foo|bar|baz)",                // several required literals: a packed search
        many_literals,                   // more: the automaton
    };
    for (const char *pattern : patterns) {
        SCOPED_TRACE(pattern);
        int clean_error = -1;
        long total = allocations_of(pattern, &clean_error);
        ASSERT_GT(total, 0);
        ALLOCATION_SWITCH allocations;
        for (long k = 0; k < total; k++) {
            SCOPED_TRACE(k);
            allocations.fail(k);
            int error = -1;
            ERE *ere = ere_compile(pattern, 0, &error);
            EXPECT_EQ(ere, nullptr);
            EXPECT_EQ(error, ERE_ERR_NOMEM);
            ere_discard(ere);
        }
        allocations.fail(total);   // one past the last: nothing fails
        int error = -1;
        ERE *ere = ere_compile(pattern, 0, &error);
        EXPECT_EQ(error, clean_error);
        EXPECT_EQ(ere != nullptr, clean_error == 0);
        ere_discard(ere);
    }
}

// Blocks the parse tree owns: one per node, one per counted string and class set.
long tree_blocks(const MATCH *node) {
    switch (node->kind) {
    case MATCH_EMPTY: return 0;   // the shared null_match
    case MATCH_STRING:
    case MATCH_CCLASS: return 2;
    case MATCH_QUERY:
    case MATCH_PLUS:
    case MATCH_STAR:
    case MATCH_SUB: return 1 + tree_blocks(node->child);
    case MATCH_REPEAT: return 1 + tree_blocks(node->body);
    case MATCH_OR:
    case MATCH_CAT: return 1 + tree_blocks(node->left) + tree_blocks(node->right);
    default: return 1;
    }
}

// Blocks of a handle's scratch: the walk's gates; with a fast engine or a relaxed one,
// its cache, the cache's scratch and its DFA tables.
long scratch_blocks(const ERE *ere) { return 1 + (ere->fast || ere->relaxed ? 3 : 0); }

// Blocks of the search for several literals: the packed search's one, or the
// automaton's, with its two scratch blocks (freed again).
long searcher_blocks(const FAST_ENGINE *fast) {
    if (fast->n_literals < 2) return 0;
    return fast->multi.packed ? 1 : 3;
}

// The groups directly inside node (not inside another group), in pattern order.
void groups_in(const MATCH *node, std::vector<const MATCH *> &groups) {
    switch (node->kind) {
    case MATCH_SUB: groups.push_back(node); return;
    case MATCH_QUERY:
    case MATCH_PLUS:
    case MATCH_STAR: groups_in(node->child, groups); return;
    case MATCH_REPEAT: groups_in(node->body, groups); return;
    case MATCH_OR:
    case MATCH_CAT:
        groups_in(node->left, groups);
        groups_in(node->right, groups);
        return;
    default: return;
    }
}

// Blocks of the relaxed copy of a tree whose groups are small: a group marker becomes
// none; a back-reference becomes copies of the groups at its level (level: the node
// whose direct groups those are), joined by one node per further group, in which a
// back-reference becomes ".*" (two nodes) and a test of position none.
long relaxed_tree_blocks(const MATCH *node, const MATCH *level, bool in_copy = false) {
    switch (node->kind) {
    case MATCH_BACK: {
        if (in_copy) return 2;
        std::vector<const MATCH *> groups;
        groups_in(level, groups);
        if (groups.empty()) return 2;
        long blocks = long(groups.size()) - 1;
        for (const MATCH *group : groups) blocks += relaxed_tree_blocks(group->child, level, true);
        return blocks;
    }
    case MATCH_SUB: return relaxed_tree_blocks(node->child, in_copy ? level : node->child, in_copy);
    case MATCH_START:
    case MATCH_END:
    case MATCH_WORD_START:
    case MATCH_WORD_END:
    case MATCH_NBOUNDARY:
    case MATCH_BOUNDARY: return in_copy ? 0 : 1;
    case MATCH_QUERY:
    case MATCH_PLUS:
    case MATCH_STAR: return 1 + relaxed_tree_blocks(node->child, level, in_copy);
    case MATCH_REPEAT: return 1 + relaxed_tree_blocks(node->body, level, in_copy);
    case MATCH_OR:
    case MATCH_CAT:
        return 1 + relaxed_tree_blocks(node->left, level, in_copy) +
               relaxed_tree_blocks(node->right, level, in_copy);
    default: return tree_blocks(node);
    }
}

// Blocks of a fast engine's build: the engine, its build arrays (freed again), class
// sets, one block per graph, the literal search's scratch (freed again) and, when it
// requires literals, theirs and their searcher's.
long engine_blocks(const FAST_ENGINE *fast) {
    return 4 + FAST_N_GRAPHS + (fast->n_literals > 0 ? 1 : 0) + searcher_blocks(fast);
}

// The blocks of one compile: the handle, the tree (for patterns whose parse frees nothing
// on the way), the construction automaton (freed again) and the epsilon-free one; the
// fast engine's or the relaxed filter's; then the scratch.
long compile_blocks(const ERE *ere) {
    long blocks = 1 + tree_blocks(ere->tree) + 2;
    if (ere->fast) blocks += engine_blocks(ere->fast);
    // The relaxed filter: the tree's relaxed copy and its two automata (all freed again)
    // and its engine.
    if (ere->relaxed)
        blocks += relaxed_tree_blocks(ere->tree, ere->tree) + 2 + engine_blocks(ere->relaxed);
    return blocks + scratch_blocks(ere);
}

TEST(EreAllocFailure, SitesOfOneCompile) {
    static const char *const patterns[] = {
        "abcd[x]",            // a string, a character, a class; a required literal
        "",                   // no tree node at all, no literal
        "(a)(b)\\2x*",        // a back-reference: no fast engine, a relaxed one
        "(\\w+) \\1",         // the same, with a required literal
        "(^a|b)(c\\<)?\\2",   // the back-reference's groups copied without their anchors
        "((a)\\2|b)c\\1",     // a back-reference inside a copied group
        "x(foo|bar|baz)",     // several literals: their searcher
        many_literals,
    };
    for (const char *pattern : patterns) {
        SCOPED_TRACE(pattern);
        int error = -1;
        long made = allocations_of(pattern, &error);
        ASSERT_EQ(error, 0);
        ERE *ere = ere_compile(pattern, 0, &error);
        ASSERT_NE(ere, nullptr);
        EXPECT_EQ(made, compile_blocks(ere));
        ere_discard(ere);
    }
}

// A share allocates its handle and its scratch, and every one of those allocations may
// fail: no handle, code 1, nothing left allocated, the original untouched.
TEST(EreAllocFailure, EveryAllocationOfAShareCanFail) {
    for (const char *pattern : {"abcd[x]", "(a)\\1"}) {
        SCOPED_TRACE(pattern);
        int error = -1;
        ERE *ere = ere_compile(pattern, 0, &error);
        ASSERT_NE(ere, nullptr);
        {
            ALLOCATION_SWITCH allocations;
            ERE *share = ere_share(ere, &error);
            long made = allocations.count();
            ASSERT_NE(share, nullptr);
            EXPECT_EQ(made, 1 + scratch_blocks(ere));
            ere_discard(share);
            for (long k = 0; k < made; k++) {
                SCOPED_TRACE(k);
                allocations.fail(k);
                error = -1;
                EXPECT_EQ(ere_share(ere, &error), nullptr);
                EXPECT_EQ(error, ERE_ERR_NOMEM);
            }
        }
        EXPECT_EQ(ere_match(ere, 0, "xabcdx", 1, nullptr), ere->fast ? 5 : -1);
        ere_discard(ere);
    }
}

// What a match call gave and how it ended.
struct OUTCOME {
    int found, start, length;
    std::string record;
    int error;
    bool operator==(const OUTCOME &) const = default;
};

struct MATCH_FAILURE_CASE {
    const char *name;
    const char *pattern;
    std::string text;
    bool with_record;
    bool must_report;   // the answer needs the heap: some refusal must be told
};

OUTCOME search(ERE *ere, const MATCH_FAILURE_CASE &row) {
    OUTCOME out{0, -1, -1, "", 0};
    ERE_SUBS subs{};
    out.found = ere_match_fwd(ere, 0, row.text.c_str(), 0, &out.start, &out.length,
                              row.with_record ? &subs : nullptr);
    if (out.found && row.with_record) out.record = record_text(row.text.c_str(), subs);
    out.error = ere_match_error(ere);
    return out;
}

// Every allocation a match makes may be refused: the call then either gives the whole
// answer or says it could not (ere_match_error 1), never a different answer as if it
// were complete. The rows need deep paths: 240 zero-width edges between two letters.
TEST(EreAllocFailure, EveryRefusalDuringAMatchIsReported) {
    const std::string a8(8, 'a');   // 8 * 241 edges on one path: the heap is needed
    const MATCH_FAILURE_CASE rows[] = {
        {"back-reference: the full walk", "^(a)(\\B{240}a)*\\1?$", a8, false, true},
        // A refused aimed walk leaves the record to the full walk, which has the heap.
        {"record: the aimed walk", "^a(\\B{240}a)*$", a8, true, false},
        {"record of a short match", "(a|ab)(c|bcd)(d*)", "xabcd", true, false},
    };
    for (const MATCH_FAILURE_CASE &row : rows) {
        SCOPED_TRACE(row.name);
        int error = -1;
        ERE *ere = ere_compile(row.pattern, 0, &error);
        ASSERT_NE(ere, nullptr);
        long made;
        OUTCOME truth;
        {
            ALLOCATION_SWITCH counting;
            truth = search(ere, row);
            made = counting.count();
        }
        ASSERT_EQ(truth.found, 1);
        ASSERT_EQ(truth.error, 0);
        long reported = 0;
        for (long k = 0; k < made; k++) {
            SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(made));
            OUTCOME got;
            {
                ALLOCATION_SWITCH allocations;
                allocations.fail(k);
                got = search(ere, row);
            }
            if (got.error != 0) {
                EXPECT_EQ(got.error, ERE_ERR_NOMEM);
                reported++;
            } else {
                EXPECT_EQ(got, truth);
            }
            EXPECT_EQ(search(ere, row), truth);   // the next call is whole again
        }
        if (row.must_report) {
            EXPECT_GT(reported, 0);
        }
        ere_discard(ere);
    }
}

}   // namespace
