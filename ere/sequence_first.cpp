// sequence_first.cpp: the first match of a line and its record, for a pattern that is a
// sequence of byte tests, each alone or repeated, with groups around runs of them (the
// shape class_sequence.cpp reads: '([a-z]+)_([a-z]+)', '(\d{4})-(\d\d)'), found in one
// pass over the line instead of the lazy DFA's scans and the record's own pass.
// Exported to the library: sequence_first_answer, sequence_find_key, sequence_key_starts,
// sequence_first_match (ere_internal.h).
//
// From a start s, the positions where tests 0..i-1 can have taken the bytes form a set
// R_i: R_0 = {s}, and R_i+1 holds every p + c for p in R_i and a count c within test i's
// bounds whose bytes text[p, p + c) are all in its set. Within one run of the set's bytes
// (a maximal stretch of them), the ends reachable from the starts p..q of one range of
// R_i are one range again: [p + min, min(q + max, run end)]. So each R_i is a short list
// of ranges, and a match starts at s exactly when R_n is not empty; the walk's longest
// match from s ends at the last position of R_n, its shortest at the first. The walk's
// first match is the one from the smallest such s. Its record then comes from the counts
// (class_sequence_record).
// Starts are passed over in bulk: when a test that takes at least one byte has a single
// byte in its set (the '_' above: the key, with the one-byte tests right after it when
// it takes one byte), only the run of the earlier tests' bytes before each occurrence can
// hold a start, and when that byte ends their runs, the bytes next to it often rule them
// all out at once; when the first test needs a byte, only a byte of its set can start a
// match; when it has no maximum, the starts after s in the same run of its set reach a
// subset of R_1 (s), so they fail with s.
// The bytes the tests look at are counted (the search for the key passes over the line
// once): a line that would take more than a few passes over its bytes (starts
// that fail late, many times over), a range list longer than it holds, or a match too
// long for the record's tables is declined (the other engines answer it), as is every
// pattern of another shape and every call from another offset than 0. Besides the first
// match with its record it answers whether a line matches at all (its first match
// found, no record taken), which costs less than the automaton's scan where most lines
// that hold the key byte fail.
// The same search serves the block search (sequence_block.cpp), over a block's bytes with
// tests that take no newline: a text is bounded by its length, which the runs never pass.
// Invariants: the handle is only read; all scratch is on the stack; the keys are the
// shape's (class_sequence.cpp), found when the pattern was compiled.
// Tested by ere_line_record_test.cpp (against the walk's ere_match_fwd) and, through the
// block search, ere_sequence_block_test.cpp.
#include <algorithm>
#include <cstring>

#include "fast.h"
#include "whole_literal.h"

