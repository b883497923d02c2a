// aimed_walk.cpp: the walk aimed at an end known in advance (a fast engine's answer):
// match_fsm_record gives the sub-expression record that the exhaustive walk (walk.cpp)
// leaves for that end, in time polynomial in pattern and text.
// Exported to the library: match_fsm_record and the engine aimed_walk_record
// (ere_internal.h), which first asks class_sequence.cpp (the record of a pattern that is
// a sequence of byte tests with groups, found without walking), then runs the same walk
// without its table, for a bounded number of steps: most matches are walked whole that
// way in a few steps per byte.
//
// It walks the same paths in the same order as the exhaustive walk, on the same path
// machinery (walk_path.h), but stops at the path whose record the full walk would leave,
// and it takes an edge only when a path from there can still end at the target (aim.cpp
// tells, for the gates as they are), so it never backs out of a frame without having met
// that path: its time is the length of the path times the cost of the tests. Without the
// table it prunes only the frames past the target (positions never decrease on a path),
// so it tries what the exhaustive walk tries up to that path, and no more. A
// back-reference makes the paths from a state depend on the record so far: automata with
// EDGE_BACK are not for this walk.
//  - Longest: the full walk keeps the first path (in walk order) reaching the furthest
//    end; the aimed walk stops at it.
//  - Shortest: the full walk keeps the last path reaching the nearest end, since an
//    equal end replaces the record. Trying each state's edges last first, and a frame's
//    own finish test after its subtree, visits the walk's tree in the reverse order
//    (gates depend only on the path above a frame, so the tree is the same) and meets
//    that path first.
// Invariants: those of walk_path.h; the table of where paths go on (WALK_AIM) is this
// call's own, on its stack and one heap block; what one call leaves for the next (the
// count of calls that skip the walk without table) is the handle's scratch.
// Tested by ere_walk_test.cpp, ere_walk_oracle_test.cpp (against the full walk's record
// for the end it finds) and ere_diff_test.cpp.
#include "walk_path.h"

namespace {

// Edges the walk without table may try per state and byte of the match (and a few more
// for the zero-width ones at its ends) before the table is built: about what the table
// costs, so that a walk that gives up at most doubles the time.
constexpr long AIMED_UNPRUNED_STEPS_PER_BYTE = 1;
constexpr long AIMED_UNPRUNED_STEPS_MORE = 32;
// Calls that build the table at once after the walk without it gave up.
constexpr int AIMED_SKIPS_AFTER_GIVING_UP = 64;

struct AIMED_WALK {
    WALK_PATH path;
    int flags;
    const char *target;      // the end whose path is wanted
    bool found;              // that path has been met: the walk winds up
    bool last_first;         // edges tried from the end of each list (ERE_SHORTEST)
    const int *first_slot;   // per state: its first edge in the order tried
    const int *next_slot;    // per slot: the next edge in that order, when last_first
    WALK_AIM *aim;           // where a path to target goes on; null: no pruning but the target
    ERE_SUBS *out;
};

// The walk has met its path.
void keep_record(AIMED_WALK *walk) {
    walk_copy_record(&walk->path, walk->out);
    walk->found = true;
}

// Step into `state` at `pos`: push its frame and apply the finish test. False when no
// frame could be had, or when no path from there reaches the target (for a frame entered
// by consuming text, no gate is set at its position: the table answers; one entered by a
// zero-width edge is checked once its gate is set, in the loop).
bool enter(AIMED_WALK *walk, const char *pos, STATE state, int via, const char *old_gate,
           int old_level) {
    if (pos > walk->target ||
        (walk->aim != nullptr && via < 0 && !aim_reaches_ungated(walk->aim, state, pos)))
        return false;
    WALK_FRAME *frame =
        walk_push(&walk->path, pos, state, walk->first_slot[state], via, old_gate, old_level);
    if (frame == nullptr) return false;
    if (!(walk->path.fsm->state_flags[state] & STATE_FINISH)) return true;
    if (pos == walk->target && !walk->last_first) keep_record(walk);
    // No path goes beyond a finish state, accepted or not.
    if (walk->flags & ERE_STOP_AT_FINISH) frame->next = -1;
    return true;
}

// The edge lists of fsm in reverse: first[state] and next[slot].
void reverse_edge_order(const FSM *fsm, int *first, int *next) {
    for (STATE state = 0; state < fsm->n_states; state++) {
        first[state] = -1;
        for (int slot = fsm->first_edge[state]; slot >= 0; slot = fsm->edges[slot].next) {
            next[slot] = first[state];
            first[state] = slot;
        }
    }
}

enum AIMED_OUTCOME { AIMED_FOUND, AIMED_FAILED, AIMED_OVER };

// The aimed walk from text + start to text + target, pruned by aim when it is not null,
// allowed `steps` edges tried (negative: no bound). AIMED_FOUND with *subs written;
// AIMED_OVER when it ran out of steps; AIMED_FAILED when a path was cut for want of
// memory (it may have been the one the full walk keeps) or, pruned by nothing but the
// target, when no path reached it. Every gate is null again when it returns.
AIMED_OUTCOME aimed_walk(const FSM *fsm, const char **gates, int flags, const char *text, int start,
                         int target, STATE start_state, WALK_AIM *aim, long steps, ERE_SUBS *subs) {
    WALK_LOCAL local;
    AIMED_WALK walk{walk_path_begin(fsm, gates, text, &local),
                    flags,
                    text + target,
                    false,
                    false,
                    fsm->first_edge,
                    nullptr,
                    aim,
                    subs};
    int reverse_first[FSM_MAX_STATES], reverse_next[FSM_MAX_EDGES];
    if (flags & ERE_SHORTEST) {
        reverse_edge_order(fsm, reverse_first, reverse_next);
        walk.last_first = true;
        walk.first_slot = reverse_first;
        walk.next_slot = reverse_next;
    }
    auto step = [&walk](const char *pos, STATE state, int via, const char *old_gate,
                        int old_level) {
        return enter(&walk, pos, state, via, old_gate, old_level);
    };
    WALK_PATH *path = &walk.path;
    bool over = false;
    step(text + start, start_state, -1, nullptr, 0);
    while (path->n_frames > 0) {
        WALK_FRAME *top = &path->frames[path->n_frames - 1];
        if (top->next < 0 || walk.found || over) {
            // Last-first order: a frame's own finish test comes after its subtree.
            if (walk.last_first && !walk.found && !over && top->pos == walk.target &&
                (fsm->state_flags[top->state] & STATE_FINISH))
                keep_record(&walk);
            walk_back_out(path);
            continue;
        }
        if (steps >= 0 && --steps < 0) {
            over = true;   // the path is undone, which puts every gate back
            continue;
        }
        int slot = top->next;
        top->next = walk.last_first ? walk.next_slot[slot] : fsm->edges[slot].next;
        int depth = path->n_frames;
        walk_take_edge(path, top->pos, slot, step);   // may push a frame (and move the stack)
        if (aim != nullptr && path->n_frames > depth && !walk.found) {
            // A frame entered by a zero-width edge is checked once its gate is set, so
            // that the search sees the path as it is.
            WALK_FRAME *pushed = &path->frames[path->n_frames - 1];
            if (pushed->via >= 0 && !aim_reaches_gated(aim, pushed->state, pushed->pos))
                pushed->next = -1;
        }
    }
    walk_path_end(path);
    if (over) return AIMED_OVER;
    return walk.found && !path->refused ? AIMED_FOUND : AIMED_FAILED;
}

}   // namespace

