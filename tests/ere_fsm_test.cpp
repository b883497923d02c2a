// Tests of the automaton and its construction (fsm.cpp): the primitives, the
// duplicate rules and slot counting of malloc_edge, and the fragment of every node
// kind with its state numbering and edge-list order (as dumps).
#include <gtest/gtest.h>

#include <string>

#include "ere_dump.h"
#include "ere_internal.h"

namespace {

// A new automaton that frees itself.
struct NEW_FSM {
    // The struct owns this automaton and its destructor frees it, so it is used as a local in one
    // test and must not be copied: a copy would free the same automaton a second time.
    FSM *fsm = nullptr;
    NEW_FSM() {
        int error = 0;
        fsm = create_fsm(&error);
        // A gtest ASSERT cannot stand in a constructor, so a failed creation is only recorded here
        // and control returns to the test with a null pointer.
        EXPECT_NE(fsm, nullptr);
    }
    ~NEW_FSM() { ere_free(fsm); }
};

// The empty braces zero the fields that are not set here, so two edges built for the same kind and
// target differ only in the payload a caller adds afterwards.
EDGE edge_of(EDGE_KIND kind, STATE to) {
    EDGE edge{};
    edge.kind = kind;
    edge.to = to;
    return edge;
}

TEST(EreFsm, CreateGivesAnEmptyAutomaton) {
    NEW_FSM a;
    ASSERT_NE(a.fsm, nullptr);
    EXPECT_EQ(a.fsm->n_states, 0);
    EXPECT_EQ(a.fsm->n_edges, 0);
    // The whole table is checked although no state has been taken. An empty list has to be -1,
    // because 0 is a valid edge slot: a table that was merely zero-filled would give each state a
    // list beginning at slot 0.
    for (int s = 0; s < FSM_MAX_STATES; s++) {
        EXPECT_EQ(a.fsm->first_edge[s], -1) << s;
        EXPECT_EQ(a.fsm->state_flags[s], 0) << s;
    }
}

TEST(EreFsm, MallocStateStopsAtCapacity) {
    NEW_FSM a;
    // States are numbered in the order they are taken, starting at 0. The expected dumps further
    // down depend on this numbering.
    for (int s = 0; s < FSM_MAX_STATES; s++) ASSERT_EQ(malloc_state(a.fsm), s);
    EXPECT_EQ(malloc_state(a.fsm), -1);
    // A refused state does not raise the count, unlike a refused edge, which still raises n_edges.
    EXPECT_EQ(a.fsm->n_states, FSM_MAX_STATES);
}

TEST(EreFsm, MallocEdgeInsertsAtTheFront) {
    NEW_FSM a;
    for (int i = 0; i < 3; i++) malloc_state(a.fsm);
    EDGE e1 = edge_of(EDGE_DOT, 1), e2 = edge_of(EDGE_DOT, 2), e0 = edge_of(EDGE_EPSILON, 0);
    EXPECT_EQ(malloc_edge(0, &e1, a.fsm), 1);
    EXPECT_EQ(malloc_edge(0, &e2, a.fsm), 1);
    EXPECT_EQ(malloc_edge(1, &e0, a.fsm), 1);
    EXPECT_EQ(ere_dump_fsm(a.fsm), "0{dot>2,dot>1} 1{eps>0} 2{}");
    // The requests took slots 0, 1 and 2 in order. Slot 1 went in front of slot 0 in the list of
    // state 0, so the list starts at 1, goes on to 0 and ends with -1. A list therefore shows its
    // edges in the reverse of the order they were requested.
    EXPECT_EQ(a.fsm->first_edge[0], 1);
    EXPECT_EQ(a.fsm->edges[1].next, 0);
    EXPECT_EQ(a.fsm->edges[0].next, -1);
}

TEST(EreFsm, DuplicatesAreRefusedButUseUpASlot) {
    // The two sets are separate arrays with the same bytes. Sets count as equal only when both
    // edges point to the same array, whereas strings are compared by their bytes, the first of
    // which is the length.
    static unsigned char set_a[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40};
    static unsigned char set_b[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40};   // same members
    static const unsigned char str_1[] = {2, 'a', 'b'}, str_2[] = {2, 'a', 'b'},
                               str_3[] = {2, 'a', 'c'}, str_4[] = {3, 'a', 'b', 'c'};
    struct DUPLICATE_CASE {
        const char *name;
        EDGE first, second;
        // True when the second request must store nothing because the first edge already serves
        // for it. The call returns 1 in either case.
        bool duplicate;
    };
    auto with_ch = [](EDGE_KIND kind, int ch, STATE to) {
        EDGE e = edge_of(kind, to);
        e.ch = static_cast<unsigned char>(ch);
        return e;
    };
    auto with_str = [](const unsigned char *str) {
        EDGE e = edge_of(EDGE_STRING, 1);
        e.str = str;
        return e;
    };
    auto with_set = [](const unsigned char *set) {
        EDGE e = edge_of(EDGE_CCLASS, 1);
        e.set = set;
        return e;
    };
    auto with_index = [](int index) {
        EDGE e = edge_of(EDGE_BACK, 1);
        e.index = index;
        return e;
    };
    // An edge is a duplicate only if kind, target and payload all agree. The six shorthand classes
    // at the end are the exception: they are stored again even when identical, which is why the
    // compiled form of \w+ holds \w twice in its start state.
    const DUPLICATE_CASE cases[] = {
        {"same character", with_ch(EDGE_CHARACTER, 'a', 1), with_ch(EDGE_CHARACTER, 'a', 1), true},
        {"other character", with_ch(EDGE_CHARACTER, 'a', 1), with_ch(EDGE_CHARACTER, 'b', 1),
         false},
        {"other target", with_ch(EDGE_CHARACTER, 'a', 1), with_ch(EDGE_CHARACTER, 'a', 0), false},
        {"other kind", with_ch(EDGE_CHARACTER, 'a', 1), with_ch(EDGE_NCHARACTER, 'a', 1), false},
        {"same ncharacter", with_ch(EDGE_NCHARACTER, 'a', 1), with_ch(EDGE_NCHARACTER, 'a', 1),
         true},
        {"equal strings", with_str(str_1), with_str(str_2), true},
        {"other string", with_str(str_1), with_str(str_3), false},
        {"longer string", with_str(str_1), with_str(str_4), false},
        {"shorter string", with_str(str_4), with_str(str_1), false},   // reads only str_1's 3 bytes
        {"same set", with_set(set_a), with_set(set_a), true},
        {"equal set elsewhere", with_set(set_a), with_set(set_b), false},
        {"same back-reference", with_index(2), with_index(2), true},
        {"other back-reference", with_index(2), with_index(3), false},
        {"dot", edge_of(EDGE_DOT, 1), edge_of(EDGE_DOT, 1), true},
        {"epsilon", edge_of(EDGE_EPSILON, 1), edge_of(EDGE_EPSILON, 1), true},
        {"start", edge_of(EDGE_START, 1), edge_of(EDGE_START, 1), true},
        {"sub end", edge_of(EDGE_SUB_END, 1), edge_of(EDGE_SUB_END, 1), true},
        {"word", edge_of(EDGE_WORD, 1), edge_of(EDGE_WORD, 1), false},
        {"nword", edge_of(EDGE_NWORD, 1), edge_of(EDGE_NWORD, 1), false},
        {"digit", edge_of(EDGE_DIGIT, 1), edge_of(EDGE_DIGIT, 1), false},
        {"ndigit", edge_of(EDGE_NDIGIT, 1), edge_of(EDGE_NDIGIT, 1), false},
        {"space", edge_of(EDGE_SPACE, 1), edge_of(EDGE_SPACE, 1), false},
        {"nspace", edge_of(EDGE_NSPACE, 1), edge_of(EDGE_NSPACE, 1), false},
    };
    for (const DUPLICATE_CASE &row : cases) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh automaton, so the first request always meets an empty list. Two
        // states are needed because the rows use 0 and 1 as targets.
        NEW_FSM a;
        malloc_state(a.fsm);
        malloc_state(a.fsm);
        EXPECT_EQ(malloc_edge(0, &row.first, a.fsm), 1);
        EXPECT_EQ(malloc_edge(0, &row.second, a.fsm), 1);
        EXPECT_EQ(a.fsm->n_edges, 2) << "every request takes a slot";
        // The list is walked because n_edges counts requests and cannot show whether the second
        // edge was linked in.
        int stored = 0;
        for (int e = a.fsm->first_edge[0]; e >= 0; e = a.fsm->edges[e].next) stored++;
        EXPECT_EQ(stored, row.duplicate ? 1 : 2);
    }
}

