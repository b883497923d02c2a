// aim.cpp: what the aimed walk (match_fsm_record, walk.cpp) knows before it starts: from
// which states at which positions a path can still end at its target.
// Exported to the library: aim_prepare, aim_release, aim_reaches_ungated, aim_reaches_gated (ere_internal.h).
//
// live(state, pos) says whether some path of the walk from `state` at `pos`, with no gate
// set at pos, ends in a finish state at the target. It is filled from the target down:
// at each position, the states with a way out that leads on (a finish state at the
// target, or a consuming edge whose test holds into a live pair further on), then, over
// the zero-width edges whose tests hold there, every state that reaches one of those.
// With ERE_STOP_AT_FINISH a finish state is a dead end short of the target. A zero-width
// frame of the walk carries gates at its own position: aim_reaches_gated searches forward from
// it over the edges not on the current path. Reachability is what matters: a walk that
// repeats an edge at one position contains one that does not.
// Invariants: one heap block per prepared aim (the table); the rest lives in the record.
// Tested through the match operations by ere_walk_test.cpp, ere_walk_oracle_test.cpp and
// ere_diff_test.cpp.
#include <cstdint>
#include <cstring>

#include "ere_internal.h"

namespace {

bool is_finish(const WALK_AIM *aim, STATE state) {
    return (aim->fsm->state_flags[state] & STATE_FINISH) != 0;
}

// A finish state ends every path through it under ERE_STOP_AT_FINISH.
bool ends_paths(const WALK_AIM *aim, STATE state) {
    return (aim->flags & ERE_STOP_AT_FINISH) && is_finish(aim, state);
}

size_t bit_of(const WALK_AIM *aim, STATE state, const char *pos) {
    return size_t(pos - aim->origin) * aim->row_bytes * 8 + size_t(state);
}

void set_live(WALK_AIM *aim, STATE state, const char *pos) {
    size_t bit = bit_of(aim, state, pos);
    aim->live[bit >> 3] |= static_cast<unsigned char>(1u << (bit & 7));
}

// A way out of `state` at pos that leads on: the target itself, or a consuming edge
// into a live pair.
bool leads_on(const WALK_AIM *aim, STATE state, const char *pos) {
    if (is_finish(aim, state) && pos == aim->target) return true;
    if (ends_paths(aim, state)) return false;
    const FSM *fsm = aim->fsm;
    for (int slot = fsm->first_edge[state]; slot != -1; slot = fsm->edges[slot].next) {
        const EDGE *edge = &fsm->edges[slot];
        int n = edge_is_zero_width(edge->kind) ? 0 : edge_advance(edge, aim->text, pos);
        if (n > 0 && pos + n <= aim->target && aim_reaches_ungated(aim, edge->to, pos + n))
            return true;
    }
    return false;
}

unsigned next_generation(WALK_AIM *aim) {
    if (++aim->generation == 0) {
        std::memset(aim->mark, 0, sizeof aim->mark);
        aim->generation = 1;
    }
    return aim->generation;
}

}   // namespace

bool aim_prepare(WALK_AIM *aim, const FSM *fsm, const char *const *gates, int flags,
                 const char *text, int start, int target) {
    aim->fsm = fsm;
    aim->gates = gates;
    aim->flags = flags;
    aim->text = text;
    aim->origin = text + start;
    aim->target = text + target;
    aim->row_bytes = (size_t(fsm->n_states) + 7) / 8;
    size_t rows = size_t(target - start) + 1;
    if (rows > SIZE_MAX / aim->row_bytes) return false;
    aim->live = static_cast<unsigned char *>(ere_malloc(rows * aim->row_bytes));
    if (aim->live == nullptr) return false;
    std::memset(aim->live, 0, rows * aim->row_bytes);
    std::memset(aim->mark, 0, sizeof aim->mark);
    aim->generation = 0;
    // The zero-width edges listed by the state they lead to, with their sources.
    for (STATE state = 0; state < fsm->n_states; state++) aim->into_first[state] = -1;
    for (STATE state = 0; state < fsm->n_states; state++)
        for (int slot = fsm->first_edge[state]; slot != -1; slot = fsm->edges[slot].next) {
            const EDGE &edge = fsm->edges[slot];
            if (!edge_is_zero_width(edge.kind)) continue;
            aim->edge_from[slot] = state;
            aim->into_next[slot] = aim->into_first[edge.to];
            aim->into_first[edge.to] = slot;
        }
    for (const char *pos = aim->target; pos >= aim->origin; pos--) {
        int top = 0;
        for (STATE state = 0; state < fsm->n_states; state++)
            if (leads_on(aim, state, pos)) {
                set_live(aim, state, pos);
                aim->stack[top++] = state;
            }
        while (top > 0) {
            STATE to = aim->stack[--top];
            for (int slot = aim->into_first[to]; slot != -1; slot = aim->into_next[slot]) {
                STATE from = aim->edge_from[slot];
                if (aim_reaches_ungated(aim, from, pos) || ends_paths(aim, from) ||
                    edge_advance(&fsm->edges[slot], text, pos) != 0)
                    continue;
                set_live(aim, from, pos);
                aim->stack[top++] = from;
            }
        }
        if (pos == aim->origin) break;
    }
    return true;
}

void aim_release(WALK_AIM *aim) { ere_free(aim->live); }

bool aim_reaches_ungated(const WALK_AIM *aim, STATE state, const char *pos) {
    size_t bit = bit_of(aim, state, pos);
    return (aim->live[bit >> 3] >> (bit & 7)) & 1;
}

bool aim_reaches_gated(WALK_AIM *aim, STATE state, const char *pos) {
    const FSM *fsm = aim->fsm;
    unsigned gen = next_generation(aim);
    int top = 0;
    aim->mark[state] = gen;
    aim->stack[top++] = state;
    while (top > 0) {
        STATE from = aim->stack[--top];
        if (leads_on(aim, from, pos)) return true;
        if (ends_paths(aim, from)) continue;
        for (int slot = fsm->first_edge[from]; slot != -1; slot = fsm->edges[slot].next) {
            const EDGE *edge = &fsm->edges[slot];
            // An edge with its gate at pos is on the current path here.
            if (!edge_is_zero_width(edge->kind) || aim->gates[slot] == pos ||
                aim->mark[edge->to] == gen || edge_advance(edge, aim->text, pos) != 0)
                continue;
            aim->mark[edge->to] = gen;
            aim->stack[top++] = edge->to;
        }
    }
    return false;
}
