// walk.cpp: the reference engine: an exhaustive depth-first walk of the epsilon-free
// automaton from one start position. It follows every path the text allows, remembers
// the furthest (or, with ERE_SHORTEST, the nearest) end at which the pattern is
// complete, and the sub-expression record of the path that chose that end.
// Exported to the library: match_fsm and match_fsm_record (ere_internal.h).
//
// The walk is a backtracking search written as a loop over an explicit stack: one
// WALK_FRAME per edge on the current path, pushed when the edge is taken and popped
// (undoing what taking it changed) when every edge of the state it led to has been
// tried. The order of exploration is that of the plain recursion "for each edge of the
// state, front of the list first: if its test holds, walk on from its target"; the
// explicit stack only keeps deep paths off the machine stack. A path can hold
// (text length + 1) * (zero-width edges + 1) edges, millions for a 2000-byte text, far
// more frames than a thread's stack holds: 'a(\B{240}a)*' on 2000 bytes of 'a' already
// holds 485,760 edges on one path (15.5 MB here at 32 bytes a frame; about 100 MB of
// machine stack for a walk that recurses per edge).
//
// Invariants:
//  - The context is passed down, never global, and the automaton is only read: one
//    automaton can be walked by several threads at once, each with gates of its own.
//  - A zero-width edge (kinds EDGE_START .. EDGE_BACK) has gates[slot] == p while it is
//    on the current path at position p; this stops every cycle of edges that consume
//    nothing after one pass per position. Every gate is null again when match_fsm returns.
//  - Sub-expression levels form a stack parallel to the frames: an EDGE_SUB_START frame
//    owns the level it opened, which ends when that frame is popped.
//  - The stacks start in match_fsm's frame and move to the heap only when a path
//    outgrows them; if the heap refuses, that path is followed no deeper.
//
// match_fsm_record is the same walk aimed at an end known in advance (the fast engine's
// answer): it stops at the path whose record the full walk would leave, and it takes an
// edge only when a path from there can still end at the target (aim.cpp tells, for the
// gates as they are), so it never backs out of a frame without having met that path:
// its time is the length of the path times the cost of the tests, polynomial in pattern
// and text. A back-reference makes the paths from a state depend on the record so far:
// automata with EDGE_BACK keep the full walk.
//  - Longest: the full walk keeps the first path (in walk order) reaching the furthest
//    end; the aimed walk stops at it.
//  - Shortest: the full walk keeps the last path reaching the nearest end, since an
//    equal end replaces the record. Trying each state's edges last first, and a frame's
//    own finish test after its subtree, meets that path first.
// Tested by ere_walk_test.cpp (through the match operations) and ere_walk_oracle_test.cpp
// (against a plain recursive walk, records and gates included).
#include <climits>
#include <cstring>

#include "ere_internal.h"