TEST(EreFsm, FullTableRefusesAllButDuplicates) {
    NEW_FSM a;
    malloc_state(a.fsm);
    malloc_state(a.fsm);
    EDGE edge = edge_of(EDGE_CHARACTER, 1);
    for (int i = 0; i < FSM_MAX_EDGES; i++) {
        // The values run from 1 to 250 and then repeat, so state 0 is asked for the same 250 edges
        // three times. The repeats store nothing but use up slots all the same, so the table fills
        // by requests rather than by distinct edges.
        edge.ch = static_cast<unsigned char>(i % 250 + 1);
        ASSERT_EQ(malloc_edge(i < 750 ? 0 : 1, &edge, a.fsm), 1) << i;
    }
    edge.ch = 255;   // not among the stored 1..250
    EXPECT_EQ(malloc_edge(0, &edge, a.fsm), 0);
    // Asking again shows that the refused edge was not linked in: otherwise this request would
    // find it as a duplicate and return 1.
    EXPECT_EQ(malloc_edge(0, &edge, a.fsm), 0);
    edge.ch = 1;
    EXPECT_EQ(malloc_edge(0, &edge, a.fsm), 1)
        << "an identical edge is found even when the table is full";
    // The two refusals and the duplicate each raised the count, so n_edges can exceed the capacity
    // and is no bound for reading the edge table.
    EXPECT_EQ(a.fsm->n_edges, FSM_MAX_EDGES + 3);
}

