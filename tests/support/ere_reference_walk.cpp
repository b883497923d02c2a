// ere_reference_walk.cpp: TEST ORACLE: the plain recursive walk and the match
// operations built on it; see ere_reference_walk.h.
// Invariants: every gate that walk_fsm_gated sets is put back before it returns, and
// every level and count that walk_fsm_ssub and walk_fsm_esub change is undone before
// they return. The gates live in the context, one per edge slot; the automaton is only
// read.
#include "ere_reference_walk.h"

#include <cctype>
#include <cstring>

namespace {

// Finds where a match ends by trying the paths of the automaton depth first. walk_fsm_2 takes the
// edges of a state in list order: one that consumes text calls it again further on, a zero-width
// one goes through walk_fsm_gated, and the sub-expression edges first change the current level. A
// finish state hands its position to finish_test, which keeps the best end and its record. They
// share the context through cx, which walk_fsm has to set first.
struct SUBS_LEVEL {
    ERE_SUBS subs;
    SUBS_LEVEL *outer;
};

struct WALK_CONTEXT {
    const FSM *fsm;
    int flags;
    const unsigned char *text;
    // Tested in finish_test alone; the edges themselves may read on as far as the NUL of the text.
    const unsigned char *limit;
    const unsigned char *best;
    SUBS_LEVEL *level;
    SUBS_LEVEL *root;
    ERE_SUBS *out;
    const char *gate[FSM_MAX_EDGES];   // per edge slot; null when it is on no path
};

WALK_CONTEXT *cx;   // the walk in progress

bool is_word(unsigned b) { return b != 0 && (std::isalnum(int(b)) || b == '_'); }

bool word_start_test(const unsigned char *pos) {
    // pos[-1] is read only past the start of the text. That is the start of the whole text, so a
    // walk begun at offset 3 still sees byte 2.
    return is_word(*pos) && (pos == cx->text || !is_word(pos[-1]));
}

bool word_end_test(const unsigned char *pos) {
    return pos > cx->text && is_word(pos[-1]) && (*pos == 0 || !is_word(*pos));
}

// The text at pos begins with the n bytes at bytes.
bool begins_with(const unsigned char *pos, const unsigned char *bytes, int n) {
    for (int i = 0; i < n; i++)
        if (pos[i] != bytes[i]) return false;   // a NUL of the text ends the comparison
    return true;
}

void walk_fsm_2(const unsigned char *pos, STATE state);

void walk_fsm_gated(const unsigned char *pos, const EDGE *edge) {
    const char *&gate = cx->gate[edge - cx->fsm->edges];
    // Taking the same edge again at the same position would loop without consuming anything, as in
    // a repeated group that can be empty. Putting the old value back afterwards lets another path
    // take the edge here.
    if (gate == reinterpret_cast<const char *>(pos)) return;
    const char *old = gate;
    gate = reinterpret_cast<const char *>(pos);
    walk_fsm_2(pos, edge->to);
    gate = old;
}

void walk_fsm_ssub(const unsigned char *pos, const EDGE *edge) {
    SUBS_LEVEL *l = cx->level;
    // The open entry uses the slot at count, which grows only when the group ends. For a group
    // around ab in xab the offset is 1, and at position 3 walk_fsm_esub makes the length 3 - 1 =
    // 2.
    if (l->subs.count < ERE_MAX_SUBS) l->subs.sub[l->subs.count].offset = int(pos - cx->text);
    SUBS_LEVEL n;
    n.subs.count = 0;
    n.outer = l;
    cx->level = &n;
    walk_fsm_gated(pos, edge);
    cx->level = l;
}

void walk_fsm_esub(const unsigned char *pos, const EDGE *edge) {
    SUBS_LEVEL *n = cx->level;
    SUBS_LEVEL *l = n->outer;
    // What follows the group belongs to the enclosing level. The closed level is entered again on
    // the way back, where the group may still end elsewhere.
    cx->level = l;
    if (l->subs.count < ERE_MAX_SUBS)
        l->subs.sub[l->subs.count].length = int(pos - cx->text) - l->subs.sub[l->subs.count].offset;
    l->subs.count++;
    walk_fsm_gated(pos, edge);
    l->subs.count--;
    cx->level = n;
}

void finish_test(const unsigned char *pos) {
    // On a tie the longest match keeps the record of the first path, the shortest takes that of
    // the last: ends 2, 5, 5 give the first 5, ends 5, 2, 2 the second 2.
    bool accepted = pos <= cx->limit &&
                    (cx->best == nullptr || (!(cx->flags & ERE_SHORTEST) && pos > cx->best) ||
                     ((cx->flags & ERE_SHORTEST) && pos <= cx->best));
    if (!accepted) return;
    cx->best = pos;
    if (cx->out == nullptr) return;
    int count = cx->root->subs.count < 9 ? cx->root->subs.count : 9;
    cx->out->count = count;
    for (int i = 0; i < count; i++) {
        cx->out->sub[i].offset = cx->root->subs.sub[i].offset;
        cx->out->sub[i].length = cx->root->subs.sub[i].length;
    }
}

void walk_fsm_2(const unsigned char *pos, STATE state) {
    const FSM *fsm = cx->fsm;
    if (fsm->state_flags[state] & STATE_FINISH) {
        finish_test(pos);
        // The path stops here even when finish_test refused the end.
        if (cx->flags & ERE_STOP_AT_FINISH) return;
    }
    for (int e = fsm->first_edge[state]; e != -1; e = fsm->edges[e].next) {
        const EDGE *edge = &fsm->edges[e];
        unsigned b = *pos;
        switch (edge->kind) {
        case EDGE_CHARACTER:
            if (b == edge->ch) walk_fsm_2(pos + 1, edge->to);
            break;
        case EDGE_NCHARACTER:
            if (b != 0 && b != edge->ch) walk_fsm_2(pos + 1, edge->to);
            break;
        case EDGE_STRING:
            if (begins_with(pos, edge->str + 1, edge->str[0]))
                walk_fsm_2(pos + edge->str[0], edge->to);
            break;
        case EDGE_DOT:
            if (b != 0) walk_fsm_2(pos + 1, edge->to);
            break;
        case EDGE_CCLASS:
            // The high bit stands for the lowest value: 'A' (65) is bit 0x40 of set[8]. With no
            // test for b != 0 here, a set needs its bit for 0 clear for the walk to stop at the
            // NUL.
            if (edge->set[b / 8] & (0x80 >> (b % 8))) walk_fsm_2(pos + 1, edge->to);
            break;
        case EDGE_WORD:
            if (b != 0 && is_word(b)) walk_fsm_2(pos + 1, edge->to);
            break;
        case EDGE_NWORD:
            if (b != 0 && !is_word(b)) walk_fsm_2(pos + 1, edge->to);
            break;
        case EDGE_DIGIT:
            if (b != 0 && std::isdigit(int(b))) walk_fsm_2(pos + 1, edge->to);
            break;
        case EDGE_NDIGIT:
            if (b != 0 && !std::isdigit(int(b))) walk_fsm_2(pos + 1, edge->to);
            break;
        case EDGE_SPACE:
            if (b != 0 && std::isspace(int(b))) walk_fsm_2(pos + 1, edge->to);
            break;
        case EDGE_NSPACE:
            if (b != 0 && !std::isspace(int(b))) walk_fsm_2(pos + 1, edge->to);
            break;
        case EDGE_START:
            if (pos == cx->text) walk_fsm_gated(pos, edge);
            break;
        case EDGE_END:
            if (b == 0) walk_fsm_gated(pos, edge);
            break;
        case EDGE_WORD_START:
            if (word_start_test(pos)) walk_fsm_gated(pos, edge);
            break;
        case EDGE_WORD_END:
            if (word_end_test(pos)) walk_fsm_gated(pos, edge);
            break;
        case EDGE_NBOUNDARY:
            // Holds between two word characters; between two blanks neither this edge nor
            // EDGE_BOUNDARY is taken.
            if (pos > cx->text && is_word(pos[-1]) && b != 0 && is_word(b))
                walk_fsm_gated(pos, edge);
            break;
        case EDGE_BOUNDARY:
            if (word_start_test(pos) || word_end_test(pos)) walk_fsm_gated(pos, edge);
            break;
        case EDGE_SUB_START: walk_fsm_ssub(pos, edge); break;
        case EDGE_SUB_END: walk_fsm_esub(pos, edge); break;
        case EDGE_BACK: {
            SUBS_LEVEL *l = cx->level;
            int k = edge->index;
            // k counts within the current level, and only closed entries qualify. For a group ab
            // and its back-reference on abab, entry 0 has offset 0 and length 2, so at position 2
            // two bytes compare equal and the walk goes on at 4.
            if (k < l->subs.count) {
                int length = l->subs.sub[k].length;
                if (begins_with(pos, cx->text + l->subs.sub[k].offset, length))
                    walk_fsm_gated(pos + length, edge);
            }
            break;
        }
        default: break;   // EDGE_EPSILON: not in a walked automaton
        }
    }
}

void walk_fsm(const unsigned char *pos, STATE state, WALK_CONTEXT *context) {
    WALK_CONTEXT *outer = cx;
    cx = context;
    walk_fsm_2(pos, state);
    cx = outer;
}

}   // namespace

