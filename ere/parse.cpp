// parse.cpp: the recursive-descent parser, pattern to parse tree of MATCH nodes.
// Four levels, loosest first: alternation (compile_match), sequence (compile_factors),
// factor (compile_factor: a term and its repetition operators), term (compile_term).
// Exported to the library: compile_match, create_match, null_match (ere_internal.h).
// Invariants:
//  - Sequences and alternations are left-deep; the operand added last is `right`.
//  - Every failure sets the code once, where it is found, and frees all it built.
//  - Depth: no tree taller than FSM_MAX_EDGES levels is ever built, and groups nest
//    at most that deep. Every level of a tree outside a {0} body costs at least one
//    edge request of the construction automaton, so such a tree could never be built
//    into one; refusing it here (code 18) bounds the recursion of the parser, of the
//    tree analyses and of the automaton builder. Heights are counted before group
//    markers are removed, an upper bound of the final height.
// Tested by ere_parse_test.cpp.
#include <algorithm>

#include "ere_internal.h"
#include "tokens.h"

MATCH null_match{};

MATCH *create_match(int *error) {
    auto *node = static_cast<MATCH *>(ere_malloc(sizeof(MATCH)));
    if (!node) *error = ERE_ERR_NOMEM;
    return node;
}

MATCH *join_match(MATCH_KIND kind, MATCH *left, MATCH *right, int *error) {
    MATCH *node = create_match(error);
    if (!node) {
        delete_match(left);
        delete_match(right);
        return nullptr;
    }
    node->kind = kind;
    node->left = left;
    node->right = right;
    return node;
}

