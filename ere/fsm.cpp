// fsm.cpp: the automaton and its construction from a parse tree (one Thompson-style
// fragment per node, joined by epsilon edges).
// Exported to the library: create_fsm, malloc_state, malloc_edge, make_fsm_from_match
// (ere_internal.h); the typed constructors add_edge_to_fsm_* are local.
// Invariants:
//  - An FSM is one block of fixed size; states and edges are only ever added.
//  - Every edge request takes the next slot number, stored or not (n_edges counts
//    requests); a new edge goes to the front of its source's list.
//  - Children are built before their parent's own states (numbers grow from the
//    leaves up, left to right), except that a counted repetition takes its two states
//    before it builds its copies.
//  - make_fsm_from_match recurses once per tree level; the parser keeps trees no
//    taller than FSM_MAX_EDGES levels.
// Tested by ere_fsm_test.cpp.
#include <cstring>

#include "ere_internal.h"

FSM *create_fsm(int *error) {
    auto *fsm = static_cast<FSM *>(ere_malloc(sizeof(FSM)));
    if (!fsm) {
        *error = ERE_ERR_NOMEM;
        return nullptr;
    }
    fsm->n_states = 0;
    fsm->n_edges = 0;
    for (int &first : fsm->first_edge) first = -1;
    std::memset(fsm->state_flags, 0, sizeof fsm->state_flags);
    return fsm;
}

STATE malloc_state(FSM *fsm) {
    if (fsm->n_states >= FSM_MAX_STATES) return -1;
    return fsm->n_states++;
}

namespace {

bool same_edge(const EDGE &a, const EDGE &b) {
    if (a.to != b.to || a.kind != b.kind) return false;
    switch (a.kind) {
    case EDGE_CHARACTER:
    case EDGE_NCHARACTER: return a.ch == b.ch;
    case EDGE_STRING:   // lengths first: the bytes of the shorter string end there
        return a.str[0] == b.str[0] && std::memcmp(a.str + 1, b.str + 1, a.str[0]) == 0;
    case EDGE_CCLASS: return a.set == b.set;
    case EDGE_BACK: return a.index == b.index;
    // The shorthand classes are stored again even when present: the walk then tries
    // both copies, which shows in the records of some ambiguous matches.
    case EDGE_WORD:
    case EDGE_NWORD:
    case EDGE_DIGIT:
    case EDGE_NDIGIT:
    case EDGE_SPACE:
    case EDGE_NSPACE: return false;
    default: return true;   // ".", epsilon, the special kinds: no payload
    }
}

}   // namespace

int malloc_edge(STATE from, const EDGE *proto, FSM *fsm) {
    int slot = fsm->n_edges++;
    for (int e = fsm->first_edge[from]; e >= 0; e = fsm->edges[e].next)
        if (same_edge(fsm->edges[e], *proto)) return 1;
    if (slot >= FSM_MAX_EDGES) return 0;
    EDGE &edge = fsm->edges[slot];
    edge = *proto;
    edge.next = fsm->first_edge[from];
    fsm->first_edge[from] = slot;
    return 1;
}

