// relaxed.cpp: the relaxed filter of a pattern with back-references, and the engine of
// the strategy that uses it (strategy.cpp): the fast engine of a relaxed pattern, asked
// before the full walk where a match can start; the walk is then tried at those starts
// only. In the relaxed pattern group markers are dropped and each back-reference stands
// for the alternation of the contents of the groups it may refer to (those at its own
// level: the groups whose innermost enclosing group is the back-reference's), each
// copied with its own back-references as ".*" (any run of bytes but the NUL, the empty
// one included) and its tests of position ("^", "$", the word tests) dropped; or for
// ".*" itself when such copies would cost too much. So '([a-z])\1\1' is relaxed to
// '[a-z][a-z][a-z]', '(\w+) \1' to '\w+ \w+'.
// Exported to the library: relaxed_tree, relaxed_walk_answer (ere_internal.h).
//
// Why the answers stay the walk's: the text a back-reference consumes is a copy of the
// text some group of its level consumed on the same path, so it holds no NUL, and that
// group's contents match it anywhere once the tests of position are gone (every byte
// test is the same; a back-reference inside the group consumed a copy, which ".*"
// consumes too). Every path of the walk is then a path of the relaxed automaton over the
// same bytes, every other edge tested at the same position as in the walk, so every
// match the walk finds, from start s to end e (e at or before the call's end), is a match
// of the relaxed pattern from s to e. The relaxed pattern is matched without
// ERE_STOP_AT_FINISH (a path of the walk stopped at its first finish state is a path of
// the plain automaton as well), and asked only whether some match starts at a position:
// where none does, the walk cannot match, and it is not run. Where one does, the walk
// decides alone.
// Invariants: the relaxed engine is built by ere_compile and only read afterwards; its
// scans write only the handle's relaxed cache; the tree copy owns all its blocks but the
// shared null_match.
// Tested by ere_diff_test.cpp (the walk with and without the filter on patterns with
// back-references), ere_match_test.cpp and ere_alloc_failure_test.cpp.
#include <algorithm>
#include <cstring>

#include "attempts.h"
#include "fast.h"

