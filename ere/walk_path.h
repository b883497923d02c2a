// walk_path.h: the current path of a walk of the epsilon-free automaton, shared by the
// exhaustive walk (walk.cpp) and the aimed walk (aimed_walk.cpp): a stack of frames, one
// per edge taken, the stack of sub-expression levels beside it, and the gates of the
// zero-width edges on it; taking an edge (its test, its gate, the levels it opens or
// closes) and undoing it.
//
// A walk is a backtracking search written as a loop over this explicit stack: a frame is
// pushed when an edge is taken and popped (undoing what taking it changed) when every
// edge of the state it led to has been tried. The order of exploration is that of the
// plain recursion "for each edge of the state: if its test holds, walk on from its
// target"; the explicit stack only keeps deep paths off the machine stack. A path can
// hold (text length + 1) * (zero-width edges + 1) edges, millions for a 2000-byte text,
// far more frames than a thread's stack holds: 'a(\B{240}a)*' on 2000 bytes of 'a'
// already holds 485,760 edges on one path (15.5 MB here at 32 bytes a frame; about
// 100 MB of machine stack for a walk that recurses per edge).
//
// Invariants:
//  - The automaton is only read; what a walk writes is its path and the gates it is
//    given: one automaton can be walked by several threads at once, each with gates of
//    its own.
//  - A zero-width edge (kinds EDGE_START .. EDGE_BACK) has gates[slot] == p while it is
//    on the current path at position p; this stops every cycle of edges that consume
//    nothing after one pass per position. Every gate is null again when the path is
//    empty.
//  - Sub-expression levels form a stack parallel to the frames: an EDGE_SUB_START frame
//    owns the level it opened, which ends when that frame is popped.
//  - The stacks start in the walk's own frame (WALK_LOCAL) and move to the heap only when
//    a path outgrows them; if the heap refuses, that path is followed no deeper and
//    `refused` is set: the walk's answer may then be incomplete.
#ifndef ERE_WALK_PATH_H
#define ERE_WALK_PATH_H

#include <climits>
#include <cstring>

#include "ere_internal.h"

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

constexpr int WALK_LOCAL_FRAMES = 256;   // frames kept in the walk's own storage
constexpr int WALK_LOCAL_LEVELS = 16;    // levels likewise

// The first blocks of the stacks, in the frame of the function that walks.
struct WALK_LOCAL {
    WALK_FRAME frames[WALK_LOCAL_FRAMES];
    SUBS_LEVEL levels[WALK_LOCAL_LEVELS];
};

struct WALK_PATH {
    const FSM *fsm;       // the epsilon-free automaton
    const char **gates;   // per edge slot: the position where it is on the current path
    const char *text;     // base of all offsets; EDGE_START holds only here
    WALK_FRAME *frames;   // frames[0 .. n_frames-1]: the current path
    int n_frames, frame_capacity;
    SUBS_LEVEL *levels;   // levels[0] is the root level, for the whole pattern
    int n_levels, level_capacity;
    int level;   // index of the innermost open level on the current path
    WALK_LOCAL *local;
    bool refused;   // a path was cut because the heap refused to extend a stack
};

// An empty path over fsm and text whose stacks start in `local`.
inline WALK_PATH walk_path_begin(const FSM *fsm, const char **gates, const char *text,
                                 WALK_LOCAL *local) {
    local->levels[0].subs.count = 0;
    local->levels[0].outer = -1;
    return WALK_PATH{
        fsm, gates, text, local->frames, 0, WALK_LOCAL_FRAMES, local->levels, 1, WALK_LOCAL_LEVELS,
        0,   local, false};
}

inline void walk_path_end(WALK_PATH *path) {
    if (path->frames != path->local->frames) ere_free(path->frames);
    if (path->levels != path->local->levels) ere_free(path->levels);
}

// Makes room for one more item on a stack whose first block is `local`: doubles the
// block on the heap when it is full. False when the heap refuses (nothing changes but
// *refused, which is set).
template <typename ITEM>
bool walk_reserve_one(ITEM *&items, int count, int &capacity, ITEM *local, bool *refused) {
    if (count < capacity) return true;
    ITEM *bigger = capacity > INT_MAX / 2
                       ? nullptr
                       : static_cast<ITEM *>(ere_malloc(sizeof(ITEM) * size_t(capacity) * 2));
    if (bigger == nullptr) {
        *refused = true;
        return false;
    }
    std::memcpy(bigger, items, sizeof(ITEM) * size_t(count));
    if (items != local) ere_free(items);
    items = bigger;
    capacity *= 2;
    return true;
}