namespace {

// One nesting level of sub-expressions on the current path.
struct SUBS_LEVEL {
    ERE_SUBS subs;   // count closed so far at this level, in closing order (may exceed 9:
                     // only the first ERE_MAX_SUBS have pairs); pairs above count are stale
    int outer;       // index of the level that was current when this one opened; -1 at root
};

// One edge taken on the current path, and where it led.
struct WALK_FRAME {
    const char *pos;        // text position in `state`
    const char *old_gate;   // gate of edge `via` before it was taken (zero-width kinds)
    STATE state;            // the state the edge led to
    int next;               // slot of the next edge of `state` to try; -1 when done
    int via;                // slot of the zero-width edge taken into `state`; -1 when a
                            // consuming edge led here (nothing to undo) and in the first frame
    int old_level;          // current level before `via` was taken (sub-expression kinds)
};

constexpr int WALK_LOCAL_FRAMES = 256;   // frames kept in match_fsm's own storage
constexpr int WALK_LOCAL_LEVELS = 16;    // levels likewise

struct WALK_CONTEXT {
    const FSM *fsm;       // the epsilon-free automaton
    const char **gates;   // per edge slot: the position where it is on the current path
    int flags;            // ERE_SHORTEST, ERE_STOP_AT_FINISH; other bits ignored
    const char *text;     // base of all offsets; EDGE_START holds only here
    const char *limit;    // no accepted match ends after this
    const char *best;     // end of the best match so far; null while none
    int level;            // index of the innermost open level on the current path
    ERE_SUBS *out;        // the caller's record, or null
    WALK_FRAME *frames;   // frames[0 .. n_frames-1]: the current path
    int n_frames, frame_capacity;
    SUBS_LEVEL *levels;   // levels[0] is the root level, for the whole pattern
    int n_levels, level_capacity;
    WALK_FRAME *local_frames;   // the first blocks, in match_fsm's frame (never freed)
    SUBS_LEVEL *local_levels;
    // The aimed walk only (match_fsm_record); target is null in the full walk.
    const char *target;      // the end whose path is wanted
    bool found;              // that path has been met: the walk winds up
    bool last_first;         // edges tried from the end of each list (ERE_SHORTEST)
    const int *first_slot;   // per state: its first edge in the order tried
    const int *next_slot;    // per slot: the next edge in that order, when last_first
    WALK_AIM *aim;           // where a path to target goes on
};

// Makes room for one more item on a stack whose first block is `local`: doubles the
// block on the heap when it is full. False when the heap refuses (nothing changes).
template <typename ITEM>
bool reserve_one(ITEM *&items, int count, int &capacity, ITEM *local) {
    if (count < capacity) return true;
    if (capacity > INT_MAX / 2) return false;
    ITEM *bigger = static_cast<ITEM *>(ere_malloc(sizeof(ITEM) * size_t(capacity) * 2));
    if (bigger == nullptr) return false;
    std::memcpy(bigger, items, sizeof(ITEM) * size_t(count));
    if (items != local) ere_free(items);
    items = bigger;
    capacity *= 2;
    return true;
}

int next_of(const WALK_CONTEXT *cx, int slot) {
    return cx->last_first ? cx->next_slot[slot] : cx->fsm->edges[slot].next;
}

// The current path's record (the root level's) into the caller's.
void copy_record(WALK_CONTEXT *cx) {
    const ERE_SUBS &root = cx->levels[0].subs;
    int count = root.count < ERE_MAX_SUBS ? root.count : ERE_MAX_SUBS;
    cx->out->count = count;
    for (int i = 0; i < count; i++) cx->out->sub[i] = root.sub[i];
}

// The aimed walk has met its path.
void keep_record(WALK_CONTEXT *cx) {
    copy_record(cx);
    cx->found = true;
}

bool is_word_at(const char *p) { return ere_is_word(static_cast<unsigned char>(*p)); }

// The word tests read the byte before pos; the text's first byte counts as preceded by
// a non-word byte.
bool word_before(const char *text, const char *pos) { return pos > text && is_word_at(pos - 1); }

bool word_start_holds(const char *text, const char *pos) {
    return is_word_at(pos) && !word_before(text, pos);
}

// A NUL is not a word byte, so "NUL or not a word character" is just "not a word byte".
bool word_end_holds(const char *text, const char *pos) {
    return word_before(text, pos) && !is_word_at(pos);
}

// Step into `state` at `pos`, through the zero-width edge slot `via` or (-1) otherwise:
// push its frame and apply the finish test. False when no frame could be had, or when
// the aimed walk knows that no path from there reaches its target (for a frame entered
// by consuming text, no gate is set at its position: the table answers).
bool walk_fsm_2(WALK_CONTEXT *cx, const char *pos, STATE state, int via, const char *old_gate,
                int old_level) {
    if (cx->target != nullptr && (pos > cx->target || (via < 0 && !aim_live(cx->aim, state, pos))))
        return false;
    if (!reserve_one(cx->frames, cx->n_frames, cx->frame_capacity, cx->local_frames)) return false;
    const FSM *fsm = cx->fsm;
    WALK_FRAME *frame = &cx->frames[cx->n_frames++];
    *frame = WALK_FRAME{pos, old_gate, state, cx->first_slot[state], via, old_level};
    if (!(fsm->state_flags[state] & STATE_FINISH)) return true;
    if (cx->target != nullptr) {
        if (pos == cx->target && !cx->last_first) keep_record(cx);
    } else if (pos <= cx->limit &&
               (cx->best == nullptr ||
                ((cx->flags & ERE_SHORTEST) ? pos <= cx->best : pos > cx->best))) {
        cx->best = pos;
        if (cx->out != nullptr) copy_record(cx);
    }
    // No path goes beyond a finish state, accepted or not.
    if (cx->flags & ERE_STOP_AT_FINISH) frame->next = -1;
    return true;
}

// Take the zero-width edge `slot` to its target at `pos`, unless it is already on the
// current path at this very position. False when it was not taken.
bool walk_fsm_gated(WALK_CONTEXT *cx, const char *pos, int slot, int old_level) {
    const char *&gate = cx->gates[slot];
    if (gate == pos) return false;
    const char *old_gate = gate;
    if (!walk_fsm_2(cx, pos, cx->fsm->edges[slot].to, slot, old_gate, old_level)) return false;
    gate = pos;
    return true;
}

// An EDGE_SUB_START edge: a sub-expression opens at pos, in a level of its own.
void walk_fsm_ssub(WALK_CONTEXT *cx, const char *pos, int slot) {
    int outer = cx->level;
    ERE_SUBS &subs = cx->levels[outer].subs;
    // The entry this sub-expression becomes at the outer level when it closes.
    if (subs.count < ERE_MAX_SUBS) subs.sub[subs.count].offset = int(pos - cx->text);
    if (!reserve_one(cx->levels, cx->n_levels, cx->level_capacity, cx->local_levels)) return;
    SUBS_LEVEL &inner = cx->levels[cx->n_levels];
    inner.subs.count = 0;
    inner.outer = outer;
    cx->level = cx->n_levels++;
    if (!walk_fsm_gated(cx, pos, slot, outer)) {
        cx->n_levels--;
        cx->level = outer;
    }
}

// An EDGE_SUB_END edge: the innermost open sub-expression closes at pos and becomes the
// next entry of the level it opened in.
void walk_fsm_esub(WALK_CONTEXT *cx, const char *pos, int slot) {
    int inner = cx->level;
    int outer = cx->levels[inner].outer;
    cx->level = outer;
    ERE_SUBS &subs = cx->levels[outer].subs;
    if (subs.count < ERE_MAX_SUBS)
        subs.sub[subs.count].length = int(pos - cx->text) - subs.sub[subs.count].offset;
    subs.count++;
    if (!walk_fsm_gated(cx, pos, slot, inner)) {
        subs.count--;
        cx->level = inner;
    }
}

// Apply the test of edge `slot` at pos and, when it holds, take the edge.
void take_edge(WALK_CONTEXT *cx, const char *pos, int slot) {
    const EDGE *edge = &cx->fsm->edges[slot];
    if (edge->kind == EDGE_BACK) {
        // Back-references see only the sub-expressions closed at the current level.
        const ERE_SUBS &subs = cx->levels[cx->level].subs;
        int k = edge->index;
        if (k >= subs.count) return;
        size_t n = size_t(subs.sub[k].length);
        if (std::strncmp(pos, cx->text + subs.sub[k].offset, n) == 0)
            walk_fsm_gated(cx, pos + n, slot, 0);
        return;
    }
    int n = edge_advance(edge, cx->text, pos);
    if (n < 0) return;
    if (edge->kind == EDGE_SUB_START) {
        walk_fsm_ssub(cx, pos, slot);
    } else if (edge->kind == EDGE_SUB_END) {
        walk_fsm_esub(cx, pos, slot);
    } else if (edge->kind >= EDGE_START) {
        walk_fsm_gated(cx, pos, slot, 0);
    } else {
        walk_fsm_2(cx, pos + n, edge->to, -1, nullptr, 0);
    }
}

// Pop the top frame and undo what taking its edge changed.
void back_out(WALK_CONTEXT *cx) {
    const WALK_FRAME &frame = cx->frames[--cx->n_frames];
    if (frame.via < 0) return;
    const EDGE *edge = &cx->fsm->edges[frame.via];
    cx->gates[frame.via] = frame.old_gate;
    if (edge->kind == EDGE_SUB_START) {
        cx->n_levels--;
        cx->level = frame.old_level;
    } else if (edge->kind == EDGE_SUB_END) {
        cx->levels[cx->level].subs.count--;
        cx->level = frame.old_level;
    }
}

// Walk every path from `state` at `pos` to its end.
void walk_fsm(WALK_CONTEXT *cx, const char *pos, STATE state) {
    walk_fsm_2(cx, pos, state, -1, nullptr, 0);   // fits the local block: cannot fail
    while (cx->n_frames > 0) {
        WALK_FRAME *top = &cx->frames[cx->n_frames - 1];
        if (top->next < 0 || cx->found) {
            // Last-first order: a frame's own finish test comes after its subtree.
            if (cx->last_first && !cx->found && top->pos == cx->target &&
                (cx->fsm->state_flags[top->state] & STATE_FINISH))
                keep_record(cx);
            back_out(cx);
            continue;
        }
        int slot = top->next;
        top->next = next_of(cx, slot);
        int depth = cx->n_frames;
        take_edge(cx, top->pos, slot);   // may push a frame (and move the stack)
        if (cx->target != nullptr && cx->n_frames > depth && !cx->found) {
            // A frame entered by a zero-width edge is checked once its gate is set, so
            // that the search sees the path as it is; one entered by consuming text was
            // checked before it was pushed.
            WALK_FRAME *pushed = &cx->frames[cx->n_frames - 1];
            if (pushed->via >= 0 && !aim_reaches(cx->aim, pushed->state, pushed->pos))
                pushed->next = -1;
        }
    }
}

// A context for the full walk; the stacks start in the caller's local blocks.
WALK_CONTEXT walk_context(const FSM *fsm, const char **gates, int flags, const char *text, int end,
                          ERE_SUBS *subs, WALK_FRAME *local_frames, SUBS_LEVEL *local_levels) {
    local_levels[0].subs.count = 0;
    local_levels[0].outer = -1;
    return WALK_CONTEXT{.fsm = fsm,
                        .gates = gates,
                        .flags = flags,
                        .text = text,
                        .limit = text + end,
                        .best = nullptr,
                        .level = 0,
                        .out = subs,
                        .frames = local_frames,
                        .n_frames = 0,
                        .frame_capacity = WALK_LOCAL_FRAMES,
                        .levels = local_levels,
                        .n_levels = 1,
                        .level_capacity = WALK_LOCAL_LEVELS,
                        .local_frames = local_frames,
                        .local_levels = local_levels,
                        .target = nullptr,
                        .found = false,
                        .last_first = false,
                        .first_slot = fsm->first_edge,
                        .next_slot = nullptr,
                        .aim = nullptr};
}

void free_stacks(WALK_CONTEXT *cx) {
    if (cx->frames != cx->local_frames) ere_free(cx->frames);
    if (cx->levels != cx->local_levels) ere_free(cx->levels);
}

}   // namespace

