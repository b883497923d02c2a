// walk.cpp: the reference engine: an exhaustive depth-first walk of the epsilon-free
// automaton from one start position. It follows every path the text allows, remembers
// the furthest (or, with ERE_SHORTEST, the nearest) end at which the pattern is
// complete, and the sub-expression record of the path that chose that end.
// match_fsm_bounded is the same walk given a number of steps (edges tried) that it may
// take: one that would take more gives up, its path undone, and says so.
// Exported to the library: match_fsm, match_fsm_bounded (ere_internal.h).
//
// The path, its frames, levels and gates, and the taking and undoing of edges are
// walk_path.h's; what is this walk's own is the finish test and the order: every edge
// of every state, front of its list first, to the end of every path.
// Invariants: see walk_path.h; the context is passed down, never global.
// Tested by ere_walk_test.cpp (through the match operations) and ere_walk_oracle_test.cpp
// (against a plain recursive walk, records and gates included).
#include <cstring>

#include "walk_path.h"

namespace {

struct WALK_CONTEXT {
    WALK_PATH path;
    int flags;           // ERE_SHORTEST, ERE_STOP_AT_FINISH; other bits ignored
    const char *limit;   // no accepted match ends after this
    const char *best;    // end of the best match so far; null while none
    ERE_SUBS *out;       // the caller's record, or null
};

// Step into `state` at `pos`: push its frame and apply the finish test. False when no
// frame could be had.
bool enter(WALK_CONTEXT *cx, const char *pos, STATE state, int via, const char *old_gate,
           int old_level) {
    const FSM *fsm = cx->path.fsm;
    WALK_FRAME *frame =
        walk_push(&cx->path, pos, state, fsm->first_edge[state], via, old_gate, old_level);
    if (frame == nullptr) return false;
    if (!(fsm->state_flags[state] & STATE_FINISH)) return true;
    if (pos <= cx->limit &&
        (cx->best == nullptr || ((cx->flags & ERE_SHORTEST) ? pos <= cx->best : pos > cx->best))) {
        cx->best = pos;
        if (cx->out != nullptr) walk_copy_record(&cx->path, cx->out);
    }
    // No path goes beyond a finish state, accepted or not.
    if (cx->flags & ERE_STOP_AT_FINISH) frame->next = -1;
    return true;
}

}   // namespace

const char *match_fsm(const FSM *fsm, const char **gates, int flags, const char *text, int start,
                      int end, STATE start_state, ERE_SUBS *subs, bool *incomplete) {
    return match_fsm_bounded(fsm, gates, flags, text, start, end, start_state, subs, incomplete, -1,
                             nullptr);
}

const char *match_fsm_bounded(const FSM *fsm, const char **gates, int flags, const char *text,
                              int start, int end, STATE start_state, ERE_SUBS *subs,
                              bool *incomplete, long steps, bool *over) {
    WALK_LOCAL local;
    WALK_CONTEXT cx{walk_path_begin(fsm, gates, text, &local), flags, text + end, nullptr, subs};
    auto step = [&cx](const char *pos, STATE state, int via, const char *old_gate, int old_level) {
        return enter(&cx, pos, state, via, old_gate, old_level);
    };
    WALK_PATH *path = &cx.path;
    step(text + start, start_state, -1, nullptr, 0);   // fits the local block: cannot fail
    while (path->n_frames > 0) {
        WALK_FRAME *top = &path->frames[path->n_frames - 1];
        if (top->next < 0) {
            walk_back_out(path);
            continue;
        }
        if (steps >= 0 && --steps < 0) {
            // Out of steps: the path is undone, which puts every gate back.
            while (path->n_frames > 0) walk_back_out(path);
            *over = true;
            walk_path_end(path);
            return nullptr;
        }
        int slot = top->next;
        top->next = fsm->edges[slot].next;
        walk_take_edge(path, top->pos, slot, step);   // may push a frame (and move the stack)
    }
    walk_path_end(path);
    if (path->refused) *incomplete = true;
    return cx.best;
}