namespace {

constexpr int NO_REPETITION = 255;

// Where the parser is: the number of groups around it, and the height (levels of
// nodes) of what the last call returned.
struct PARSE_DEPTH {
    int groups;
    int height;
};

bool too_deep(int levels) { return levels > FSM_MAX_EDGES; }

MATCH *compile_alternation(const char *p, const char **end, int flags, int *error,
                           PARSE_DEPTH *depth);

int repeat_type_of(int token) {
    switch (token) {
    case LEX_STAR: return MATCH_STAR;
    case LEX_PLUS: return MATCH_PLUS;
    case LEX_QUERY: return MATCH_QUERY;
    case LEX_LBRACE: return MATCH_REPEAT;
    default: return NO_REPETITION;
    }
}

// The code of a token that cannot start a term, ERE_OK for the others.
int misplaced_token_error(int token) {
    switch (token) {
    case LEX_STAR: return ERE_ERR_STAR;
    case LEX_PLUS: return ERE_ERR_PLUS;
    case LEX_QUERY: return ERE_ERR_QUERY;
    case LEX_LBRACE: return ERE_ERR_BRACE_OPEN;
    case LEX_RBRACE: return ERE_ERR_BRACE_CLOSE;
    case LEX_RBRACKET: return ERE_ERR_BRACKET;
    default: return ERE_OK;
    }
}

// The node kind of a token that stands for itself alone, MATCH_EMPTY for the others.
MATCH_KIND simple_kind_of(int token) {
    switch (token) {
    case LEX_START: return MATCH_START;
    case LEX_END_OF_TEXT: return MATCH_END;
    case LEX_WORD_START: return MATCH_WORD_START;
    case LEX_WORD_END: return MATCH_WORD_END;
    case LEX_NBOUNDARY: return MATCH_NBOUNDARY;
    case LEX_BOUNDARY: return MATCH_BOUNDARY;
    case LEX_DOT: return MATCH_DOT;
    case LEX_WORD: return MATCH_WORD;
    case LEX_NWORD: return MATCH_NWORD;
    case LEX_DIGIT: return MATCH_DIGIT;
    case LEX_NDIGIT: return MATCH_NDIGIT;
    case LEX_SPACE: return MATCH_SPACE;
    case LEX_NSPACE: return MATCH_NSPACE;
    default: return MATCH_EMPTY;
    }
}

bool ends_sequence(int token) {
    return token == LEX_END || token == LEX_RPAREN || token == LEX_BAR;
}

// "(" alternation ")", with p just after the "(" and node allocated for the group.
MATCH *compile_group(MATCH *node, const char *p, const char **end, int flags, int *error,
                     PARSE_DEPTH *depth) {
    PARSE_DEPTH inner{depth->groups + 1, 0};
    MATCH *child = compile_alternation(p, &p, flags, error, &inner);
    if (!child) {
        ere_free(node);
        return nullptr;
    }
    if (!got_backrefs(child)) child = remove_subs(child);
    int code = thisch(p) != LEX_RPAREN      ? ERE_ERR_UNFINISHED_SUB
               : too_deep(inner.height + 1) ? ERE_ERR_TOO_COMPLEX
                                            : ERE_OK;
    if (code != ERE_OK) {
        delete_match(child);
        ere_free(node);
        *error = code;
        return nullptr;
    }
    node->kind = MATCH_SUB;
    node->child = child;
    depth->height = inner.height + 1;
    *end = nextch(p);
    return node;
}

MATCH *compile_term(const char *p, const char **end, int flags, int *error, PARSE_DEPTH *depth) {
    int t = thisch(p);
    depth->height = 1;
    if (ends_sequence(t)) {
        *end = p;
        return &null_match;
    }
    if (int code = misplaced_token_error(t)) {
        *error = code;
        return nullptr;
    }
    // Inside `groups` groups, a new group's contents lie at least groups + 2 levels deep.
    if (t == LEX_LPAREN && too_deep(depth->groups + 2)) {
        *error = ERE_ERR_TOO_COMPLEX;
        return nullptr;
    }
    MATCH *node = create_match(error);
    if (!node) return nullptr;
    if (t == LEX_LPAREN) return compile_group(node, nextch(p), end, flags, error, depth);
    if (t == LEX_LBRACKET) {
        node->set = compile_cclass(p + 1, end, flags, error);
        if (!node->set) {
            ere_free(node);
            return nullptr;
        }
        node->kind = MATCH_CCLASS;
        return node;
    }
    if (lex_is_not(t)) {
        node->kind = MATCH_NCHARACTER;
        node->ch = ere_fold(lex_not_byte(t), flags);
    } else if (lex_is_string(t)) {
        int length = lex_string_length(t);
        node->str = static_cast<unsigned char *>(ere_malloc(size_t(length) + 1));
        if (!node->str) {
            ere_free(node);
            *error = ERE_ERR_NOMEM;
            return nullptr;
        }
        node->kind = MATCH_STRING;
        node->str[0] = static_cast<unsigned char>(length);
        for (int i = 0; i < length; i++)
            node->str[i + 1] =
                static_cast<unsigned char>(ere_fold(static_cast<unsigned char>(p[i]), flags));
    } else if (lex_is_back(t)) {
        node->kind = MATCH_BACK;
        node->index = lex_back_index(t);
    } else if (MATCH_KIND kind = simple_kind_of(t)) {
        node->kind = kind;
    } else {
        node->kind = MATCH_CHARACTER;
        node->ch = ere_fold(t, flags);
    }
    *end = nextch(p);
    return node;
}

// The counts of "{m}", "{m,}" or "{m,n}", with p just after the "{"; stores the
// position after the "}" and returns ERE_OK, or returns the code of the fault.
int scan_counts(const char *p, const char **end, MATCH *node) {
    int min = 0, max = 0;
    p = scan_number(p, &min);
    if (!p) return ERE_ERR_REPEAT_MIN;
    max = min;
    if (*p == ',') {
        p++;
        if (*p == '}') {
            max = -1;
        } else {
            p = scan_number(p, &max);
            if (!p) return ERE_ERR_REPEAT_MAX;
        }
    }
    if (*p != '}') return ERE_ERR_REPEAT_UNFINISHED;
    if (unsigned(min) > unsigned(max)) return ERE_ERR_REPEAT_BAD;   // -1 is above any count
    node->min = min;
    node->max = max;
    *end = p + 1;
    return ERE_OK;
}

MATCH *compile_factor(const char *p, const char **end, int flags, int *error, PARSE_DEPTH *depth) {
    MATCH *term = compile_term(p, &p, flags, error, depth);
    if (!term) return nullptr;
    for (int kind; (kind = repeat_type_of(thisch(p))) != NO_REPETITION;) {
        if (too_deep(depth->height + 1)) {
            delete_match(term);
            *error = ERE_ERR_TOO_COMPLEX;
            return nullptr;
        }
        MATCH *node = create_match(error);
        if (!node) {
            delete_match(term);
            return nullptr;
        }
        node->kind = static_cast<MATCH_KIND>(kind);
        p = nextch(p);
        if (kind == MATCH_REPEAT) {
            if (int code = scan_counts(p, &p, node)) {
                delete_match(term);
                ere_free(node);
                *error = code;
                return nullptr;
            }
            node->body = term;
        } else {
            node->child = term;
        }
        term = node;
        depth->height++;
    }
    *end = p;
    return term;
}

// Puts tree and right under a new node of kind, the tree so far as `left`; height is
// the tree's, right_height the right operand's. On failure deletes both.
MATCH *join(MATCH_KIND kind, MATCH *tree, MATCH *right, int *height, int right_height, int *error) {
    int joined = std::max(*height, right_height) + 1;
    if (too_deep(joined)) {
        *error = ERE_ERR_TOO_COMPLEX;
        delete_match(tree);
        delete_match(right);
        return nullptr;
    }
    MATCH *node = join_match(kind, tree, right, error);
    if (node) *height = joined;
    return node;
}

MATCH *compile_factors(const char *p, const char **end, int flags, int *error, PARSE_DEPTH *depth) {
    MATCH *tree = compile_factor(p, &p, flags, error, depth);
    if (!tree) return nullptr;
    int height = depth->height;
    while (!ends_sequence(thisch(p))) {
        MATCH *right = compile_factor(p, &p, flags, error, depth);
        if (!right) {
            delete_match(tree);
            return nullptr;
        }
        tree = join(MATCH_CAT, tree, right, &height, depth->height, error);
        if (!tree) return nullptr;
    }
    depth->height = height;
    *end = p;
    return tree;
}

MATCH *compile_alternation(const char *p, const char **end, int flags, int *error,
                           PARSE_DEPTH *depth) {
    MATCH *tree = compile_factors(p, &p, flags, error, depth);
    if (!tree) return nullptr;
    int height = depth->height;
    while (thisch(p) == LEX_BAR) {
        MATCH *right = compile_factors(nextch(p), &p, flags, error, depth);
        if (!right) {
            delete_match(tree);
            return nullptr;
        }
        tree = join(MATCH_OR, tree, right, &height, depth->height, error);
        if (!tree) return nullptr;
    }
    depth->height = height;
    *end = p;
    return tree;
}

}   // namespace

MATCH *compile_match(const char *p, const char **end, int flags, int *error) {
    PARSE_DEPTH depth{0, 0};
    return compile_alternation(p, end, flags, error, &depth);
}