struct NFA_CASE {
    const char *pattern;
    const char *nfa;   // "<start>,<finish> n_edges <n>: <states>"
};

// The order inside the braces matters as much as the edges, because epsilon removal follows it and
// its results come out turned round: 4{eps>2,eps>0} for a|b becomes 'a' before 'b' in the compiled
// start state.
TEST(EreFsm, FragmentOfEachNodeKind) {
    static const NFA_CASE cases[] = {
        {"", "0,1 n_edges 1: 0{eps>1} 1{}"},
        {"a", "0,1 n_edges 1: 0{'a'>1} 1{}"},
        {"~a", "0,1 n_edges 1: 0{~'a'>1} 1{}"},
        {"abc", "0,3 n_edges 3: 0{\"ab\">1} 1{eps>2} 2{'c'>3} 3{}"},
        {"[ab]", "0,1 n_edges 1: 0{[ab]>1} 1{}"},
        {"\\w", "0,1 n_edges 1: 0{\\w>1} 1{}"},
        {"\\S", "0,1 n_edges 1: 0{\\S>1} 1{}"},
        {".", "0,1 n_edges 1: 0{dot>1} 1{}"},
        {"\\3", "0,1 n_edges 1: 0{\\3>1} 1{}"},
        {"^", "0,1 n_edges 1: 0{^>1} 1{}"},
        {"$", "0,1 n_edges 1: 0{$>1} 1{}"},
        {"\\<", "0,1 n_edges 1: 0{\\<>1} 1{}"},
        {"\\>", "0,1 n_edges 1: 0{\\>>1} 1{}"},
        {"\\B", "0,1 n_edges 1: 0{\\B>1} 1{}"},
        {"\\y", "0,1 n_edges 1: 0{\\y>1} 1{}"},
        // The entry of an alternation lists (-> right entry, -> left entry).
        {"a|b", "4,5 n_edges 6: 0{'a'>1} 1{eps>5} 2{'b'>3} 3{eps>5} 4{eps>2,eps>0} 5{}"},
        // The entry of an option lists (-> body, -> exit).
        {"a?", "2,3 n_edges 4: 0{'a'>1} 1{eps>3} 2{eps>0,eps>3} 3{}"},
        // A star is one state; in a sequence it lists (-> what follows, -> body).
        {"a*", "2,2 n_edges 3: 0{'a'>1} 1{eps>2} 2{eps>0}"},
        {"a*b", "2,4 n_edges 5: 0{'a'>1} 1{eps>2} 2{eps>3,eps>0} 3{'b'>4} 4{}"},
        {"a+", "0,1 n_edges 2: 0{'a'>1} 1{eps>0}"},
        // The second request of eps 1->0 stores nothing but takes slot 2.
        {"a++", "0,1 n_edges 3: 0{'a'>1} 1{eps>0}"},
        {"(a)", "2,3 n_edges 3: 0{'a'>1} 1{)>3} 2{(>0} 3{}"},
        {"ab", "0,3 n_edges 3: 0{'a'>1} 1{eps>2} 2{'b'>3} 3{}"},
        // Counted repetition takes its two states first, then builds its copies.
        {"x{0}", "0,1 n_edges 1: 0{eps>1} 1{}"},
        {"x{0,0}", "0,1 n_edges 1: 0{eps>1} 1{}"},
        {"x{2}", "0,1 n_edges 5: 0{eps>2} 1{} 2{'x'>3} 3{eps>4} 4{'x'>5} 5{eps>1}"},
        {"x{1,2}", "0,1 n_edges 6: 0{eps>2} 1{} 2{'x'>3} 3{eps>4,eps>1} 4{'x'>5} 5{eps>1}"},
        {"x{2,}",
         "0,1 n_edges 9: 0{eps>2} 1{} 2{'x'>3} 3{eps>4} 4{'x'>5} 5{eps>6,eps>1} 6{'x'>7} "
         "7{eps>6,eps>1}"},
        {"x{0,}", "0,1 n_edges 5: 0{eps>2,eps>1} 1{} 2{'x'>3} 3{eps>2,eps>1}"},
        // Copies share the node's payload.
        {"[a]{2}", "0,1 n_edges 5: 0{eps>2} 1{} 2{[a]>3} 3{eps>4} 4{[a]>5} 5{eps>1}"},
    };
    for (const NFA_CASE &row : cases) {
        SCOPED_TRACE(row.pattern);
        EXPECT_EQ(ere_dump_nfa(row.pattern), row.nfa);
    }
}