namespace {

EDGE prototype(EDGE_KIND kind, STATE to) {
    EDGE edge{};
    edge.kind = kind;
    edge.to = to;
    edge.next = -1;
    return edge;
}

int add_edge_to_fsm_plain(EDGE_KIND kind, STATE from, STATE to, FSM *fsm) {
    EDGE edge = prototype(kind, to);
    return malloc_edge(from, &edge, fsm);
}

int add_edge_to_fsm_character(STATE from, STATE to, FSM *fsm, int ch) {
    EDGE edge = prototype(EDGE_CHARACTER, to);
    edge.ch = static_cast<unsigned char>(ch);
    return malloc_edge(from, &edge, fsm);
}

int add_edge_to_fsm_ncharacter(STATE from, STATE to, FSM *fsm, int ch) {
    EDGE edge = prototype(EDGE_NCHARACTER, to);
    edge.ch = static_cast<unsigned char>(ch);
    return malloc_edge(from, &edge, fsm);
}

int add_edge_to_fsm_string(STATE from, STATE to, FSM *fsm, const unsigned char *str) {
    EDGE edge = prototype(EDGE_STRING, to);
    edge.str = str;
    return malloc_edge(from, &edge, fsm);
}

int add_edge_to_fsm_cclass(STATE from, STATE to, FSM *fsm, const unsigned char *set) {
    EDGE edge = prototype(EDGE_CCLASS, to);
    edge.set = set;
    return malloc_edge(from, &edge, fsm);
}

int add_edge_to_fsm_back(STATE from, STATE to, FSM *fsm, int index) {
    EDGE edge = prototype(EDGE_BACK, to);
    edge.index = index;
    return malloc_edge(from, &edge, fsm);
}

int add_edge_to_fsm_dot(STATE from, STATE to, FSM *fsm) {
    return add_edge_to_fsm_plain(EDGE_DOT, from, to, fsm);
}
int add_edge_to_fsm_word(STATE from, STATE to, FSM *fsm) {
    return add_edge_to_fsm_plain(EDGE_WORD, from, to, fsm);
}
int add_edge_to_fsm_nword(STATE from, STATE to, FSM *fsm) {
    return add_edge_to_fsm_plain(EDGE_NWORD, from, to, fsm);
}
int add_edge_to_fsm_digit(STATE from, STATE to, FSM *fsm) {
    return add_edge_to_fsm_plain(EDGE_DIGIT, from, to, fsm);
}
int add_edge_to_fsm_ndigit(STATE from, STATE to, FSM *fsm) {
    return add_edge_to_fsm_plain(EDGE_NDIGIT, from, to, fsm);
}
int add_edge_to_fsm_space(STATE from, STATE to, FSM *fsm) {
    return add_edge_to_fsm_plain(EDGE_SPACE, from, to, fsm);
}
int add_edge_to_fsm_nspace(STATE from, STATE to, FSM *fsm) {
    return add_edge_to_fsm_plain(EDGE_NSPACE, from, to, fsm);
}
int add_edge_to_fsm_epsilon(STATE from, STATE to, FSM *fsm) {
    return add_edge_to_fsm_plain(EDGE_EPSILON, from, to, fsm);
}

// kind: one of the special kinds EDGE_START .. EDGE_SUB_END.
int add_edge_to_fsm_special(STATE from, STATE to, FSM *fsm, int kind) {
    return add_edge_to_fsm_plain(static_cast<EDGE_KIND>(kind), from, to, fsm);
}

// The one edge s -> f of a leaf node.
int add_leaf_edge(const MATCH *node, STATE s, STATE f, FSM *fsm) {
    switch (node->kind) {
    case MATCH_EMPTY: return add_edge_to_fsm_epsilon(s, f, fsm);
    case MATCH_CHARACTER: return add_edge_to_fsm_character(s, f, fsm, node->ch);
    case MATCH_NCHARACTER: return add_edge_to_fsm_ncharacter(s, f, fsm, node->ch);
    case MATCH_STRING: return add_edge_to_fsm_string(s, f, fsm, node->str);
    case MATCH_CCLASS: return add_edge_to_fsm_cclass(s, f, fsm, node->set);
    case MATCH_WORD: return add_edge_to_fsm_word(s, f, fsm);
    case MATCH_NWORD: return add_edge_to_fsm_nword(s, f, fsm);
    case MATCH_DIGIT: return add_edge_to_fsm_digit(s, f, fsm);
    case MATCH_NDIGIT: return add_edge_to_fsm_ndigit(s, f, fsm);
    case MATCH_SPACE: return add_edge_to_fsm_space(s, f, fsm);
    case MATCH_NSPACE: return add_edge_to_fsm_nspace(s, f, fsm);
    case MATCH_DOT: return add_edge_to_fsm_dot(s, f, fsm);
    case MATCH_BACK: return add_edge_to_fsm_back(s, f, fsm, node->index);
    case MATCH_START: return add_edge_to_fsm_special(s, f, fsm, EDGE_START);
    case MATCH_END: return add_edge_to_fsm_special(s, f, fsm, EDGE_END);
    case MATCH_WORD_START: return add_edge_to_fsm_special(s, f, fsm, EDGE_WORD_START);
    case MATCH_WORD_END: return add_edge_to_fsm_special(s, f, fsm, EDGE_WORD_END);
    case MATCH_NBOUNDARY: return add_edge_to_fsm_special(s, f, fsm, EDGE_NBOUNDARY);
    case MATCH_BOUNDARY: return add_edge_to_fsm_special(s, f, fsm, EDGE_BOUNDARY);
    default: return 0;   // not a leaf
    }
}

// Two new states, s then f; false when the table is full.
bool new_pair(FSM *fsm, STATE *s, STATE *f) {
    *s = malloc_state(fsm);
    *f = malloc_state(fsm);
    return *s >= 0 && *f >= 0;
}

// x{m,n}: m mandatory copies in a chain from s, an edge to f, then either one looping
// copy (no maximum) or n-m optional copies, each of which may leave to f.
int build_repeat(const MATCH *node, FSM *fsm, STATE *start, STATE *finish) {
    STATE s, f, cs, cf;
    if (!new_pair(fsm, &s, &f)) return 0;
    STATE cur = s;
    for (int i = 0; i < node->min; i++) {
        if (!make_fsm_from_match(node->body, fsm, &cs, &cf) ||
            !add_edge_to_fsm_epsilon(cur, cs, fsm))
            return 0;
        cur = cf;
    }
    if (!add_edge_to_fsm_epsilon(cur, f, fsm)) return 0;
    if (node->max == -1) {
        if (!make_fsm_from_match(node->body, fsm, &cs, &cf) ||
            !add_edge_to_fsm_epsilon(cur, cs, fsm) || !add_edge_to_fsm_epsilon(cf, f, fsm) ||
            !add_edge_to_fsm_epsilon(cf, cs, fsm))
            return 0;
    } else {
        for (int i = node->min; i < node->max; i++) {
            if (!make_fsm_from_match(node->body, fsm, &cs, &cf) ||
                !add_edge_to_fsm_epsilon(cur, cs, fsm) || !add_edge_to_fsm_epsilon(cf, f, fsm))
                return 0;
            cur = cf;
        }
    }
    *start = s;
    *finish = f;
    return 1;
}

}   // namespace