namespace {

constexpr int SEQUENCE_MAX_RANGES = 64;
// Bytes looked at per byte of the line (and a few more per call) before giving up.
constexpr long SEQUENCE_PASSES = 8;
constexpr long SEQUENCE_MORE = 64;

// Disjoint ranges of positions [lo, hi], in order, none adjacent to the next.
struct RANGES {
    int n;
    int lo[SEQUENCE_MAX_RANGES], hi[SEQUENCE_MAX_RANGES];
};

// Adds [lo, hi] after the ranges there (lo never below the last lo); false when the list
// is full.
bool add_range(RANGES *ranges, int lo, int hi) {
    int last = ranges->n - 1;
    if (last >= 0 && lo <= ranges->hi[last] + 1) {
        ranges->hi[last] = std::max(ranges->hi[last], hi);
        return true;
    }
    if (ranges->n == SEQUENCE_MAX_RANGES) return false;
    ranges->lo[ranges->n] = lo;
    ranges->hi[ranges->n] = hi;
    ranges->n++;
    return true;
}

// The end of the run of set bytes from p: the first position at or after p that holds
// another byte, at the latest the text's end.
int run_end(const ERE_BYTE_SET &set, SEQUENCE_TEXT &text, int p) {
    int q = p;
    while (q < text.length && ere_byte_set_has(set, text.bytes[q])) q++;
    text.budget -= q - p + 1;
    return q;
}

// Whether the text has a byte of set at p (the text's end has none).
bool has_at(const ERE_BYTE_SET &set, const SEQUENCE_TEXT &text, int p) {
    return p < text.length && ere_byte_set_has(set, text.bytes[p]);
}

// `to` := where test can end from the positions of `from`; false when it gave up.
bool step(const ERE_REPEATED_BYTES &test, const RANGES &from, RANGES *to, SEQUENCE_TEXT &text) {
    to->n = 0;
    for (int r = 0; r < from.n; r++) {
        int hi = from.hi[r];
        for (int p = from.lo[r]; p <= hi;) {
            if (!has_at(test.bytes, text, p)) {
                // Where the test has no byte, it passes only if it may take none.
                int q = p + 1;
                if (test.min > 0)
                    while (q <= hi && !has_at(test.bytes, text, q)) q++;
                else if (!add_range(to, p, p))
                    return false;
                text.budget -= q - p;
                p = q;
                continue;
            }
            int end = run_end(test.bytes, text, p);
            // The starts p..last of this run have min bytes of the set before its end.
            int last = std::min({hi, end - 1, end - test.min});
            if (last >= p &&
                !add_range(to, p + test.min, test.max < 0 ? end : std::min(last + test.max, end)))
                return false;
            p = end;
        }
        if (text.budget < 0) return false;
    }
    return true;
}

// The first start in [*s, last] from which a match begins, [*start, *end) with the
// walk's end; *s is left past the starts that failed.
SEQUENCE_SEARCH first_start_in(const CLASS_SEQUENCE_SHAPE &shape, bool shortest,
                               SEQUENCE_TEXT &text, int *s, int last, int *start, int *end) {
    RANGES sets[2];
    const ERE_REPEATED_BYTES *lead = shape.n_tests > 0 ? &text.tests[0] : nullptr;
    while (*s <= last) {
        if (lead != nullptr && lead->min > 0) {   // only a byte of its set starts a match
            int from = *s;
            while (*s <= last && !ere_byte_set_has(lead->bytes, text.bytes[*s])) ++*s;
            text.budget -= *s - from;
            if (*s > last) break;
        }
        RANGES *reached = &sets[0];
        reached->n = 1;
        reached->lo[0] = reached->hi[0] = *s;
        for (int i = 0; i < shape.n_tests && reached->n > 0; i++) {
            RANGES *next = reached == &sets[0] ? &sets[1] : &sets[0];
            if (!step(text.tests[i], *reached, next, text)) return SEQUENCE_GAVE_UP;
            reached = next;
        }
        if (reached->n > 0) {
            *start = *s;
            *end = shortest ? reached->lo[0] : reached->hi[reached->n - 1];
            return SEQUENCE_FOUND;
        }
        bool in_lead_run = lead != nullptr && ere_byte_set_has(lead->bytes, text.bytes[*s]);
        *s = lead != nullptr && lead->max < 0 && in_lead_run ? run_end(lead->bytes, text, *s) + 1
                                                             : *s + 1;
        if (text.budget < 0) return SEQUENCE_GAVE_UP;
    }
    return SEQUENCE_NONE;
}

}   // namespace

int sequence_find_key(const SEQUENCE_KEY &key, const SEQUENCE_TEXT &text, int from) {
    const unsigned char *begin = text.bytes + from, *end = text.bytes + text.length;
    const void *found = key.folded     ? find_string_folded(key.string, key.len, begin, end)
                        : key.len == 1 ? std::memchr(begin, key.string[0], size_t(end - begin))
                                       : find_string(key.string, key.len, begin, end);
    return found == nullptr ? -1 : int(static_cast<const unsigned char *>(found) - text.bytes);
}

