// sequence_first.cpp: the first match of a line and its record, for a pattern that is a
// sequence of byte tests, each alone or repeated, with groups around runs of them (the
// shape class_sequence.cpp reads: '([a-z]+)_([a-z]+)', '(\d{4})-(\d\d)'), found in one
// pass over the line instead of the lazy DFA's scans and the record's own pass.
// Exported to the library: sequence_first_answer (ere_internal.h).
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
// byte in its set (the '_' above), only the run of the earlier tests' bytes before each
// such byte can hold a start; when the first test needs a byte, only a byte of its set
// can start a match; when it has no maximum, the starts after s in the same run of its
// set reach a subset of R_1 (s), so they fail with s.
// The bytes the tests look at are counted (the search for the single byte passes over
// the line once): a line that would take more than a few passes over its bytes (starts
// that fail late, many times over), a range list longer than it holds, or a match too
// long for the record's tables is declined (the other engines answer it), as is every
// pattern of another shape and every call from another offset than 0. Besides the first
// match with its record it answers whether a line matches at all (its first match
// found, no record taken), which costs less than the automaton's scan where most lines
// that hold the key byte fail.
// Invariants: the handle is only read; all scratch is on the stack. The runs of a set stop at the line's
// terminating NUL, which no byte set holds, so they need no test of the length.
// Tested by ere_line_record_test.cpp (against the walk's ere_match_fwd).
#include <algorithm>
#include <bit>
#include <cstring>

#include "fast.h"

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

struct LINE {
    const unsigned char *bytes;
    int length;
    long budget;   // bytes left to look at; negative: given up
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
// another byte (at the latest the line's end, whose NUL no set holds).
int run_end(const ERE_BYTE_SET &set, LINE &line, int p) {
    int q = p;
    while (ere_byte_set_has(set, line.bytes[q])) q++;
    line.budget -= q - p + 1;
    return q;
}

// `to` := where test can end from the positions of `from`; false when it gave up.
bool step(const ERE_REPEATED_BYTES &test, const RANGES &from, RANGES *to, LINE &line) {
    to->n = 0;
    for (int r = 0; r < from.n; r++) {
        int hi = from.hi[r];
        for (int p = from.lo[r]; p <= hi;) {
            if (!ere_byte_set_has(test.bytes, line.bytes[p])) {
                // Where the test has no byte, it passes only if it may take none.
                int q = p + 1;
                if (test.min > 0)
                    while (q <= hi && !ere_byte_set_has(test.bytes, line.bytes[q])) q++;
                else if (!add_range(to, p, p))
                    return false;
                line.budget -= q - p;
                p = q;
                continue;
            }
            int end = run_end(test.bytes, line, p);
            // The starts p..last of this run have min bytes of the set before its end.
            int last = std::min({hi, end - 1, end - test.min});
            if (last >= p &&
                !add_range(to, p + test.min, test.max < 0 ? end : std::min(last + test.max, end)))
                return false;
            p = end;
        }
        if (line.budget < 0) return false;
    }
    return true;
}

enum SEARCH { SEARCH_FOUND, SEARCH_NONE, SEARCH_GAVE_UP };

// The first start in [*s, last] from which a match begins, [*start, *end) with the
// walk's end; *s is left past the starts that failed.
SEARCH first_start_in(const CLASS_SEQUENCE_SHAPE &shape, bool shortest, LINE &line, int *s,
                      int last, int *start, int *end) {
    RANGES sets[2];
    const ERE_REPEATED_BYTES *lead = shape.n_tests > 0 ? &shape.tests[0] : nullptr;
    while (*s <= last) {
        if (lead != nullptr && lead->min > 0) {   // only a byte of its set starts a match
            int from = *s;
            while (*s <= last && !ere_byte_set_has(lead->bytes, line.bytes[*s])) ++*s;
            line.budget -= *s - from;
            if (*s > last) break;
        }
        RANGES *reached = &sets[0];
        reached->n = 1;
        reached->lo[0] = reached->hi[0] = *s;
        for (int i = 0; i < shape.n_tests && reached->n > 0; i++) {
            RANGES *next = reached == &sets[0] ? &sets[1] : &sets[0];
            if (!step(shape.tests[i], *reached, next, line)) return SEARCH_GAVE_UP;
            reached = next;
        }
        if (reached->n > 0) {
            *start = *s;
            *end = shortest ? reached->lo[0] : reached->hi[reached->n - 1];
            return SEARCH_FOUND;
        }
        bool in_lead_run = lead != nullptr && ere_byte_set_has(lead->bytes, line.bytes[*s]);
        *s = lead != nullptr && lead->max < 0 && in_lead_run ? run_end(lead->bytes, line, *s) + 1
                                                             : *s + 1;
        if (line.budget < 0) return SEARCH_GAVE_UP;
    }
    return SEARCH_NONE;
}

// The first test that takes at least one byte and has a single byte in its set, or -1,
// and that byte: every match holds it where the test begins, after bytes of the tests
// before it.
int key_test(const CLASS_SEQUENCE_SHAPE &shape, int *key_byte) {
    for (int i = 0; i < shape.n_tests; i++) {
        if (shape.tests[i].min == 0) continue;
        const uint64_t *bits = shape.tests[i].bytes.bits;
        int words = 0, byte = 0;
        for (int w = 0; w < 4; w++)
            if (bits[w] != 0) {
                words++;
                byte = w * 64 + std::countr_zero(bits[w]);
            }
        if (words == 1 && (bits[byte >> 6] & (bits[byte >> 6] - 1)) == 0) {
            *key_byte = byte;
            return i;
        }
    }
    return -1;
}

// The walk's first match of the line, [*start, *end). With a key test, a match that
// begins at s has the key byte at some k >= s, and only bytes of the tests before the
// key test in [s, k): the starts tried are those of the run of such bytes before each
// key byte, in order.
// first_key: the first key byte of the line when the caller knows it, else -1.
SEARCH first_match(const CLASS_SEQUENCE_SHAPE &shape, int min_len, bool shortest, LINE &line,
                   int first_key, int *start, int *end) {
    int last = line.length - min_len;   // no match from a later start fits
    int s = 0;
    int key_byte = 0;
    int key = key_test(shape, &key_byte);
    if (key < 0) return first_start_in(shape, shortest, line, &s, last, start, end);
    ERE_BYTE_SET before{};
    int least_before = 0;   // the fewest bytes the tests before the key test take
    for (int i = 0; i < key; i++) {
        for (int w = 0; w < 4; w++) before.bits[w] |= shape.tests[i].bytes.bits[w];
        least_before += shape.tests[i].min;
    }
    // A start before a key byte that the earlier tests cannot take uses that key byte or
    // none: a run of their bytes too short for them rules it out at once.
    bool key_ends_runs = !ere_byte_set_has(before, static_cast<unsigned char>(key_byte));
    bool known = first_key >= 0 && first_key < line.length && line.bytes[first_key] == key_byte;
    while (s <= last) {
        int k = first_key;
        if (!known) {
            const void *found = std::memchr(line.bytes + s, key_byte, size_t(line.length - s));
            if (found == nullptr) break;
            k = int(static_cast<const unsigned char *>(found) - line.bytes);
        }
        known = false;
        // (Most key bytes that fail have none of those bytes before them: tested first.)
        bool none_before = k == s || !ere_byte_set_has(before, line.bytes[k - 1]);
        int from = k;
        if (!none_before)
            while (from > s && ere_byte_set_has(before, line.bytes[from - 1])) from--;
        line.budget -= k - from;
        if (key_ends_runs && k - from < least_before) {
            s = k + 1;
            continue;
        }
        SEARCH answer = first_start_in(shape, shortest, line, &from, std::min(k, last), start, end);
        if (answer != SEARCH_NONE) return answer;
        s = std::max(from, k + 1);
    }
    return SEARCH_NONE;
}

}   // namespace

