// ere_dump.cpp: text renderings of parse trees and automata for tests (format in
// ere_dump.h). Tested by its users, ere_parse_test.cpp and ere_fsm_test.cpp.
#include "ere_dump.h"

#include <cstdio>

namespace {

// One byte, escaped when it is not printable or is one of the bytes in `special`.
std::string byte_text(unsigned c, const char *special) {
    // The space (0x20) falls outside the range and comes out as \x20, so a blank in a dump is a
    // separator and not a byte of the pattern.
    bool plain = c > 0x20 && c < 0x7f && c != '\\';
    for (const char *s = special; *s && plain; s++)
        plain = c != unsigned(static_cast<unsigned char>(*s));
    if (plain) return std::string(1, char(c));
    char hex[8];
    // The escape has two hex digits at least, so a newline becomes \x0a and stays four characters
    // wide beside its neighbours.
    std::snprintf(hex, sizeof hex, "\\x%02x", c);
    return hex;
}

// Renders a string that carries its length in byte 0 and its bytes from index 1 on, so 2, 'a', 'b'
// gives "ab". The loop goes by that length and not by a terminator; length 0 gives an empty pair
// of quotes.
std::string counted_string(const unsigned char *str) {
    std::string text = "\"";
    for (int i = 1; i <= str[0]; i++) text += byte_text(str[i], "\"");
    text += "\"";
    return text;
}

// Names the node kinds that have no operand. Null for the others is how put_tree knows that it
// must go on and print a value or children, so a kind with operands must not be added here.
const char *simple_node_name(MATCH_KIND kind) {
    switch (kind) {
    case MATCH_EMPTY: return "EMPTY";
    case MATCH_WORD: return "WORD";
    case MATCH_NWORD: return "NWORD";
    case MATCH_DIGIT: return "DIGIT";
    case MATCH_NDIGIT: return "NDIGIT";
    case MATCH_SPACE: return "SPACE";
    case MATCH_NSPACE: return "NSPACE";
    case MATCH_DOT: return "DOT";
    case MATCH_START: return "START";
    case MATCH_END: return "END";
    case MATCH_WORD_START: return "WORD_START";
    case MATCH_WORD_END: return "WORD_END";
    case MATCH_NBOUNDARY: return "NBOUNDARY";
    case MATCH_BOUNDARY: return "BOUNDARY";
    default: return nullptr;
    }
}

// The same split for edges: null sends put_edge on to the kinds that carry a byte, string, class
// or group index.
const char *simple_edge_name(EDGE_KIND kind) {
    switch (kind) {
    case EDGE_DOT: return "dot";
    case EDGE_WORD: return "\\w";
    case EDGE_NWORD: return "\\W";
    case EDGE_DIGIT: return "\\d";
    case EDGE_NDIGIT: return "\\D";
    case EDGE_SPACE: return "\\s";
    case EDGE_NSPACE: return "\\S";
    case EDGE_EPSILON: return "eps";
    case EDGE_START: return "^";
    case EDGE_END: return "$";
    case EDGE_WORD_START: return "\\<";
    case EDGE_WORD_END: return "\\>";
    case EDGE_NBOUNDARY: return "\\B";
    case EDGE_BOUNDARY: return "\\y";
    case EDGE_SUB_START: return "(";
    case EDGE_SUB_END: return ")";
    default: return nullptr;
    }
}

}   // namespace

// Walks the 256 members once, taking a whole run of neighbours at a time, so the text is in
// ascending order whatever way the set was built.
std::string ere_dump_cclass(const unsigned char *set) {
    std::string text = "[";
    for (unsigned c = 0; c < 256;) {
        if (!cclass_has(set, c)) {
            c++;
            continue;
        }
        // The inner loop leaves last on the final member of the run; its bound comes first, so
        // that member 256 is never asked for.
        unsigned last = c;
        while (last + 1 < 256 && cclass_has(set, last + 1)) last++;
        // A member "-" or "]" is escaped, so a bare "-" in the text can only mean a run.
        text += byte_text(c, "-]");
        // With c at 'a': last at 'a' gives a, at 'b' gives ab, at 'c' gives a-c. The dash needs
        // three members, the second byte needs two.
        if (last >= c + 2) text += "-";
        if (last >= c + 1) text += byte_text(last, "-]");
        c = last + 1;
    }
    text += "]";
    return text;
}