TEST(EreFsm, StateCapacity) {
    // 249 copies of two states each and the repetition's own two: exactly 500.
    std::string full = ere_dump_nfa("a{249}");
    // One edge enters the first copy, 249 match the character, 248 join neighbouring copies and
    // one leaves the last: 499 in all. The last copy ends in state 499, the highest number there
    // is, while a{250} would need 502 states.
    EXPECT_EQ(full.substr(0, 17), "0,1 n_edges 499: ");
    EXPECT_NE(full.find(" 499{eps>1}"), std::string::npos);
    EXPECT_EQ(ere_dump_nfa("a{250}"), "error 18");
    EXPECT_EQ(ere_dump_nfa("x{300}"), "error 18");
}

// The builder gives up as soon as a state or an edge slot cannot be had.
TEST(EreFsm, BuilderStopsAtEitherCapacity) {
    // Each pair of rows brackets a need: ab takes four states and three edge slots, a* three of
    // each, so one fewer left over makes the build fail.
    static const struct {
        const char *pattern;
        int states_used, edges_used;   // taken before the build
        int built;
    } cases[] = {
        {"ab", FSM_MAX_STATES - 4, 0, 1},
        {"ab", FSM_MAX_STATES - 3, 0, 0},
        {"ab", 0, FSM_MAX_EDGES - 3, 1},
        {"ab", 0, FSM_MAX_EDGES - 2, 0},
        {"a++", 0, FSM_MAX_EDGES - 2, 1},   // the refused duplicate needs no room
        {"a*", FSM_MAX_STATES - 3, FSM_MAX_EDGES - 3, 1},
        {"a*", FSM_MAX_STATES - 2, FSM_MAX_EDGES - 3, 0},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(std::string(row.pattern) + " " + std::to_string(row.states_used) + " " +
                     std::to_string(row.edges_used));
        int error = 0;
        const char *end = nullptr;
        MATCH *tree = compile_match(row.pattern, &end, 0, &error);
        ASSERT_NE(tree, nullptr);
        NEW_FSM a;
        // Raising the counters alone simulates a nearly full automaton, since the next state and
        // slot numbers follow from them. The skipped entries stay empty.
        a.fsm->n_states = row.states_used;
        a.fsm->n_edges = row.edges_used;
        STATE start = -1, finish = -1;
        // An EXPECT lets the loop body go on after a mismatch, so the tree is still deleted.
        EXPECT_EQ(make_fsm_from_match(tree, a.fsm, &start, &finish), row.built);
        delete_match(tree);
    }
}

}   // namespace