int make_fsm_from_match(const MATCH *node, FSM *fsm, STATE *start, STATE *finish) {
    STATE s, f, cs, cf, ls, lf, rs, rf;
    switch (node->kind) {
    case MATCH_QUERY:
        if (!make_fsm_from_match(node->child, fsm, &cs, &cf) || !new_pair(fsm, &s, &f) ||
            !add_edge_to_fsm_epsilon(s, f, fsm) || !add_edge_to_fsm_epsilon(s, cs, fsm) ||
            !add_edge_to_fsm_epsilon(cf, f, fsm))
            return 0;
        break;
    case MATCH_PLUS:
        if (!make_fsm_from_match(node->child, fsm, &s, &f) || !add_edge_to_fsm_epsilon(f, s, fsm))
            return 0;
        break;
    case MATCH_STAR:
        if (!make_fsm_from_match(node->child, fsm, &cs, &cf)) return 0;
        s = f = malloc_state(fsm);   // one state is both entry and exit
        if (s < 0 || !add_edge_to_fsm_epsilon(s, cs, fsm) || !add_edge_to_fsm_epsilon(cf, s, fsm))
            return 0;
        break;
    case MATCH_REPEAT: return build_repeat(node, fsm, start, finish);
    case MATCH_OR:
        if (!make_fsm_from_match(node->left, fsm, &ls, &lf) ||
            !make_fsm_from_match(node->right, fsm, &rs, &rf) || !new_pair(fsm, &s, &f) ||
            !add_edge_to_fsm_epsilon(s, ls, fsm) || !add_edge_to_fsm_epsilon(s, rs, fsm) ||
            !add_edge_to_fsm_epsilon(lf, f, fsm) || !add_edge_to_fsm_epsilon(rf, f, fsm))
            return 0;
        break;
    case MATCH_CAT:
        if (!make_fsm_from_match(node->left, fsm, &s, &lf) ||
            !make_fsm_from_match(node->right, fsm, &rs, &f) ||
            !add_edge_to_fsm_epsilon(lf, rs, fsm))
            return 0;
        break;
    case MATCH_SUB:
        if (!make_fsm_from_match(node->child, fsm, &cs, &cf) || !new_pair(fsm, &s, &f) ||
            !add_edge_to_fsm_special(s, cs, fsm, EDGE_SUB_START) ||
            !add_edge_to_fsm_special(cf, f, fsm, EDGE_SUB_END))
            return 0;
        break;
    default:
        if (!new_pair(fsm, &s, &f) || !add_leaf_edge(node, s, f, fsm)) return 0;
        break;
    }
    *start = s;
    *finish = f;
    return 1;
}