namespace {

// The groups a back-reference at one level can stand for: those whose innermost
// enclosing group is that level's (the whole pattern's at the top).
constexpr int RELAXED_MAX_GROUPS = 32;
struct GROUP_SCOPE {
    const MATCH *groups[RELAXED_MAX_GROUPS];
    int n;
    bool all_known;   // false when there were more groups than the array holds
};

// Automaton pieces a back-reference's copies may cost before it falls back to ".*": a
// copy per counted repeat of a body, as the automaton builder makes them.
constexpr long RELAXED_MAX_COPY_WEIGHT = 48;

enum RELAX_MODE {
    RELAX_PATTERN,   // a back-reference stands for the copies of its scope's groups
    RELAX_COPY,      // inside such a copy: it stands for ".*", tests of position are dropped
};

MATCH *relax(const MATCH *node, const GROUP_SCOPE &scope, RELAX_MODE mode, int *error);

// A fresh node with the kind and operands of node (its children not yet copied).
MATCH *copy_node(const MATCH *node, int *error) {
    MATCH *copy = create_match(error);
    if (copy) *copy = *node;
    return copy;
}

// An owned copy of `size` bytes, or null (code set) when the heap refuses.
unsigned char *copy_bytes(const unsigned char *bytes, size_t size, int *error) {
    auto *copy = static_cast<unsigned char *>(ere_malloc(size));
    if (!copy) {
        *error = ERE_ERR_NOMEM;
        return nullptr;
    }
    std::memcpy(copy, bytes, size);
    return copy;
}

// Copies node->*slot (a child, the body or an operand) into copy->*slot; false, with
// copy and what it holds freed, when the heap refuses.
bool copy_operand(MATCH *copy, MATCH *MATCH::*slot, const GROUP_SCOPE &scope, RELAX_MODE mode,
                  int *error) {
    copy->*slot = relax(copy->*slot, scope, mode, error);
    if (copy->*slot) return true;
    ere_free(copy);
    return false;
}

// ".*": any run of bytes but the NUL.
MATCH *any_run(int *error) {
    MATCH any{};
    any.kind = MATCH_DOT;
    MATCH *star = create_match(error);
    if (!star) return nullptr;
    star->kind = MATCH_STAR;
    star->child = copy_node(&any, error);
    if (star->child) return star;
    ere_free(star);
    return nullptr;
}

// The groups directly inside node, stopping at each group found.
void collect_groups(const MATCH *node, GROUP_SCOPE *scope) {
    switch (node->kind) {
    case MATCH_SUB:
        if (scope->n == RELAXED_MAX_GROUPS)
            scope->all_known = false;
        else
            scope->groups[scope->n++] = node;
        return;
    case MATCH_QUERY:
    case MATCH_PLUS:
    case MATCH_STAR: collect_groups(node->child, scope); return;
    case MATCH_REPEAT: collect_groups(node->body, scope); return;
    case MATCH_OR:
    case MATCH_CAT:
        collect_groups(node->left, scope);
        collect_groups(node->right, scope);
        return;
    default: return;
    }
}

GROUP_SCOPE scope_of(const MATCH *node) {
    GROUP_SCOPE scope{};
    scope.all_known = true;
    collect_groups(node, &scope);
    return scope;
}

// About how many automaton pieces a copy of node costs, counted up to just past the
// budget.
long copy_weight(const MATCH *node) {
    auto capped = [](long weight) {
        return weight > RELAXED_MAX_COPY_WEIGHT ? RELAXED_MAX_COPY_WEIGHT + 1 : weight;
    };
    switch (node->kind) {
    case MATCH_QUERY:
    case MATCH_PLUS:
    case MATCH_STAR:
    case MATCH_SUB: return capped(1 + copy_weight(node->child));
    case MATCH_REPEAT: {
        long copies = node->max < 0 ? long(node->min) + 1 : long(node->max);
        return capped(1 + capped(copies) * copy_weight(node->body));
    }
    case MATCH_OR:
    case MATCH_CAT: return capped(1 + copy_weight(node->left) + copy_weight(node->right));
    default: return 1;
    }
}

// What a back-reference stands for: the alternation of its scope's groups' contents,
// each copied with its own back-references as ".*" and its tests of position dropped (the
// referenced text was matched by one of them, elsewhere), or ".*" when they are unknown,
// none, or too costly to copy.
MATCH *back_reference(const GROUP_SCOPE &scope, int *error) {
    long weight = 0;
    for (int i = 0; i < scope.n; i++) weight += copy_weight(scope.groups[i]->child);
    if (!scope.all_known || scope.n == 0 || weight > RELAXED_MAX_COPY_WEIGHT) return any_run(error);
    MATCH *result = nullptr;
    for (int i = 0; i < scope.n; i++) {
        MATCH *copy = relax(scope.groups[i]->child, scope, RELAX_COPY, error);
        if (!copy) {
            if (result) delete_match(result);
            return nullptr;
        }
        result = result ? join_match(MATCH_OR, result, copy, error) : copy;
        if (!result) return nullptr;
    }
    return result;
}

MATCH *relax(const MATCH *node, const GROUP_SCOPE &scope, RELAX_MODE mode, int *error) {
    if (node == &null_match) return &null_match;
    switch (node->kind) {
    case MATCH_SUB:
        if (mode == RELAX_COPY) return relax(node->child, scope, mode, error);
        return relax(node->child, scope_of(node->child), mode, error);
    case MATCH_BACK: return mode == RELAX_COPY ? any_run(error) : back_reference(scope, error);
    case MATCH_START:
    case MATCH_END:
    case MATCH_WORD_START:
    case MATCH_WORD_END:
    case MATCH_NBOUNDARY:
    case MATCH_BOUNDARY:
        if (mode == RELAX_COPY) return &null_match;
        break;
    default: break;
    }
    MATCH *copy = copy_node(node, error);
    if (!copy) return nullptr;
    switch (node->kind) {
    case MATCH_STRING:
    case MATCH_CCLASS: {
        bool string = node->kind == MATCH_STRING;
        unsigned char *bytes = copy_bytes(string ? node->str : node->set,
                                          string ? size_t(node->str[0]) + 1 : 32, error);
        if (bytes) {
            (string ? copy->str : copy->set) = bytes;
            return copy;
        }
        ere_free(copy);
        return nullptr;
    }
    case MATCH_QUERY:
    case MATCH_PLUS:
    case MATCH_STAR: return copy_operand(copy, &MATCH::child, scope, mode, error) ? copy : nullptr;
    case MATCH_REPEAT: return copy_operand(copy, &MATCH::body, scope, mode, error) ? copy : nullptr;
    case MATCH_OR:
    case MATCH_CAT: {
        MATCH *right = node->right;
        if (!copy_operand(copy, &MATCH::left, scope, mode, error)) return nullptr;
        copy->right = relax(right, scope, mode, error);
        if (copy->right) return copy;
        delete_match(copy->left);
        ere_free(copy);
        return nullptr;
    }
    default: return copy;
    }
}

}   // namespace

