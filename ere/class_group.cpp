// class_group.cpp: the engine of the strategy (strategy.cpp) for the commonest patterns
// with back-references: a sequence of byte tests, each alone or under "?", "*", "+" or
// "{m,n}", and tests of position ("^", "$", the word tests), with groups around runs of
// them and back-references to groups closed before them: '(\w+) \1', '([a-z])\1\1',
// '\<(\w+) \1\>', '(\w+) (\w+) \2', '([a-z])([a-z])\2\1', '(a*)(b*)\2\1'. Such a
// pattern is a sequence of fixed steps but for the count each repeated test takes, so a
// match from a start is decided by trying the counts against the text directly, in the
// walk's order, without the walk's paths and frames.
// Exported to the library: class_group_shape, class_group_answer (ere_internal.h),
// class_steps_read (class_steps.h).
//
// Why the answers are the walk's: a path of the walk from a start is fixed by the count
// each test takes (one way to take them, the group markers at the same positions), and
// the walk tries those counts test by test in the order class_sequence.cpp gives: a "*"
// or a "+" the most bytes first, a "?" and "{m,n}" the fewest first. The groups are
// all at the top level and none is repeated, so they close in the order they open and
// "\k" is the k-th of them, always closed before it (other patterns are not taken); it
// consumes a copy of that group's bytes, compared here against the text as the walk
// compares it. The search below follows the same paths in the same order, so the end
// it keeps (the furthest, or with ERE_SHORTEST the nearest, at or before the call's end)
// and the record of the path that first (or last) reached it are the walk's. A state of
// the walk in the middle of the sequence is a finish state only when every step left is
// a test that may take nothing; the walk then meets that end before the other counts of
// those tests, but they hold no group, so every path to that end has the same record.
// ERE_STOP_AT_FINISH stops paths there, which this does not follow: such calls are
// declined. A start whose search would take more than SEARCH_BUDGET steps is left to
// the walk (walk_attempt, match.cpp), which keeps its memory rules.
// Invariants: the shape is found by ere_compile from the tree and only read afterwards;
// no byte set holds the NUL; no byte test reads at or past call.end (a test of position
// may look at the byte at call.end, as the walk's does).
// Tested by ere_diff_test.cpp (against the walk on patterns of this shape and near it),
// ere_walk_test.cpp and ere_match_test.cpp.
#include <algorithm>
#include <cstring>

#include "attempts.h"
#include "class_steps.h"