// A start before a key that the earlier tests cannot take uses that key or none: a run
// of their bytes too short for them rules it out at once.
SEQUENCE_SEARCH sequence_key_starts(const CLASS_SEQUENCE_SHAPE &shape, const SEQUENCE_KEY &key,
                                    int min_len, bool shortest, SEQUENCE_TEXT &text, int *s, int k,
                                    int *start, int *end) {
    if (sequence_key_ruled_out(key, text, *s, k)) {
        *s = k + 1;
        return SEQUENCE_NONE;
    }
    int from = k;
    while (from > *s && ere_byte_set_has(key.before, text.bytes[from - 1])) from--;
    text.budget -= k - from;
    if (key.ends_runs && k - from < key.least_before) {   // (as in sequence_key_ruled_out)
        *s = k + 1;
        return SEQUENCE_NONE;
    }
    if (key.neighbours_match) {
        // A test, the key, a test: the first test takes the run before k (as much of it as
        // it may), the last one what the walk's end asks of the run after the key.
        const ERE_REPEATED_BYTES &first = text.tests[0], &last = text.tests[shape.n_tests - 1];
        *start = first.max < 0 ? from : std::max(from, k - first.max);
        int after = k + key.len;
        int run = shortest ? 1 : run_end(last.bytes, text, after) - after;
        *end = after + (last.max < 0 ? run : std::min(run, last.max));
        *s = k + 1;
        return SEQUENCE_FOUND;
    }
    SEQUENCE_SEARCH answer = first_start_in(shape, shortest, text, &from,
                                            std::min(k, text.length - min_len), start, end);
    *s = std::max(from, k + 1);
    return answer;
}

// Without a key every start is tried; with one, the starts of the run of the earlier
// tests' bytes before each occurrence of its string, in order.
SEQUENCE_SEARCH sequence_first_match(const CLASS_SEQUENCE_SHAPE &shape, const SEQUENCE_KEY &key,
                                     int min_len, bool shortest, SEQUENCE_TEXT &text, int first_key,
                                     int *start, int *end) {
    int s = 0;
    if (key.test < 0)
        return first_start_in(shape, shortest, text, &s, text.length - min_len, start, end);
    bool known = first_key >= 0 && first_key < text.length &&
                 std::memcmp(text.bytes + first_key, key.string,
                             size_t(std::min(key.len, text.length - first_key))) == 0;
    while (s <= text.length - min_len) {
        int k = known ? first_key : sequence_find_key(key, text, s);
        known = false;
        if (k < 0) break;
        SEQUENCE_SEARCH answer =
            sequence_key_starts(shape, key, min_len, shortest, text, &s, k, start, end);
        if (answer != SEQUENCE_NONE) return answer;
    }
    return SEQUENCE_NONE;
}

bool sequence_first_answer(ERE *ere, const ERE_CALL &call, ERE_ANSWER *answer) {
    const CLASS_SEQUENCE_SHAPE &shape = ere->class_sequence;
    bool whether = call.op == ERE_OP_ANY;   // only whether there is a match
    if (!shape.found || (call.op != ERE_OP_FIRST && !whether) ||
        (call.subs == nullptr && !whether) || call.start != 0 || (call.flags & ERE_STOP_AT_FINISH))
        return false;
    SEQUENCE_TEXT text{reinterpret_cast<const unsigned char *>(call.text), call.end, shape.tests,
                       SEQUENCE_PASSES * call.end + SEQUENCE_MORE};
    int start = 0, end = 0;
    // The required literal, when it is the key's string, is where the caller saw it.
    const FAST_ENGINE *fast = ere->fast;
    const SEQUENCE_KEY &key = shape.key;
    bool literal_is_key = fast != nullptr && fast->n_literals == 1 &&
                          fast->literals[0].len == key.len &&
                          std::memcmp(fast->literals[0].bytes, key.string, size_t(key.len)) == 0;
    int first_key = literal_is_key ? call.literal : -1;
    switch (sequence_first_match(shape, key, ere->min_len, (call.flags & ERE_SHORTEST) != 0, text,
                                 first_key, &start, &end)) {
    case SEQUENCE_NONE: *answer = ERE_ANSWER{false, 0, 0}; return true;
    case SEQUENCE_FOUND:
        if (!whether &&
            !class_sequence_record(shape, call.flags, call.text, start, end - start, call.subs))
            return false;
        *answer = ERE_ANSWER{true, start, end - start};
        return true;
    case SEQUENCE_GAVE_UP: return false;
    }
    return false;
}