MATCH *relaxed_tree(const MATCH *node, int *error) {
    return relax(node, scope_of(node), RELAX_PATTERN, error);
}

namespace {

// Whether a match of the relaxed pattern starts at `at` and ends at or before call.end.
bool relaxed_starts_at(ERE *ere, const ERE_CALL &call, int at) {
    return fast_scan_forward(ere->relaxed, ere->relaxed_cache, FAST_FWD, false,
                             reinterpret_cast<const unsigned char *>(call.text), at, call.end,
                             false) != FAST_SCAN_NONE;
}

// The starts of relaxed matches that end at or before call.end, marked by one backward
// scan per window of FAST_STARTS_SPAN positions (the handle's relaxed cache holds the
// marks); the positions asked for never decrease.
struct RELAXED_STARTS {
    ERE *ere;
    const ERE_CALL &call;
    int last_start;   // no match that starts later fits
    int lo, hi;       // the marks cover [lo, hi]; none yet while hi < lo
};

bool relaxed_marked(RELAXED_STARTS &starts, int at) {
    FAST_CACHE *cache = starts.ere->relaxed_cache;
    if (at > starts.hi) {
        starts.lo = at;
        starts.hi = std::min(starts.last_start, at + FAST_STARTS_SPAN - 1);
        fast_scan_starts(starts.ere->relaxed, cache, FAST_REV,
                         reinterpret_cast<const unsigned char *>(starts.call.text), starts.call.end,
                         starts.lo, starts.hi, cache->starts);
    }
    int k = at - starts.lo;
    return (cache->starts[k >> 6] >> (k & 63)) & 1;
}

}   // namespace

bool relaxed_walk_answer(ERE *ere, const ERE_CALL &call, ERE_ANSWER *answer) {
    if (call.op == ERE_OP_AT) {
        answer->found = false;
        if (relaxed_starts_at(ere, call, call.start))
            walk_attempt(ere, call, call.start, call.subs, answer);
        return true;
    }
    // The first start of any relaxed match; the searches try no earlier one.
    int lo = call.op == ERE_OP_LAST ? 0 : call.start;
    int last_start = call.end - ere->min_len;
    int first = fast_scan_backward(ere->relaxed, ere->relaxed_cache, FAST_REV, true,
                                   reinterpret_cast<const unsigned char *>(call.text), call.end, lo,
                                   last_start);
    if (first == FAST_SCAN_NONE) {
        answer->found = false;
        return true;
    }
    RELAXED_STARTS starts{ere, call, last_start, first, first - 1};
    return attempts_answer(
        ere, call, first,
        [&](int at, ERE_SUBS *subs, ERE_ANSWER *found) {
            return relaxed_marked(starts, at) && walk_attempt(ere, call, at, subs, found);
        },
        answer);
}
