// edge.cpp: what each kind of automaton edge tests at a text position: the one place
// where the bytes a consuming edge accepts and the conditions of the zero-width edges
// are written. The walk and the aimed walk test edges with edge_advance; the fast engine
// turns each consuming edge into a byte set with edge_accepts_byte and tests the
// zero-width ones between contexts with edge_zero_width_holds (ere_internal.h).
// Exported to the library: edge_accepts_byte, edge_advance (ere_internal.h).
// Invariants: no edge accepts the text's terminating NUL, so no test reads past it; the
// byte before text[0] and the NUL are the text's bound, a non-word context.
// Tested through every engine by ere_walk_test.cpp, ere_walk_oracle_test.cpp (against a
// walk written from the definitions) and ere_diff_test.cpp (walk against fast engine).
#include <cstring>

#include "ere_internal.h"

namespace {

int context_of(unsigned b) {
    if (b == 0) return TEXT_CTX_BOUND;
    return ere_is_word(b) ? TEXT_CTX_WORD : TEXT_CTX_OTHER;
}

}   // namespace

bool edge_accepts_byte(const EDGE *edge, unsigned b) {
    if (b == 0) return false;
    switch (edge->kind) {
    case EDGE_CHARACTER: return b == edge->ch;
    case EDGE_NCHARACTER: return b != edge->ch;
    case EDGE_DOT: return true;   // any byte, newline included
    case EDGE_CCLASS: return cclass_has(edge->set, b);
    case EDGE_WORD: return ere_is_word(b);
    case EDGE_NWORD: return !ere_is_word(b);
    case EDGE_DIGIT: return ere_is_digit(b);
    case EDGE_NDIGIT: return !ere_is_digit(b);
    case EDGE_SPACE: return ere_is_space(b);
    case EDGE_NSPACE: return !ere_is_space(b);
    default: return false;
    }
}

int edge_advance(const EDGE *edge, const char *text, const char *pos) {
    if (edge->kind == EDGE_STRING) {
        size_t n = edge->str[0];
        // strncmp stops at the text's NUL; the string itself holds no NUL.
        return std::strncmp(pos, reinterpret_cast<const char *>(edge->str + 1), n) == 0 ? int(n)
                                                                                        : -1;
    }
    if (edge_is_zero_width(edge->kind)) {
        int before = pos > text ? context_of(static_cast<unsigned char>(pos[-1])) : TEXT_CTX_BOUND;
        int after = context_of(static_cast<unsigned char>(*pos));
        return edge_zero_width_holds(edge->kind, before, after) ? 0 : -1;
    }
    // EDGE_EPSILON and EDGE_BACK accept nothing here (never walked, or the walk's own).
    return edge_accepts_byte(edge, static_cast<unsigned char>(*pos)) ? 1 : -1;
}