namespace {

// Appends are used throughout: they keep the text in one buffer.
void put_tree(std::string &out, const MATCH *node) {
    // Kinds without an operand are finished here; the switch below sees only the rest.
    if (const char *name = simple_node_name(node->kind)) {
        out += name;
        return;
    }
    switch (node->kind) {
    case MATCH_CHARACTER:
        out += "CHAR ";
        out += byte_text(unsigned(node->ch), "");
        return;
    case MATCH_NCHARACTER:
        out += "NCHAR ";
        out += byte_text(unsigned(node->ch), "");
        return;
    case MATCH_STRING:
        out += "STRING ";
        out += counted_string(node->str);
        return;
    case MATCH_CCLASS:
        out += "CCLASS ";
        out += ere_dump_cclass(node->set);
        return;
    case MATCH_BACK:
        out += "BACK ";
        // The index counts from 0 while a pattern counts groups from 1, so index 0 prints as BACK
        // 1.
        out += std::to_string(node->index + 1);
        return;
    // These four kinds leave the switch to share the tail that prints child and the closing
    // parenthesis. Every other case must return, or it would run into that tail.
    case MATCH_QUERY: out += "QUERY("; break;
    case MATCH_PLUS: out += "PLUS("; break;
    case MATCH_STAR: out += "STAR("; break;
    case MATCH_SUB: out += "SUB("; break;
    case MATCH_REPEAT:
        out += "REPEAT{";
        out += std::to_string(node->min);
        out += ",";
        // A negative maximum stands for no upper bound and leaves the place after the comma empty,
        // as in REPEAT{2,}(x).
        if (node->max >= 0) out += std::to_string(node->max);
        out += "}(";
        // A repeat keeps its operand in body, not in child, so it can't use the shared tail.
        put_tree(out, node->body);
        out += ")";
        return;
    case MATCH_OR:
    case MATCH_CAT:
        out += node->kind == MATCH_OR ? "OR(" : "CAT(";
        put_tree(out, node->left);
        out += ",";
        put_tree(out, node->right);
        out += ")";
        return;
    default:
        // An unknown kind shows its number, so a failing comparison tells which kind turned up.
        out += "?";
        out += std::to_string(int(node->kind));
        return;
    }
    put_tree(out, node->child);   // the one-child kinds
    out += ")";
}

void put_edge(std::string &out, const EDGE &edge) {
    if (const char *name = simple_edge_name(edge.kind)) {
        out += name;
    } else if (edge.kind == EDGE_CHARACTER || edge.kind == EDGE_NCHARACTER) {
        out += edge.kind == EDGE_NCHARACTER ? "~'" : "'";
        out += byte_text(edge.ch, "'");
        out += "'";
    } else if (edge.kind == EDGE_STRING) {
        out += counted_string(edge.str);
    } else if (edge.kind == EDGE_CCLASS) {
        out += ere_dump_cclass(edge.set);
    } else if (edge.kind == EDGE_BACK) {
        out += "\\";
        out += std::to_string(edge.index + 1);
    } else {
        out += "?";
        out += std::to_string(int(edge.kind));
    }
    // The ">" comes after every kind, also after one that contains it: a word end leading to state
    // 2 reads \>>2.
    out += ">";
    out += std::to_string(edge.to);
}

}   // namespace

std::string ere_dump_tree(const MATCH *node) {
    std::string text;
    put_tree(text, node);
    return text;
}

std::string ere_dump_edge(const EDGE &edge) {
    std::string text;
    put_edge(text, edge);
    return text;
}

// Goes through the states by number and not along the edges, so states that nothing leads to are
// shown too, and an automaton without states gives an empty string.
std::string ere_dump_fsm(const FSM *fsm) {
    std::string text;
    for (STATE s = 0; s < fsm->n_states; s++) {
        if (s > 0) text += " ";
        text += std::to_string(s);
        if (fsm->state_flags[s] & STATE_FINISH) text += "F";
        if (fsm->state_flags[s] & STATE_ON_PATH) text += "P";
        if (fsm->state_flags[s] & STATE_REACHABLE) text += "R";
        text += "{";
        // Edges of a state form a list linked by index through next, ended by a negative index.
        // The dump keeps list order, which need not be the order of the edges array, so tests that
        // compare it depend on how edges were linked.
        for (int e = fsm->first_edge[s]; e >= 0; e = fsm->edges[e].next) {
            if (e != fsm->first_edge[s]) text += ",";
            put_edge(text, fsm->edges[e]);
        }
        text += "}";
    }
    return text;
}

namespace {

std::string error_text(int error) {
    std::string text = "error ";
    text += std::to_string(error);
    return text;
}

}   // namespace

std::string ere_dump_parse(const char *pattern, int flags) {
    int error = 0;
    const char *end = nullptr;
    MATCH *tree = compile_match(pattern, &end, flags, &error);
    if (!tree) return error_text(error);
    std::string text = ere_dump_tree(tree);
    delete_match(tree);
    return text;
}

// Stops before the later steps of compilation and shows what the builder alone made of the tree.
// After a successful parse all outcomes run to the common end, where both the automaton and the
// tree are released.
std::string ere_dump_nfa(const char *pattern, int flags) {
    int error = 0;
    const char *end = nullptr;
    MATCH *tree = compile_match(pattern, &end, flags, &error);
    if (!tree) return error_text(error);
    FSM *fsm = create_fsm(&error);
    std::string text;
    STATE start = -1, finish = -1;
    if (!fsm) {
        text = error_text(error);
    } else if (!make_fsm_from_match(tree, fsm, &start, &finish)) {
        // The builder tells only success or failure, so the code for the failure is supplied here.
        text = error_text(ERE_ERR_TOO_COMPLEX);
    } else {
        text = std::to_string(start);
        text += ",";
        text += std::to_string(finish);
        text += " n_edges ";
        text += std::to_string(fsm->n_edges);
        text += ": ";
        text += ere_dump_fsm(fsm);
    }
    ere_free(fsm);
    delete_match(tree);
    return text;
}

// Shows the automaton that ere_compile leaves for matching. No finish state is printed beside the
// start; finish states are recognised by their F flag.
std::string ere_dump_compiled(const char *pattern, int flags) {
    int error = 0;
    ERE *ere = ere_compile(pattern, flags, &error);
    if (!ere) return error_text(error);
    std::string text = "start ";
    text += std::to_string(ere->start);
    text += " n_edges ";
    text += std::to_string(ere->fsm->n_edges);
    text += ": ";
    text += ere_dump_fsm(ere->fsm);
    // The text must be complete by now, since the dump reads the automaton through ere.
    ere_discard(ere);
    return text;
}