// Pushes the frame of `state` at pos, entered through zero-width slot `via` (-1
// otherwise), whose edges are tried from slot `next`. Null when the heap refuses.
inline WALK_FRAME *walk_push(WALK_PATH *path, const char *pos, STATE state, int next, int via,
                             const char *old_gate, int old_level) {
    if (!walk_reserve_one(path->frames, path->n_frames, path->frame_capacity, path->local->frames,
                          &path->refused))
        return nullptr;
    WALK_FRAME *frame = &path->frames[path->n_frames++];
    *frame = WALK_FRAME{pos, old_gate, state, next, via, old_level};
    return frame;
}

// The current path's record (the root level's) into out.
inline void walk_copy_record(const WALK_PATH *path, ERE_SUBS *out) {
    const ERE_SUBS &root = path->levels[0].subs;
    int count = root.count < ERE_MAX_SUBS ? root.count : ERE_MAX_SUBS;
    out->count = count;
    for (int i = 0; i < count; i++) out->sub[i] = root.sub[i];
}

// ENTER is the walk's step into a state: bool enter(pos, state, via, old_gate,
// old_level) pushes the frame (or refuses to) and applies the walk's finish test.

// Take the zero-width edge `slot` to its target at `pos`, unless it is already on the
// current path at this very position. False when it was not taken.
template <class ENTER>
bool walk_take_gated(WALK_PATH *path, const char *pos, int slot, int old_level, ENTER &enter) {
    const char *&gate = path->gates[slot];
    if (gate == pos) return false;
    const char *old_gate = gate;
    if (!enter(pos, path->fsm->edges[slot].to, slot, old_gate, old_level)) return false;
    gate = pos;
    return true;
}

// An EDGE_SUB_START edge: a sub-expression opens at pos, in a level of its own.
template <class ENTER>
void walk_open_sub(WALK_PATH *path, const char *pos, int slot, ENTER &enter) {
    int outer = path->level;
    ERE_SUBS &subs = path->levels[outer].subs;
    // The entry this sub-expression becomes at the outer level when it closes.
    if (subs.count < ERE_MAX_SUBS) subs.sub[subs.count].offset = int(pos - path->text);
    if (!walk_reserve_one(path->levels, path->n_levels, path->level_capacity, path->local->levels,
                          &path->refused))
        return;
    SUBS_LEVEL &inner = path->levels[path->n_levels];
    inner.subs.count = 0;
    inner.outer = outer;
    path->level = path->n_levels++;
    if (!walk_take_gated(path, pos, slot, outer, enter)) {
        path->n_levels--;
        path->level = outer;
    }
}

// An EDGE_SUB_END edge: the innermost open sub-expression closes at pos and becomes the
// next entry of the level it opened in.
template <class ENTER>
void walk_close_sub(WALK_PATH *path, const char *pos, int slot, ENTER &enter) {
    int inner = path->level;
    int outer = path->levels[inner].outer;
    path->level = outer;
    ERE_SUBS &subs = path->levels[outer].subs;
    if (subs.count < ERE_MAX_SUBS)
        subs.sub[subs.count].length = int(pos - path->text) - subs.sub[subs.count].offset;
    subs.count++;
    if (!walk_take_gated(path, pos, slot, inner, enter)) {
        subs.count--;
        path->level = inner;
    }
}

// Apply the test of edge `slot` at pos and, when it holds, take the edge.
template <class ENTER>
void walk_take_edge(WALK_PATH *path, const char *pos, int slot, ENTER &enter) {
    const EDGE *edge = &path->fsm->edges[slot];
    if (edge->kind == EDGE_BACK) {
        // Back-references see only the sub-expressions closed at the current level.
        const ERE_SUBS &subs = path->levels[path->level].subs;
        int k = edge->index;
        if (k >= subs.count) return;
        size_t n = size_t(subs.sub[k].length);
        if (std::strncmp(pos, path->text + subs.sub[k].offset, n) == 0)
            walk_take_gated(path, pos + n, slot, 0, enter);
        return;
    }
    int n = edge_advance(edge, path->text, pos);
    if (n < 0) return;
    if (edge->kind == EDGE_SUB_START) {
        walk_open_sub(path, pos, slot, enter);
    } else if (edge->kind == EDGE_SUB_END) {
        walk_close_sub(path, pos, slot, enter);
    } else if (edge_is_zero_width(edge->kind)) {
        walk_take_gated(path, pos, slot, 0, enter);
    } else {
        enter(pos + n, edge->to, -1, nullptr, 0);
    }
}

// Pop the top frame and undo what taking its edge changed.
inline void walk_back_out(WALK_PATH *path) {
    const WALK_FRAME &frame = path->frames[--path->n_frames];
    if (frame.via < 0) return;
    const EDGE *edge = &path->fsm->edges[frame.via];
    path->gates[frame.via] = frame.old_gate;
    if (edge->kind == EDGE_SUB_START) {
        path->n_levels--;
        path->level = frame.old_level;
    } else if (edge->kind == EDGE_SUB_END) {
        path->levels[path->level].subs.count--;
        path->level = frame.old_level;
    }
}

#endif   // ERE_WALK_PATH_H
