// relaxed.cpp: the relaxed filter of a pattern with back-references, and the engine of
// the strategy that uses it (strategy.cpp): the fast engine of a relaxed pattern in which
// each back-reference stands for ".*" (any run of bytes but the NUL, the empty one
// included) and group markers are dropped, asked before the full walk where a match can
// start; the walk is then tried at those starts only.
// Exported to the library: relaxed_tree, relaxed_walk_answer (ere_internal.h).
//
// Why the answers stay the walk's: the text a back-reference consumes is a copy of earlier
// text, so it holds no NUL, and ".*" consumes it too. Every path of the walk is then a
// path of the relaxed automaton over the same bytes, every other edge tested at the same
// position as in the walk, so every match the walk finds, from start s to end e (e at or
// before the call's end), is a match of the relaxed pattern from s to e. The relaxed
// pattern is matched without ERE_STOP_AT_FINISH (a path of the walk stopped at its first
// finish state is a path of the plain automaton as well), and asked only whether some
// match starts at a position: where none does, the walk cannot match, and it is not run.
// Where one does, the walk decides alone.
// Invariants: the relaxed engine is built by ere_compile and only read afterwards; its
// scans write only the handle's relaxed cache; the tree copy owns all its blocks but the
// shared null_match.
// Tested by ere_diff_test.cpp (the walk with and without the filter on patterns with
// back-references), ere_match_test.cpp and ere_alloc_failure_test.cpp.
#include <cstring>

#include "fast.h"

namespace {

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
bool copy_operand(MATCH *copy, MATCH *MATCH::*slot, int *error) {
    copy->*slot = relaxed_tree(copy->*slot, error);
    if (copy->*slot) return true;
    ere_free(copy);
    return false;
}

}   // namespace

MATCH *relaxed_tree(const MATCH *node, int *error) {
    if (node == &null_match) return &null_match;
    if (node->kind == MATCH_SUB) return relaxed_tree(node->child, error);
    MATCH *copy = copy_node(node, error);
    if (!copy) return nullptr;
    switch (node->kind) {
    case MATCH_BACK: {
        MATCH any{};
        any.kind = MATCH_DOT;
        copy->kind = MATCH_STAR;
        copy->child = copy_node(&any, error);
        if (copy->child) return copy;
        ere_free(copy);
        return nullptr;
    }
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
    case MATCH_STAR: return copy_operand(copy, &MATCH::child, error) ? copy : nullptr;
    case MATCH_REPEAT: return copy_operand(copy, &MATCH::body, error) ? copy : nullptr;
    case MATCH_OR:
    case MATCH_CAT: {
        MATCH *right = node->right;
        if (!copy_operand(copy, &MATCH::left, error)) return nullptr;
        copy->right = relaxed_tree(right, error);
        if (copy->right) return copy;
        delete_match(copy->left);
        ere_free(copy);
        return nullptr;
    }
    default: return copy;
    }
}

namespace {

// Whether a match of the relaxed pattern starts at `at` and ends at or before call.end.
bool relaxed_starts_at(ERE *ere, const ERE_CALL &call, int at) {
    return fast_scan_forward(ere->relaxed, ere->relaxed_cache, FAST_FWD, false,
                             reinterpret_cast<const unsigned char *>(call.text), at, call.end,
                             false) != FAST_SCAN_NONE;
}

}   // namespace

bool relaxed_walk_answer(ERE *ere, const ERE_CALL &call, ERE_ANSWER *answer) {
    int first = call.start;
    if (call.op != ERE_OP_AT) {
        // The first start of any relaxed match; the searches try no earlier one.
        int lo = call.op == ERE_OP_LAST ? 0 : call.start;
        first = fast_scan_backward(ere->relaxed, ere->relaxed_cache, FAST_REV, true,
                                   reinterpret_cast<const unsigned char *>(call.text), call.end, lo,
                                   call.end - ere->min_len);
        if (first == FAST_SCAN_NONE) {
            answer->found = false;
            return true;
        }
    }
    return filtered_walk_answer(ere, call, first, relaxed_starts_at, answer);
}
