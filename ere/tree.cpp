// tree.cpp: the analyses of a parse tree: delete_match frees it, shortest_match gives
// its minimum match length, count_sub counts its sub-expressions, got_backrefs tells
// whether it holds a back-reference, remove_subs strips its group markers.
// Exported to the library: those five (ere_internal.h).
// Invariants: none of them writes to null_match, which may stand anywhere in a tree
// any number of times; only delete_match and remove_subs change a tree. They recurse
// once per tree level; the parser keeps trees no taller than FSM_MAX_EDGES levels.
// Tested by ere_tree_test.cpp.
#include <algorithm>

#include "ere_internal.h"

void delete_match(MATCH *node) {
    if (node == &null_match) return;
    switch (node->kind) {
    case MATCH_STRING: ere_free(node->str); break;
    case MATCH_CCLASS: ere_free(node->set); break;
    case MATCH_QUERY:
    case MATCH_PLUS:
    case MATCH_STAR:
    case MATCH_SUB: delete_match(node->child); break;
    case MATCH_REPEAT: delete_match(node->body); break;
    case MATCH_OR:
    case MATCH_CAT:
        delete_match(node->left);
        delete_match(node->right);
        break;
    default: break;
    }
    ere_free(node);
}

// Unsigned 32-bit arithmetic throughout: a product or sum too large wraps, it never
// overflows a signed int.
unsigned shortest_match(const MATCH *node) {
    switch (node->kind) {
    case MATCH_CHARACTER:
    case MATCH_NCHARACTER:
    case MATCH_CCLASS:
    case MATCH_WORD:
    case MATCH_NWORD:
    case MATCH_DIGIT:
    case MATCH_NDIGIT:
    case MATCH_SPACE:
    case MATCH_NSPACE:
    case MATCH_DOT: return 1;
    case MATCH_STRING: return node->str[0];
    case MATCH_PLUS:
    case MATCH_SUB: return shortest_match(node->child);
    case MATCH_REPEAT: return unsigned(node->min) * shortest_match(node->body);
    case MATCH_OR: return std::min(shortest_match(node->left), shortest_match(node->right));
    case MATCH_CAT: return shortest_match(node->left) + shortest_match(node->right);
    default: return 0;   // empty, "?", "*", anchors, back-references
    }
}

int count_sub(const MATCH *node) {
    switch (node->kind) {
    case MATCH_SUB: return 1 + count_sub(node->child);
    case MATCH_QUERY:
    case MATCH_PLUS:
    case MATCH_STAR: return count_sub(node->child);
    case MATCH_REPEAT: return count_sub(node->body);   // once, whatever the counts
    case MATCH_OR:
    case MATCH_CAT: return count_sub(node->left) + count_sub(node->right);
    default: return 0;
    }
}

bool got_backrefs(const MATCH *node) {
    switch (node->kind) {
    case MATCH_BACK: return true;
    case MATCH_QUERY:
    case MATCH_PLUS:
    case MATCH_STAR:
    case MATCH_SUB: return got_backrefs(node->child);
    case MATCH_REPEAT: return got_backrefs(node->body);
    case MATCH_OR:
    case MATCH_CAT: return got_backrefs(node->left) || got_backrefs(node->right);
    default: return false;
    }
}

// Groups close from the inside out, so the contents of a group marker met here were
// already stripped when that group closed: the walk stops at the first marker.
MATCH *remove_subs(MATCH *node) {
    switch (node->kind) {
    case MATCH_SUB: {
        MATCH *child = node->child;
        ere_free(node);
        return child;
    }
    case MATCH_QUERY:
    case MATCH_PLUS:
    case MATCH_STAR: node->child = remove_subs(node->child); return node;
    case MATCH_REPEAT: node->body = remove_subs(node->body); return node;
    case MATCH_OR:
    case MATCH_CAT:
        node->left = remove_subs(node->left);
        node->right = remove_subs(node->right);
        return node;
    default: return node;
    }
}
