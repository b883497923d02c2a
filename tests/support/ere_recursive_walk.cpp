// ere_recursive_walk.cpp: the automaton walk written as the plain recursion that the
// library's walk.cpp unrolls onto an explicit stack; see ere_recursive_walk.h.
// Invariants: as walk.cpp (gates null between walks, levels undone on the way back),
// with each level living in the frame of the call that opened it.
#include "ere_recursive_walk.h"

#include <cstring>

namespace {

// The groups closed so far at one nesting depth, with a link to the level around it. In subs, the
// slot at index count may already hold the offset of a group that is still open; its length is
// filled in when the group closes.
struct RECURSIVE_LEVEL {
    ERE_SUBS subs;
    RECURSIVE_LEVEL *outer;
};

// State shared by all calls of one walk. limit is the last position where a match may end, best is
// null until a finish is accepted, level is the innermost open group's level, and root is the one
// whose groups are reported.
struct RECURSIVE_CONTEXT {
    FSM *fsm;
    int flags;
    const char *text, *limit, *best;
    RECURSIVE_LEVEL *level, *root;
    ERE_SUBS *out;
};

void walk_state(RECURSIVE_CONTEXT *cx, const char *pos, STATE state);

bool word_at(const char *p) { return ere_is_word(static_cast<unsigned char>(*p)); }
// The comparison keeps the look back from reading before the text. It uses the beginning of the
// text, not the start offset, so a walk begun at offset 3 still sees byte 2.
bool word_before(const RECURSIVE_CONTEXT *cx, const char *p) {
    return p > cx->text && word_at(p - 1);
}

// Follows an edge that may consume nothing. An edge already open at this position is refused,
// which ends loops of empty steps. The old gate is put back because the same edge can be open
// further up at an earlier position: opened at 0 and again at 1, it must return to 0.
void walk_gated(RECURSIVE_CONTEXT *cx, const char *pos, EDGE *edge) {
    if (edge->gate == pos) return;
    const char *old = edge->gate;
    edge->gate = pos;
    walk_state(cx, pos, edge->to);
    edge->gate = old;
}

// Notes where the group begins in the outer level, then walks on with a fresh level, so nested
// groups count from 0 again. Groups past ERE_MAX_SUBS are walked but not stored.
void walk_sub_start(RECURSIVE_CONTEXT *cx, const char *pos, EDGE *edge) {
    RECURSIVE_LEVEL *outer = cx->level;
    if (outer->subs.count < ERE_MAX_SUBS)
        outer->subs.sub[outer->subs.count].offset = int(pos - cx->text);
    RECURSIVE_LEVEL inner;
    inner.subs.count = 0;
    inner.outer = outer;
    cx->level = &inner;
    walk_gated(cx, pos, edge);
    // inner dies with this call, so level must leave it before the return.
    cx->level = outer;
}

// Closes the group in the outer level: opened at offset 2 and closed at position 5, it gets length
// 3. Afterwards the count drops and the inner level comes back, so another path can close the same
// group elsewhere, using the offset still in its slot. The inner level is alive here because the
// walk_sub_start call that owns it has not returned.
void walk_sub_end(RECURSIVE_CONTEXT *cx, const char *pos, EDGE *edge) {
    RECURSIVE_LEVEL *inner = cx->level;
    RECURSIVE_LEVEL *outer = inner->outer;
    cx->level = outer;
    ERE_SUBS &subs = outer->subs;
    if (subs.count < ERE_MAX_SUBS)
        subs.sub[subs.count].length = int(pos - cx->text) - subs.sub[subs.count].offset;
    subs.count++;
    walk_gated(cx, pos, edge);
    subs.count--;
    cx->level = inner;
}

void walk_state(RECURSIVE_CONTEXT *cx, const char *pos, STATE state) {
    if (cx->fsm->state_flags[state] & STATE_FINISH) {
        // For the longest match only a later end replaces best, so among paths of equal length the
        // first one's groups stay. With ERE_SHORTEST an equal end replaces it too, so there the
        // last one's groups stay.
        if (pos <= cx->limit &&
            (cx->best == nullptr ||
             ((cx->flags & ERE_SHORTEST) ? pos <= cx->best : pos > cx->best))) {
            cx->best = pos;
            if (cx->out != nullptr) {
                const ERE_SUBS &root = cx->root->subs;
                // The count goes on rising past ERE_MAX_SUBS, so it is cut to the slots that
                // exist.
                cx->out->count = root.count < ERE_MAX_SUBS ? root.count : ERE_MAX_SUBS;
                for (int i = 0; i < cx->out->count; i++) cx->out->sub[i] = root.sub[i];
            }
        }
        // Without this flag the walk goes on from a finish state, since its edges may lead to a
        // longer match.
        if (cx->flags & ERE_STOP_AT_FINISH) return;
    }
    for (int slot = cx->fsm->first_edge[state]; slot != -1; slot = cx->fsm->edges[slot].next) {
        EDGE *edge = &cx->fsm->edges[slot];
        unsigned b = static_cast<unsigned char>(*pos);
        bool word_start = word_at(pos) && !word_before(cx, pos);
        bool word_end = word_before(cx, pos) && !word_at(pos);
        switch (edge->kind) {
        case EDGE_CHARACTER: if (b == edge->ch) walk_state(cx, pos + 1, edge->to); break;
        // The negated kinds need the test for 0: the terminator would otherwise satisfy them and
        // the walk would step past the end of the text.
        case EDGE_NCHARACTER: if (b != 0 && b != edge->ch) walk_state(cx, pos + 1, edge->to); break;
        case EDGE_STRING:
            // strncmp stops at the text's terminator, so a string longer than the remaining text
            // fails without reading beyond it.
            if (std::strncmp(pos, reinterpret_cast<const char *>(edge->str + 1), edge->str[0]) == 0)
                walk_state(cx, pos + edge->str[0], edge->to);
            break;
        case EDGE_DOT: if (b != 0) walk_state(cx, pos + 1, edge->to); break;
        case EDGE_CCLASS: if (cclass_has(edge->set, b)) walk_state(cx, pos + 1, edge->to); break;
        case EDGE_WORD: if (b != 0 && ere_is_word(b)) walk_state(cx, pos + 1, edge->to); break;
        case EDGE_NWORD: if (b != 0 && !ere_is_word(b)) walk_state(cx, pos + 1, edge->to); break;
        case EDGE_DIGIT: if (b != 0 && ere_is_digit(b)) walk_state(cx, pos + 1, edge->to); break;
        case EDGE_NDIGIT: if (b != 0 && !ere_is_digit(b)) walk_state(cx, pos + 1, edge->to); break;
        case EDGE_SPACE: if (b != 0 && ere_is_space(b)) walk_state(cx, pos + 1, edge->to); break;
        case EDGE_NSPACE: if (b != 0 && !ere_is_space(b)) walk_state(cx, pos + 1, edge->to); break;
        // Only the beginning of the text counts, so a walk started at a later offset does not
        // satisfy this edge there.
        case EDGE_START: if (pos == cx->text) walk_gated(cx, pos, edge); break;
        // The end is the terminator and not limit, so a match cut short by limit does not satisfy
        // this edge.
        case EDGE_END: if (b == 0) walk_gated(cx, pos, edge); break;
        case EDGE_WORD_START: if (word_start) walk_gated(cx, pos, edge); break;
        case EDGE_WORD_END: if (word_end) walk_gated(cx, pos, edge); break;
        case EDGE_NBOUNDARY:
            // Holds only between two word bytes: at offset 1 of "ab", but not between two blanks.
            if (word_before(cx, pos) && word_at(pos)) walk_gated(cx, pos, edge);
            break;
        case EDGE_BOUNDARY: if (word_start || word_end) walk_gated(cx, pos, edge); break;
        case EDGE_SUB_START: walk_sub_start(cx, pos, edge); break;
        case EDGE_SUB_END: walk_sub_end(cx, pos, edge); break;
        // Refers to a closed group of the current level and fails while that group is not closed.
        // An empty group consumes nothing, so the step must go through the gate.
        case EDGE_BACK: {
            const ERE_SUBS &subs = cx->level->subs;
            int k = edge->index;
            if (k < subs.count &&
                std::strncmp(pos, cx->text + subs.sub[k].offset, size_t(subs.sub[k].length)) == 0)
                walk_gated(cx, pos + subs.sub[k].length, edge);
            break;
        }
        default: break;
        }
    }
}

}  // namespace

// Returns where the chosen match ends, or null for none, in which case subs is left untouched. The
// text must be terminated by NUL: end bounds where a match may finish, not how far the walk reads.
const char *ere_testing_recursive_match_fsm(FSM *fsm, int flags, const char *text, int start,
                                            int end, STATE start_state, ERE_SUBS *subs) {
    RECURSIVE_LEVEL root;
    root.subs.count = 0;
    root.outer = nullptr;
    RECURSIVE_CONTEXT cx{fsm, flags, text, text + end, nullptr, &root, &root, subs};
    walk_state(&cx, text + start, start_state);
    return cx.best;
}
