// byte_set.cpp: the bytes a one-byte test of the parse tree accepts, alone or with the
// bounds of its repetition, for the engines that test bytes against sets instead of
// walking edges (class_group.cpp, class_sequence.cpp).
// Exported to the library: byte_set_of_node, repeated_byte_test (ere_internal.h).
// Invariants: the set is made by asking edge_accepts_byte (edge.cpp) about every byte, so
// it is what the automaton's edge for the node accepts; it never holds the NUL.
// Tested through those engines by ere_diff_test.cpp.
#include "ere_internal.h"

bool byte_set_of_node(const MATCH *node, ERE_BYTE_SET *set) {
    EDGE edge{};
    switch (node->kind) {
    case MATCH_CHARACTER: edge.kind = EDGE_CHARACTER; break;
    case MATCH_NCHARACTER: edge.kind = EDGE_NCHARACTER; break;
    case MATCH_CCLASS: edge.kind = EDGE_CCLASS; break;
    case MATCH_WORD: edge.kind = EDGE_WORD; break;
    case MATCH_NWORD: edge.kind = EDGE_NWORD; break;
    case MATCH_DIGIT: edge.kind = EDGE_DIGIT; break;
    case MATCH_NDIGIT: edge.kind = EDGE_NDIGIT; break;
    case MATCH_SPACE: edge.kind = EDGE_SPACE; break;
    case MATCH_NSPACE: edge.kind = EDGE_NSPACE; break;
    case MATCH_DOT: edge.kind = EDGE_DOT; break;
    default: return false;
    }
    if (node->kind == MATCH_CCLASS)
        edge.set = node->set;
    else
        edge.ch = static_cast<unsigned char>(node->ch);
    *set = ERE_BYTE_SET{};
    for (unsigned b = 1; b < 256; b++)
        if (edge_accepts_byte(&edge, b)) ere_byte_set_add(set, b);
    return true;
}

// The counts follow the automaton's edge lists: "*" and "+" first try another pass, "?"
// and the optional and looping copies of "{m,n}" are first skipped.
bool repeated_byte_test(const MATCH *node, ERE_REPEATED_BYTES *test) {
    const MATCH *body = node;
    *test = ERE_REPEATED_BYTES{};
    test->min = test->max = 1;
    switch (node->kind) {
    case MATCH_QUERY:
        test->min = 0;
        body = node->child;
        break;
    case MATCH_STAR:
        test->min = 0, test->max = -1, test->most_first = true;
        body = node->child;
        break;
    case MATCH_PLUS:
        test->max = -1, test->most_first = true;
        body = node->child;
        break;
    case MATCH_REPEAT:
        test->min = node->min, test->max = node->max;
        body = node->body;
        break;
    default: break;
    }
    return byte_set_of_node(body, &test->bytes);
}
