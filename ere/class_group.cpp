// class_group.cpp: the engine of the strategy (strategy.cpp) for the commonest patterns
// with back-references: one group whose contents are a single byte test repeated between
// bounds, "([a-z])", "(\w+)", "(\d{2,4})", with only single byte tests (literals
// included) and tests of position ("^", "$", the word tests) before and after it, and
// back-references to that group after it: '(\w+) \1', '([a-z])\1\1', '\<(\w+) \1\>',
// 'x(\d+)-\1'. Such a pattern is a sequence of fixed steps but for the group's length L,
// so a match from a start is decided by trying each L against the text directly, without
// the walk's paths and frames.
// Exported to the library: class_group_shape, class_group_answer (ere_internal.h).
//
// Why the answers are the walk's: every path of the walk from a start takes the steps
// before the group in turn (a byte each, or a test of position at the place it is
// reached), L bytes of the group's class (one way or several, all with the group open at
// the same two positions), then the steps after it, each back-reference consuming a copy
// of those L bytes (the group is the only one at the top level and closes before any
// back-reference, so "\1" is always it; other numbers are not taken). A path is thus
// fixed by L, its end is the start plus the fixed bytes plus L once more per
// back-reference, growing with L, and its record is the group at its offset with length
// L. The longest match is the largest L that passes, the shortest the smallest; the
// walk's first (or last) path to the chosen end has that same record. Every step but the
// group's is an edge of its own (none is an epsilon), so no state but the last is a
// finish state and ERE_STOP_AT_FINISH would change nothing; calls with it are declined
// all the same.
// Invariants: the shape is found by ere_compile from the tree and only read afterwards;
// no byte set holds the NUL; no byte test reads at or past call.end (a test of position
// may look at the byte at call.end, as the walk's does).
// Tested by ere_diff_test.cpp (against the walk on patterns of this shape and near it),
// ere_walk_test.cpp and ere_match_test.cpp.
#include <cstring>

#include "attempts.h"

