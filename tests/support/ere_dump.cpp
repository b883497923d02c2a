// ere_dump.cpp: text renderings of parse trees and automata for tests (format in
// ere_dump.h). Tested by its users, ere_parse_test.cpp and ere_fsm_test.cpp.
#include "ere_dump.h"

#include <cstdio>

namespace {

// One byte, escaped when it is not printable or is one of the bytes in `special`.
std::string byte_text(unsigned c, const char *special) {
    bool plain = c > 0x20 && c < 0x7f && c != '\\';
    for (const char *s = special; *s && plain; s++) plain = c != unsigned(static_cast<unsigned char>(*s));
    if (plain) return std::string(1, char(c));
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02x", c);
    return hex;
}

std::string counted_string(const unsigned char *str) {
    std::string text = "\"";
    for (int i = 1; i <= str[0]; i++) text += byte_text(str[i], "\"");
    return text + "\"";
}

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

}  // namespace

std::string ere_dump_cclass(const unsigned char *set) {
    std::string text = "[";
    for (unsigned c = 0; c < 256;) {
        if (!cclass_has(set, c)) {
            c++;
            continue;
        }
        unsigned last = c;
        while (last + 1 < 256 && cclass_has(set, last + 1)) last++;
        text += byte_text(c, "-]");
        if (last >= c + 2) text += "-";
        if (last >= c + 1) text += byte_text(last, "-]");
        c = last + 1;
    }
    return text + "]";
}

std::string ere_dump_tree(const MATCH *node) {
    if (const char *name = simple_node_name(node->kind)) return name;
    switch (node->kind) {
    case MATCH_CHARACTER: return "CHAR " + byte_text(unsigned(node->ch), "");
    case MATCH_NCHARACTER: return "NCHAR " + byte_text(unsigned(node->ch), "");
    case MATCH_STRING: return "STRING " + counted_string(node->str);
    case MATCH_CCLASS: return "CCLASS " + ere_dump_cclass(node->set);
    case MATCH_BACK: return "BACK " + std::to_string(node->index + 1);
    case MATCH_QUERY: return "QUERY(" + ere_dump_tree(node->child) + ")";
    case MATCH_PLUS: return "PLUS(" + ere_dump_tree(node->child) + ")";
    case MATCH_STAR: return "STAR(" + ere_dump_tree(node->child) + ")";
    case MATCH_SUB: return "SUB(" + ere_dump_tree(node->child) + ")";
    case MATCH_REPEAT:
        return "REPEAT{" + std::to_string(node->min) + "," + (node->max < 0 ? "" : std::to_string(node->max)) +
               "}(" + ere_dump_tree(node->body) + ")";
    case MATCH_OR: return "OR(" + ere_dump_tree(node->left) + "," + ere_dump_tree(node->right) + ")";
    case MATCH_CAT: return "CAT(" + ere_dump_tree(node->left) + "," + ere_dump_tree(node->right) + ")";
    default: return "?" + std::to_string(int(node->kind));
    }
}

std::string ere_dump_edge(const EDGE &edge) {
    std::string kind;
    if (const char *name = simple_edge_name(edge.kind))
        kind = name;
    else if (edge.kind == EDGE_CHARACTER)
        kind = "'" + byte_text(edge.ch, "'") + "'";
    else if (edge.kind == EDGE_NCHARACTER)
        kind = "~'" + byte_text(edge.ch, "'") + "'";
    else if (edge.kind == EDGE_STRING)
        kind = counted_string(edge.str);
    else if (edge.kind == EDGE_CCLASS)
        kind = ere_dump_cclass(edge.set);
    else if (edge.kind == EDGE_BACK)
        kind = "\\" + std::to_string(edge.index + 1);
    else
        kind = "?" + std::to_string(int(edge.kind));
    return kind + ">" + std::to_string(edge.to);
}

std::string ere_dump_fsm(const FSM *fsm) {
    std::string text;
    for (STATE s = 0; s < fsm->n_states; s++) {
        if (s > 0) text += " ";
        text += std::to_string(s);
        if (fsm->state_flags[s] & STATE_FINISH) text += "F";
        if (fsm->state_flags[s] & STATE_ON_PATH) text += "P";
        if (fsm->state_flags[s] & STATE_REACHABLE) text += "R";
        text += "{";
        for (int e = fsm->first_edge[s]; e >= 0; e = fsm->edges[e].next) {
            if (e != fsm->first_edge[s]) text += ",";
            text += ere_dump_edge(fsm->edges[e]);
        }
        text += "}";
    }
    return text;
}

std::string ere_dump_parse(const char *pattern, int flags) {
    int error = 0;
    const char *end = nullptr;
    MATCH *tree = compile_match(pattern, &end, flags, &error);
    if (!tree) return "error " + std::to_string(error);
    std::string text = ere_dump_tree(tree);
    delete_match(tree);
    return text;
}

std::string ere_dump_nfa(const char *pattern, int flags) {
    int error = 0;
    const char *end = nullptr;
    MATCH *tree = compile_match(pattern, &end, flags, &error);
    if (!tree) return "error " + std::to_string(error);
    FSM *fsm = create_fsm(&error);
    std::string text = "error 1";
    STATE start = -1, finish = -1;
    if (fsm && make_fsm_from_match(tree, fsm, &start, &finish))
        text = std::to_string(start) + "," + std::to_string(finish) + " n_edges " + std::to_string(fsm->n_edges) +
               ": " + ere_dump_fsm(fsm);
    else if (fsm)
        text = "error " + std::to_string(ERE_ERR_TOO_COMPLEX);
    ere_free(fsm);
    delete_match(tree);
    return text;
}

std::string ere_dump_compiled(const char *pattern, int flags) {
    int error = 0;
    ERE *ere = ere_compile(pattern, flags, &error);
    if (!ere) return "error " + std::to_string(error);
    std::string text = "start " + std::to_string(ere->start) + " n_edges " + std::to_string(ere->fsm->n_edges) +
                       ": " + ere_dump_fsm(ere->fsm);
    ere_discard(ere);
    return text;
}