const char *ere_testing_reference_match_fsm(const FSM *fsm, int flags, const char *text, int start,
                                            int end, STATE start_state, ERE_SUBS *subs) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    SUBS_LEVEL root;
    root.subs.count = 0;
    root.outer = nullptr;
    WALK_CONTEXT context{fsm, flags, bytes, bytes + end, nullptr, &root, &root, subs, {}};
    walk_fsm(bytes + start, start_state, &context);
    return reinterpret_cast<const char *>(context.best);
}

int ere_testing_reference_match(ERE *ere, int flags, const char *text, int start, ERE_SUBS *subs) {
    int end = start + int(std::strlen(text + start));
    const char *p =
        ere_testing_reference_match_fsm(ere->fsm, flags, text, start, end, ere->start, subs);
    return p == nullptr ? -1 : int(p - (text + start));
}

int ere_testing_reference_match_fwd(ERE *ere, int flags, const char *text, int start,
                                    int *match_start, int *match_length, ERE_SUBS *subs) {
    int end = start + int(std::strlen(text + start));
    // i reaches end itself, where a pattern can still match the empty text. The first start that
    // matches wins, even if a later one would match more.
    for (int i = start; i <= end; i++) {
        const char *p =
            ere_testing_reference_match_fsm(ere->fsm, flags, text, i, end, ere->start, subs);
        if (p != nullptr) {
            *match_start = i;
            *match_length = int(p - (text + i));
            return 1;
        }
    }
    return 0;
}

int ere_testing_reference_match_bwd(ERE *ere, int flags, const char *text, int length,
                                    int *match_start, int *match_length, ERE_SUBS *subs) {
    // With step 1 a later start has to end further on; with 0 an equal end is enough. For a+ on
    // baa the longest match stays at start 1 with length 2, the shortest moves to start 2 with
    // length 1.
    int step = (flags & ERE_SHORTEST) ? 0 : 1;
    const char *best = nullptr;
    for (int pos = 0; pos <= length; pos++) {
        // A start that loses must not overwrite subs, so each walk fills its own record.
        ERE_SUBS local;
        const char *p =
            ere_testing_reference_match_fsm(ere->fsm, flags, text, pos, length, ere->start, &local);
        if (p != nullptr && (best == nullptr || p >= best + step)) {
            *match_start = pos;
            *match_length = int(p - (text + pos));
            best = p;
            if (subs != nullptr) {
                subs->count = local.count;
                for (int i = 0; i < local.count; i++) subs->sub[i] = local.sub[i];
            }
        }
    }
    return best != nullptr ? 1 : 0;
}