namespace {

bool sets_meet(const ERE_BYTE_SET &a, const ERE_BYTE_SET &b) {
    for (int i = 0; i < 4; i++)
        if (a.bits[i] & b.bits[i]) return true;
    return false;
}

bool add_step(CLASS_GROUP_SHAPE *shape, const CLASS_GROUP_STEP &step) {
    if (shape->n_steps == CLASS_GROUP_MAX_STEPS) return false;
    shape->steps[shape->n_steps++] = step;
    return true;
}

// The zero-width edge kind of a test of position; EDGE_N_KINDS for other nodes.
EDGE_KIND position_test(const MATCH *node) {
    switch (node->kind) {
    case MATCH_START: return EDGE_START;
    case MATCH_END: return EDGE_END;
    case MATCH_WORD_START: return EDGE_WORD_START;
    case MATCH_WORD_END: return EDGE_WORD_END;
    case MATCH_NBOUNDARY: return EDGE_NBOUNDARY;
    case MATCH_BOUNDARY: return EDGE_BOUNDARY;
    default: return EDGE_N_KINDS;
    }
}

// The steps of node, a factor of the top-level sequence, appended; false when it is not
// of the shape.
bool read_sequence(const MATCH *node, CLASS_GROUP_SHAPE *shape) {
    bool after_group = shape->n_before >= 0;
    CLASS_GROUP_STEP step{};
    switch (node->kind) {
    case MATCH_EMPTY: return true;
    case MATCH_CAT: return read_sequence(node->left, shape) && read_sequence(node->right, shape);
    case MATCH_SUB:
        if (after_group) return false;
        shape->n_before = shape->n_steps;
        return repeated_byte_test(node->child, &shape->group);
    case MATCH_BACK:
        if (!after_group || node->index != 0) return false;
        step.kind = CLASS_GROUP_BACK;
        shape->n_backs++;
        return add_step(shape, step);
    case MATCH_STRING:
        for (int i = 1; i <= node->str[0]; i++) {
            ere_byte_set_add(&step.bytes, node->str[i]);
            if (!add_step(shape, step)) return false;
            step.bytes = ERE_BYTE_SET{};
        }
        shape->n_bytes_after += after_group ? node->str[0] : 0;
        return true;
    default:
        step.test = position_test(node);
        if (step.test != EDGE_N_KINDS) {
            step.kind = CLASS_GROUP_POSITION;
            return add_step(shape, step);
        }
        shape->n_bytes_after += after_group;
        return byte_set_of_node(node, &step.bytes) && add_step(shape, step);
    }
}

// Whether the step at text + pos, one of position or of one byte, holds there.
bool step_holds(const CLASS_GROUP_STEP &step, const unsigned char *text, int pos) {
    if (step.kind == CLASS_GROUP_BYTE) return ere_byte_set_has(step.bytes, text[pos]);
    EDGE edge{};
    edge.kind = step.test;
    const auto *chars = reinterpret_cast<const char *>(text);
    return edge_advance(&edge, chars, chars + pos) == 0;
}

// Whether a[0 .. n-1] and b[0 .. n-1] are the same bytes; the groups are mostly a few
// bytes long, shorter than a call of memcmp pays for.
bool same_bytes(const unsigned char *a, const unsigned char *b, int n) {
    if (n > 16) return std::memcmp(a, b, size_t(n)) == 0;
    for (int i = 0; i < n; i++)
        if (a[i] != b[i]) return false;
    return true;
}

// Whether the steps after the group hold from text + group on, the group being L bytes
// long (the caller has made sure that they end at or before the call's end).
bool tail_holds(const CLASS_GROUP_SHAPE &shape, const unsigned char *text, int group, int length) {
    int pos = group + length;
    for (int i = shape.n_before; i < shape.n_steps; i++) {
        const CLASS_GROUP_STEP &step = shape.steps[i];
        if (step.kind == CLASS_GROUP_BACK) {
            if (!same_bytes(text + pos, text + group, length)) return false;
            pos += length;
        } else if (!step_holds(step, text, pos)) {
            return false;
        } else {
            pos += step.kind == CLASS_GROUP_BYTE;
        }
    }
    return true;
}

// The run of the group's class that a start's group begins in: [from, end), end being
// call.end or a byte outside the class. The starts come in increasing order, so the run
// of one start is mostly that of the one before it.
struct GROUP_RUN {
    int from = 0, end = -1;   // none yet
    // No start before this can match: with no steps before the group and no maximum, a
    // group that must take its whole run meets the steps after it at the run's end,
    // whichever start in the run it began at.
    int dead_end = -1;
};

// Whether the steps after the group up to the first that consumes text hold at pos.
bool first_steps_hold(const CLASS_GROUP_SHAPE &shape, const unsigned char *text, int end, int pos) {
    for (int i = shape.n_before; i < shape.first_after; i++)
        if (!step_holds(shape.steps[i], text, pos)) return false;
    return pos < end && step_holds(shape.steps[shape.first_after], text, pos);
}

// The end of the run of the group's class that begins at text + group.
int run_end(const CLASS_GROUP_SHAPE &shape, const unsigned char *text, int end, int group,
            GROUP_RUN *run) {
    if (run->from <= group && group <= run->end) return run->end;
    int at = group;
    while (at < end && ere_byte_set_has(shape.group.bytes, text[at])) at++;
    *run = GROUP_RUN{group, at};
    return at;
}

// The attempt at one start: true, with *answer (and *subs when not null) set, when a
// match of the shape begins at `at`.
bool class_group_attempt(const CLASS_GROUP_SHAPE &shape, const ERE_CALL &call, int at,
                         GROUP_RUN *runs, ERE_SUBS *subs, ERE_ANSWER *answer) {
    const auto *text = reinterpret_cast<const unsigned char *>(call.text);
    if (at < runs->dead_end) return false;
    int pos = at;
    for (int i = 0; i < shape.n_before; i++) {
        const CLASS_GROUP_STEP &step = shape.steps[i];
        if (step.kind == CLASS_GROUP_BYTE && pos >= call.end) return false;
        if (!step_holds(step, text, pos)) return false;
        pos += step.kind == CLASS_GROUP_BYTE;
    }
    int group = pos;
    // The longest group whose steps after it still end by call.end.
    int room = call.end - group - shape.n_bytes_after;
    if (room < 0) return false;
    int whole = run_end(shape, text, call.end, group, runs);
    if (shape.whole_run_only && shape.n_before == 0 && shape.group.max < 0 &&
        !first_steps_hold(shape, text, call.end, whole)) {
        runs->dead_end = whole;
        return false;
    }
    int run = whole - group;
    if (shape.group.max >= 0 && run > shape.group.max) run = shape.group.max;
    if ((long long)run * (shape.n_backs + 1) > room) run = room / (shape.n_backs + 1);
    if (run < shape.group.min) return false;
    int fewest = shape.whole_run_only ? run : shape.group.min;
    bool shortest = (call.flags & ERE_SHORTEST) != 0;
    for (int length = shortest ? fewest : run; shortest ? length <= run : length >= fewest;
         length += shortest ? 1 : -1) {
        if (!tail_holds(shape, text, group, length)) continue;
        int end = group + length + shape.n_bytes_after + shape.n_backs * length;
        *answer = ERE_ANSWER{true, at, end - at};
        if (subs != nullptr) {
            subs->count = 1;
            subs->sub[0].offset = group;
            subs->sub[0].length = length;
        }
        return true;
    }
    return false;
}

}   // namespace

void class_group_shape(const MATCH *tree, CLASS_GROUP_SHAPE *shape) {
    *shape = CLASS_GROUP_SHAPE{};
    shape->n_before = -1;
    shape->found = read_sequence(tree, shape) && shape->n_backs > 0;
    if (!shape->found) return;
    // A shorter group leaves a byte of its class where the first step after it that
    // consumes text tests a byte: when that step's set has none of the class, only the
    // whole run can pass. (A back-reference follows the group, so there is such a step.)
    int next = shape->n_before;
    while (shape->steps[next].kind == CLASS_GROUP_POSITION) next++;
    const CLASS_GROUP_STEP &first = shape->steps[next];
    shape->first_after = next;
    shape->whole_run_only =
        first.kind == CLASS_GROUP_BYTE && !sets_meet(first.bytes, shape->group.bytes);
}

bool class_group_answer(ERE *ere, const ERE_CALL &call, ERE_ANSWER *answer) {
    if (call.flags & ERE_STOP_AT_FINISH) return false;
    GROUP_RUN runs;
    return attempts_answer(
        ere, call, call.op == ERE_OP_LAST ? 0 : call.start,
        [&](int at, ERE_SUBS *subs, ERE_ANSWER *found) {
            return class_group_attempt(ere->class_group, call, at, &runs, subs, found);
        },
        answer);
}