int edge_advance(const EDGE *edge, const char *text, const char *pos) {
    unsigned b = static_cast<unsigned char>(*pos);
    bool holds = false;
    switch (edge->kind) {
    case EDGE_CHARACTER: holds = b == edge->ch; break;
    case EDGE_NCHARACTER: holds = b != 0 && b != edge->ch; break;
    case EDGE_DOT: holds = b != 0; break;
    case EDGE_CCLASS: holds = cclass_has(edge->set, b); break;   // byte 0 is never a member
    case EDGE_WORD: holds = b != 0 && ere_is_word(b); break;
    case EDGE_NWORD: holds = b != 0 && !ere_is_word(b); break;
    case EDGE_DIGIT: holds = b != 0 && ere_is_digit(b); break;
    case EDGE_NDIGIT: holds = b != 0 && !ere_is_digit(b); break;
    case EDGE_SPACE: holds = b != 0 && ere_is_space(b); break;
    case EDGE_NSPACE: holds = b != 0 && !ere_is_space(b); break;
    case EDGE_STRING: {
        size_t n = edge->str[0];
        // strncmp stops at the text's NUL; the string itself holds no NUL.
        return std::strncmp(pos, reinterpret_cast<const char *>(edge->str + 1), n) == 0 ? int(n)
                                                                                        : -1;
    }
    case EDGE_START: return pos == text ? 0 : -1;
    case EDGE_END: return b == 0 ? 0 : -1;
    case EDGE_WORD_START: return word_start_holds(text, pos) ? 0 : -1;
    case EDGE_WORD_END: return word_end_holds(text, pos) ? 0 : -1;
    case EDGE_NBOUNDARY: return word_before(text, pos) && is_word_at(pos) ? 0 : -1;
    case EDGE_BOUNDARY:   // the two tests never hold together
        return word_start_holds(text, pos) || word_end_holds(text, pos) ? 0 : -1;
    case EDGE_SUB_START:
    case EDGE_SUB_END: return 0;
    case EDGE_EPSILON:   // never in a walked automaton
    case EDGE_BACK:
    case EDGE_N_KINDS: return -1;
    }
    return holds ? 1 : -1;
}