bool match_fsm_record(const FSM *fsm, const char **gates, int flags, const char *text, int start,
                      int target, STATE start_state, ERE_SUBS *subs) {
    WALK_AIM aim;
    if (!aim_prepare(&aim, fsm, gates, flags, text, start, target)) return false;
    AIMED_OUTCOME outcome =
        aimed_walk(fsm, gates, flags, text, start, target, start_state, &aim, -1, subs);
    aim_release(&aim);
    return outcome == AIMED_FOUND;
}

bool aimed_walk_record(ERE *ere, const ERE_CALL &call, ERE_ANSWER *answer) {
    // Most matches are walked whole in a few steps per byte: the walk without the table,
    // allowed that many, meets the record's path; a walk that would take more gives up,
    // and the table is built. After a walk that gave up, the next calls of the handle
    // build the table at once: a pattern whose walk gave up once will mostly do so again.
    if (class_sequence_record(ere->class_sequence, call.flags, call.text, answer->start,
                              answer->length, call.subs))
        return true;
    int target = answer->start + answer->length;
    if (ere->record_walk_skips > 0) {
        ere->record_walk_skips--;
    } else {
        long steps =
            AIMED_UNPRUNED_STEPS_PER_BYTE * ere->fsm->n_states * (long(answer->length) + 1) +
            AIMED_UNPRUNED_STEPS_MORE;
        ERE_SUBS record;
        AIMED_OUTCOME outcome =
            aimed_walk(ere->fsm, ere->gates, call.flags, call.text, answer->start, target,
                       ere->start, nullptr, steps, &record);
        if (outcome == AIMED_FOUND) {
            call.subs->count = record.count;
            for (int i = 0; i < record.count; i++) call.subs->sub[i] = record.sub[i];
            return true;
        }
        if (outcome == AIMED_OVER) ere->record_walk_skips = AIMED_SKIPS_AFTER_GIVING_UP;
    }
    return match_fsm_record(ere->fsm, ere->gates, call.flags, call.text, answer->start, target,
                            ere->start, call.subs);
}