namespace {

// Steps of the search at one start before it is left to the walk.
constexpr long SEARCH_BUDGET = 4096;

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

// The steps of node, a factor of the sequence (inside a group when in_group), appended;
// false when it is not of the shape.
bool read_sequence(const MATCH *node, CLASS_GROUP_SHAPE *shape, bool in_group) {
    CLASS_GROUP_STEP step{};
    switch (node->kind) {
    case MATCH_EMPTY: return true;
    case MATCH_CAT:
        return read_sequence(node->left, shape, in_group) &&
               read_sequence(node->right, shape, in_group);
    case MATCH_SUB:
        if (in_group || shape->n_groups == CLASS_SEQUENCE_MAX_GROUPS) return false;
        step.group = shape->n_groups++;
        step.kind = CLASS_GROUP_OPEN;
        if (!add_step(shape, step) || !read_sequence(node->child, shape, true)) return false;
        step.kind = CLASS_GROUP_CLOSE;
        return add_step(shape, step);
    case MATCH_BACK:
        // Inside a group a back-reference sees no closed group of its level.
        if (in_group || node->index >= shape->n_groups) return false;
        step.kind = CLASS_GROUP_BACK;
        step.group = node->index;
        return add_step(shape, step);
    case MATCH_STRING:
        step.bytes.min = step.bytes.max = 1;
        for (int i = 1; i <= node->str[0]; i++) {
            step.bytes.bytes = ERE_BYTE_SET{};
            ere_byte_set_add(&step.bytes.bytes, node->str[i]);
            if (!add_step(shape, step)) return false;
        }
        return true;
    default:
        step.test = position_test(node);
        if (step.test != EDGE_N_KINDS) {
            step.kind = CLASS_GROUP_POSITION;
            return add_step(shape, step);
        }
        return repeated_byte_test(node, &step.bytes) && add_step(shape, step);
    }
}

// A shorter count leaves a byte of the test's set where the next step that consumes text
// tests a byte: when that step takes one at least and its set has none of them, only the
// whole run can pass.
bool whole_run_only(const CLASS_GROUP_SHAPE &shape, int i) {
    for (int next = i + 1; next < shape.n_steps; next++) {
        const CLASS_GROUP_STEP &step = shape.steps[next];
        if (step.kind == CLASS_GROUP_BACK) return false;
        if (step.kind != CLASS_GROUP_BYTES) continue;
        return step.bytes.min > 0 && !sets_meet(step.bytes.bytes, shape.steps[i].bytes.bytes);
    }
    return false;
}

// Whether a test of position holds at text + pos.
bool position_holds(EDGE_KIND test, const unsigned char *text, int pos) {
    EDGE edge{};
    edge.kind = test;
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

// The run of a step's set that one of its counts began in: [from, end), end being
// call.end or a byte outside the set. The starts come in increasing order, so the run a
// step meets is mostly the one it met before.
struct BYTE_RUN {
    int from = 0, end = -1;   // none yet
};

// The search over the counts, one call's: what it keeps from start to start, and what
// the attempt at one start found.
struct SEARCH {
    const CLASS_GROUP_SHAPE &shape;
    const ERE_CALL &call;
    const unsigned char *text;
    bool any;   // ERE_OP_ANY: the first path to an end settles the attempt
    bool shortest;
    BYTE_RUN runs[CLASS_GROUP_MAX_STEPS] = {};   // one per step
    int dead_end = -1;      // no start before it can match (see lead_steps_hold)
    long budget = 0;        // steps left at this start
    int best = -1;          // the end kept; -1 while none
    ERE_SUBS groups = {};   // the groups of the current path (count unused)
    ERE_SUBS record = {};   // those of the path that reached best
};

// The bytes of the set of step i from pos on (to call.end), counted up to one past its
// maximum.
int run_at(SEARCH *search, int i, int pos) {
    const ERE_REPEATED_BYTES &test = search->shape.steps[i].bytes;
    BYTE_RUN &run = search->runs[i];
    bool unbounded = test.max < 0;
    if (unbounded && run.from <= pos && pos <= run.end) return run.end - pos;
    int limit = unbounded ? search->call.end : std::min(search->call.end, pos + test.max + 1);
    int at = pos;
    while (at < limit && ere_byte_set_has(test.bytes, search->text[at])) at++;
    if (unbounded) run = BYTE_RUN{pos, at};
    return at - pos;
}

// The paths from step i at pos, in the walk's order: the steps that leave one way on are
// taken in turn, a test with several counts tries each. True when the search is to stop:
// out of budget, or a path found when any will do.
bool search_from(SEARCH *search, int i, int pos) {
    if (--search->budget < 0) return true;
    const CLASS_GROUP_SHAPE &shape = search->shape;
    ERE_SUBS &groups = search->groups;
    for (;; i++) {
        // Every step ahead keeps or grows pos: nothing nearer can come.
        if (search->shortest && search->best >= 0 && pos > search->best) return false;
        if (i == shape.n_steps) {
            if (search->best < 0 || (search->shortest ? pos <= search->best : pos > search->best)) {
                search->best = pos;
                search->record = groups;
            }
            return search->any;
        }
        const CLASS_GROUP_STEP &step = shape.steps[i];
        switch (step.kind) {
        case CLASS_GROUP_OPEN: groups.sub[step.group].offset = pos; continue;
        case CLASS_GROUP_CLOSE:
            groups.sub[step.group].length = pos - groups.sub[step.group].offset;
            continue;
        case CLASS_GROUP_POSITION:
            if (!position_holds(step.test, search->text, pos)) return false;
            continue;
        case CLASS_GROUP_BACK: {
            int offset = groups.sub[step.group].offset, length = groups.sub[step.group].length;
            if (length > search->call.end - pos ||
                !same_bytes(search->text + pos, search->text + offset, length))
                return false;
            pos += length;
            continue;
        }
        case CLASS_GROUP_BYTES: break;
        }
        const ERE_REPEATED_BYTES &test = step.bytes;
        if (test.min == 1 && test.max == 1) {
            if (pos >= search->call.end || !ere_byte_set_has(test.bytes, search->text[pos]))
                return false;
            pos++;
            continue;
        }
        int run = run_at(search, i, pos);
        int most = test.max >= 0 && test.max < run ? test.max : run;
        if (step.whole_run_only && (most < run || run < test.min)) return false;
        int fewest = step.whole_run_only ? run : test.min;
        if (most < fewest) return false;
        if (most == fewest) {
            pos += most;
            continue;
        }
        if (test.most_first) {
            for (int count = most; count >= fewest; count--)
                if (search_from(search, i + 1, pos + count)) return true;
        } else {
            for (int count = fewest; count <= most; count++)
                if (search_from(search, i + 1, pos + count)) return true;
        }
        return false;
    }
}

// Whether the steps that follow the lead test with one way each, up to the first
// back-reference or repeated test, hold after it from `at`. They are the same for every
// start in the lead's run: when they fail, no start before the run's end can match.
bool lead_steps_hold(SEARCH *search, int at) {
    const CLASS_GROUP_SHAPE &shape = search->shape;
    int pos = at + run_at(search, shape.first, at);
    for (int i = shape.first + 1; i < shape.n_steps; i++) {
        const CLASS_GROUP_STEP &step = shape.steps[i];
        bool holds = true;
        if (step.kind == CLASS_GROUP_POSITION) {
            holds = position_holds(step.test, search->text, pos);
        } else if (step.kind == CLASS_GROUP_BYTES && step.bytes.min == 1 && step.bytes.max == 1) {
            holds = pos < search->call.end && ere_byte_set_has(step.bytes.bytes, search->text[pos]);
            pos++;
        } else if (step.kind != CLASS_GROUP_OPEN && step.kind != CLASS_GROUP_CLOSE) {
            return true;
        }
        if (holds) continue;
        search->dead_end = search->runs[shape.first].end;
        return false;
    }
    return true;
}

// The attempt at one start: true, with *answer (and *subs when not null) set, when a
// match of the shape begins at `at`.
bool class_group_attempt(ERE *ere, SEARCH *search, int at, ERE_SUBS *subs, ERE_ANSWER *answer) {
    const CLASS_GROUP_SHAPE &shape = search->shape;
    const CLASS_GROUP_STEP &first = shape.steps[shape.first];
    if (shape.first_required &&
        (at >= search->call.end || !ere_byte_set_has(first.bytes.bytes, search->text[at])))
        return false;
    if (at < search->dead_end || (shape.lead && !lead_steps_hold(search, at))) return false;
    search->budget = SEARCH_BUDGET;
    search->best = -1;
    search_from(search, 0, at);
    if (search->budget < 0) return walk_attempt(ere, search->call, at, subs, answer);
    if (search->best < 0) return false;
    *answer = ERE_ANSWER{true, at, search->best - at};
    if (subs != nullptr) {
        subs->count = shape.n_groups;
        for (int g = 0; g < shape.n_groups; g++) subs->sub[g] = search->record.sub[g];
    }
    return true;
}

}   // namespace

bool class_steps_read(const MATCH *tree, CLASS_GROUP_SHAPE *shape) {
    *shape = CLASS_GROUP_SHAPE{};
    return read_sequence(tree, shape, false);
}

void class_group_shape(const MATCH *tree, CLASS_GROUP_SHAPE *shape) {
    bool has_back = false;
    // A group past the record's cannot be referred to: such patterns are the walk's.
    bool read = class_steps_read(tree, shape) && shape->n_groups <= ERE_MAX_SUBS;
    for (int i = 0; read && i < shape->n_steps; i++) {
        CLASS_GROUP_STEP &step = shape->steps[i];
        has_back |= step.kind == CLASS_GROUP_BACK;
        if (step.kind == CLASS_GROUP_BYTES) step.whole_run_only = whole_run_only(*shape, i);
    }
    if (!read || !has_back) {
        *shape = CLASS_GROUP_SHAPE{};
        return;
    }
    shape->found = true;
    // A back-reference comes after the group openings: the first is a step.
    while (shape->steps[shape->first].kind == CLASS_GROUP_OPEN) shape->first++;
    const CLASS_GROUP_STEP &first = shape->steps[shape->first];
    bool bytes = first.kind == CLASS_GROUP_BYTES;
    shape->first_required = bytes && first.bytes.min > 0;
    shape->lead = bytes && first.whole_run_only && first.bytes.max < 0;
}

bool class_group_answer(ERE *ere, const ERE_CALL &call, ERE_ANSWER *answer) {
    if (call.flags & ERE_STOP_AT_FINISH) return false;
    SEARCH search{ere->class_group, call, reinterpret_cast<const unsigned char *>(call.text),
                  call.op == ERE_OP_ANY, (call.flags & ERE_SHORTEST) != 0};
    return attempts_answer(
        ere, call, call.op == ERE_OP_LAST ? 0 : call.start,
        [&](int at, ERE_SUBS *subs, ERE_ANSWER *found) {
            return class_group_attempt(ere, &search, at, subs, found);
        },
        answer);
}