const char *match_fsm(const FSM *fsm, const char **gates, int flags, const char *text, int start,
                      int end, STATE start_state, ERE_SUBS *subs) {
    WALK_FRAME local_frames[WALK_LOCAL_FRAMES];
    SUBS_LEVEL local_levels[WALK_LOCAL_LEVELS];
    WALK_CONTEXT cx = walk_context(fsm, gates, flags, text, end, subs, local_frames, local_levels);
    walk_fsm(&cx, text + start, start_state);
    free_stacks(&cx);
    return cx.best;
}

bool match_fsm_record(const FSM *fsm, const char **gates, int flags, const char *text, int start,
                      int target, STATE start_state, ERE_SUBS *subs) {
    WALK_AIM aim;
    if (!aim_prepare(&aim, fsm, gates, flags, text, start, target)) return false;
    WALK_FRAME local_frames[WALK_LOCAL_FRAMES];
    SUBS_LEVEL local_levels[WALK_LOCAL_LEVELS];
    WALK_CONTEXT cx =
        walk_context(fsm, gates, flags, text, target, subs, local_frames, local_levels);
    cx.target = text + target;
    cx.aim = &aim;
    int reverse_first[FSM_MAX_STATES], reverse_next[FSM_MAX_EDGES];
    if (flags & ERE_SHORTEST) {
        for (STATE state = 0; state < fsm->n_states; state++) {
            reverse_first[state] = -1;
            for (int slot = fsm->first_edge[state]; slot >= 0; slot = fsm->edges[slot].next) {
                reverse_next[slot] = reverse_first[state];
                reverse_first[state] = slot;
            }
        }
        cx.last_first = true;
        cx.first_slot = reverse_first;
        cx.next_slot = reverse_next;
    }
    walk_fsm(&cx, text + start, start_state);
    free_stacks(&cx);
    aim_release(&aim);
    return cx.found;
}