bool sequence_first_answer(ERE *ere, const ERE_CALL &call, ERE_ANSWER *answer) {
    const CLASS_SEQUENCE_SHAPE &shape = ere->class_sequence;
    bool whether = call.op == ERE_OP_ANY;   // only whether there is a match
    if (!shape.found || (call.op != ERE_OP_FIRST && !whether) ||
        (call.subs == nullptr && !whether) || call.start != 0 || (call.flags & ERE_STOP_AT_FINISH))
        return false;
    LINE line{reinterpret_cast<const unsigned char *>(call.text), call.end,
              SEQUENCE_PASSES * call.end + SEQUENCE_MORE};
    int start = 0, end = 0;
    // The required literal, when it is the key byte alone, is where the caller saw it.
    const FAST_ENGINE *fast = ere->fast;
    bool literal_is_byte = fast != nullptr && fast->n_literals == 1 && fast->literals[0].len == 1;
    int first_key = literal_is_byte ? call.literal : -1;
    switch (first_match(shape, ere->min_len, (call.flags & ERE_SHORTEST) != 0, line, first_key,
                        &start, &end)) {
    case SEARCH_NONE: *answer = ERE_ANSWER{false, 0, 0}; return true;
    case SEARCH_FOUND:
        if (!whether &&
            !class_sequence_record(shape, call.flags, call.text, start, end - start, call.subs))
            return false;
        *answer = ERE_ANSWER{true, start, end - start};
        return true;
    case SEARCH_GAVE_UP: return false;
    }
    return false;
}
