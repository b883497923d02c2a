// class_sequence.cpp: the record of a match, given its span (a fast engine's answer), for
// the commonest patterns asked for records: a sequence of byte tests, each alone or under
// "?", "*", "+" or "{m,n}", with groups around runs of them: '([a-z]+)_([a-z]+)',
// '(\d{4})-(\d\d)', 'x([^ ]*) (\w+)'. The record follows from the length each test takes,
// found from a table of where the rest of the sequence can still end at the match's end,
// in time linear in the match, without the walk's paths and frames.
// Exported to the library: class_sequence_shape, class_sequence_record (ere_internal.h).
// The shape also holds what the searches for a first match need of it (sequence_first.cpp,
// sequence_block.cpp): the tests as a block's bytes meet them, and the keys.
// The sequence is read as the class-group engine's steps are (class_steps.h), without its
// tests of position and back-references.
//
// Why the record is the walk's: a path of the walk over such a pattern is fixed by the
// number of bytes each test takes (one way to take them, the group markers at the same
// positions), and the walk tries those numbers in order, test by test: a "*" or a "+"
// first tries another pass (the most bytes first), a "?" and the optional and looping
// copies of "{m,n}" are first skipped (the fewest first), as the automaton's edge lists
// are built. The longest match's record is that of the first path in that order that
// reaches the match's end: each test takes the first count, in its order, from which the
// rest can still end there. The shortest match's record is that of the last such path:
// each test takes the last such count. ERE_STOP_AT_FINISH stops paths at finish states
// within the sequence, which this does not follow: such calls are declined.
// Invariants: the shape is found by ere_compile from the tree and only read afterwards;
// the tables live on the stack (matches longer than they hold are declined); no byte set
// holds the NUL.
// Tested by ere_diff_test.cpp (records against the walk's on patterns of this shape) and
// ere_walk_test.cpp.
#include <bit>

#include "class_steps.h"

namespace {

constexpr int CLASS_SEQUENCE_MAX_SPAN = 512;   // the longest match whose record is found here

// The most bytes test may take at bytes + pos before `length`: its bytes from there, up
// to its maximum.
int most_count(const ERE_REPEATED_BYTES &test, int run) {
    return test.max >= 0 && test.max < run ? test.max : run;
}

// The bytes test i could take at bytes + pos: its set's run there, before length.
int fits_at(const ERE_REPEATED_BYTES &test, const unsigned char *bytes, int length, int pos) {
    int fits = 0;
    while (pos + fits < length && ere_byte_set_has(test.bytes, bytes[pos + fits])) fits++;
    return fits;
}

// Whether test takes its counts fewest first in the order the record follows: the
// walk's order for the longest match, its reverse for the shortest (last).
bool fewest_first(const ERE_REPEATED_BYTES &test, bool last) { return !test.most_first != last; }

// The counts without the table: each test takes its first count in its order, whatever
// the rest can do. When that ends exactly at length it is the first path of all, so the
// first to end there. False otherwise (at then holds nothing).
bool counts_first(const CLASS_SEQUENCE_SHAPE &shape, const unsigned char *bytes, int length,
                  bool last, int *at) {
    at[0] = 0;
    for (int i = 0; i < shape.n_tests; i++) {
        const ERE_REPEATED_BYTES &test = shape.tests[i];
        int most = most_count(test, fits_at(test, bytes, length, at[i]));
        if (most < test.min) return false;
        at[i + 1] = at[i] + (fewest_first(test, last) ? test.min : most);
    }
    return at[shape.n_tests] == length;
}

// The counts from the table of where the rest of the sequence can still end at length:
// each test takes its first count in its order from which the rest ends there. False
// when no path ends there (not the pattern's match: left to the walk).
bool counts_by_table(const CLASS_SEQUENCE_SHAPE &shape, const unsigned char *bytes, int length,
                     bool last, int *at) {
    int n = shape.n_tests;
    // ends[i][p]: tests i.. can take bytes[p, length) exactly (rows of length + 1).
    bool ends[CLASS_SEQUENCE_MAX_TESTS + 1][CLASS_SEQUENCE_MAX_SPAN];
    int run[CLASS_SEQUENCE_MAX_SPAN + 1];     // bytes of test i's set from p on
    int later[CLASS_SEQUENCE_MAX_SPAN + 1];   // positions q >= p with ends[i + 1][q]
    for (int p = 0; p <= length; p++) ends[n][p] = p == length;
    for (int i = n - 1; i >= 0; i--) {
        const ERE_REPEATED_BYTES &test = shape.tests[i];
        later[length + 1] = 0;
        run[length] = 0;
        for (int p = length; p >= 0; p--) {
            later[p] = later[p + 1] + ends[i + 1][p];
            if (p < length) run[p] = ere_byte_set_has(test.bytes, bytes[p]) ? run[p + 1] + 1 : 0;
            int most = most_count(test, run[p]);
            ends[i][p] = most >= test.min && later[p + test.min] - later[p + most + 1] > 0;
        }
    }
    if (!ends[0][0]) return false;
    at[0] = 0;
    for (int i = 0; i < n; i++) {
        const ERE_REPEATED_BYTES &test = shape.tests[i];
        int most = most_count(test, fits_at(test, bytes, length, at[i]));
        bool fewest = fewest_first(test, last);
        int count = fewest ? test.min : most;
        while (!ends[i + 1][at[i] + count]) count += fewest ? 1 : -1;
        at[i + 1] = at[i] + count;
    }
    return true;
}

// The set as the vector loops look it up.
SEQUENCE_NIBBLES nibbles_of(const ERE_BYTE_SET &set) {
    SEQUENCE_NIBBLES nibbles{};
    for (unsigned b = 0; b < 256; b++)
        if (ere_byte_set_has(set, static_cast<unsigned char>(b)))
            (b < 0x80 ? nibbles.low : nibbles.high)[b & 15] |=
                static_cast<unsigned char>(1u << ((b >> 4) & 7));
    return nibbles;
}

// Whether set holds exactly one byte, and that one into *byte.
bool single_byte(const ERE_BYTE_SET &set, unsigned char *byte) {
    int count = 0;
    for (int w = 0; w < 4; w++)
        if (set.bits[w] != 0) {
            count += std::popcount(set.bits[w]);
            *byte = static_cast<unsigned char>(w * 64 + std::countr_zero(set.bits[w]));
        }
    return count == 1;
}

// The key of the tests `keyed` (the shape's own, or the block's without the newline),
// whose sets as the text meets them are `met`'s; with the bytes of the one-byte tests
// that follow the key test when `whole`. folded: met's sets are keyed's through the fold,
// and the string is searched for without regard to case (it cannot hold an upper case
// letter, which folded text never holds: no key then).
SEQUENCE_KEY key_of(int n_tests, const ERE_REPEATED_BYTES *keyed, const ERE_REPEATED_BYTES *met,
                    bool whole, bool folded) {
    SEQUENCE_KEY key{};
    key.test = -1;
    int i = 0;
    while (i < n_tests && (keyed[i].min == 0 || !single_byte(keyed[i].bytes, &key.string[0]))) i++;
    if (i == n_tests) return key;
    key.len = 1;
    // A key test that may take more bytes than one is followed by its own run first.
    bool once = keyed[i].max == 1;
    while (whole && once && i + key.len < n_tests) {
        const ERE_REPEATED_BYTES &next = keyed[i + key.len];
        if (next.min != 1 || next.max != 1 || !single_byte(next.bytes, &key.string[key.len])) break;
        key.len++;
    }
    key.folded = false;   // only a letter needs the search without regard to case
    for (int b = 0; b < key.len && folded; b++) {
        if (key.string[b] >= 'A' && key.string[b] <= 'Z') return key;
        key.folded = key.folded || (key.string[b] >= 'a' && key.string[b] <= 'z');
    }
    key.test = i;
    for (int t = 0; t < i; t++) {
        for (int w = 0; w < 4; w++) key.before.bits[w] |= met[t].bytes.bits[w];
        key.least_before += met[t].min;
    }
    key.ends_runs = true;
    for (int w = 0; w < 4; w++)
        if (key.before.bits[w] & met[i].bytes.bits[w]) key.ends_runs = false;
    int after = i + key.len;
    key.needs_next = once && after < n_tests && met[after].min > 0;
    if (key.needs_next) key.next = met[after].bytes;
    key.by_neighbours =
        key.len == 1 && !key.folded && key.ends_runs && key.least_before > 0 && key.needs_next;
    key.neighbours_match = key.by_neighbours && i == 1 && met[0].min == 1 && after == n_tests - 1 &&
                           met[after].min == 1;
    key.before_nibbles = nibbles_of(key.before);
    key.next_nibbles = nibbles_of(key.next);
    return key;
}

// The tests of the shape as the block search applies them: without the newline, and
// through the fold (a byte passes when its lower case does).
void block_tests_of(CLASS_SEQUENCE_SHAPE *shape) {
    for (int i = 0; i < shape->n_tests; i++) {
        ERE_REPEATED_BYTES plain = shape->tests[i];
        plain.bytes.bits['\n' >> 6] &= ~(uint64_t(1) << ('\n' & 63));
        ERE_REPEATED_BYTES folded = plain;
        for (unsigned b = 'A'; b <= 'Z'; b++)
            if (ere_byte_set_has(plain.bytes, static_cast<unsigned char>(b - 'A' + 'a')))
                ere_byte_set_add(&folded.bytes, b);
            else
                folded.bytes.bits[b >> 6] &= ~(uint64_t(1) << (b & 63));
        shape->block_tests[0][i] = plain;
        shape->block_tests[1][i] = folded;
    }
    for (int f = 0; f < 2; f++)
        shape->block_key[f] =
            key_of(shape->n_tests, shape->block_tests[0], shape->block_tests[f], true, f == 1);
}

}   // namespace

void class_sequence_shape(const MATCH *tree, CLASS_SEQUENCE_SHAPE *shape) {
    *shape = CLASS_SEQUENCE_SHAPE{};
    CLASS_GROUP_SHAPE steps;
    if (!class_steps_read(tree, &steps)) return;
    int first = 0;   // the first test of the open group
    for (int i = 0; i < steps.n_steps; i++) {
        const CLASS_GROUP_STEP &step = steps.steps[i];
        bool taken = true;
        switch (step.kind) {
        case CLASS_GROUP_BYTES:
            taken = shape->n_tests < CLASS_SEQUENCE_MAX_TESTS;
            if (taken) shape->tests[shape->n_tests++] = step.bytes;
            break;
        case CLASS_GROUP_OPEN: first = shape->n_tests; break;
        case CLASS_GROUP_CLOSE:
            shape->groups[shape->n_groups++] = CLASS_SEQUENCE_GROUP{first, shape->n_tests};
            break;
        default: taken = false;   // tests of position and back-references
        }
        if (!taken) {
            *shape = CLASS_SEQUENCE_SHAPE{};
            return;
        }
    }
    shape->sequence = true;
    shape->found = shape->n_groups > 0;
    shape->key = key_of(shape->n_tests, shape->tests, shape->tests, true, false);
    block_tests_of(shape);
}

bool class_sequence_record(const CLASS_SEQUENCE_SHAPE &shape, int flags, const char *text,
                           int start, int length, ERE_SUBS *subs) {
    if (!shape.found || (flags & ERE_STOP_AT_FINISH) || length >= CLASS_SEQUENCE_MAX_SPAN)
        return false;
    const auto *bytes = reinterpret_cast<const unsigned char *>(text + start);
    bool last = (flags & ERE_SHORTEST) != 0;
    int at[CLASS_SEQUENCE_MAX_TESTS + 1];   // where each test starts
    if (!counts_first(shape, bytes, length, last, at) &&
        !counts_by_table(shape, bytes, length, last, at))
        return false;
    int reported = shape.n_groups < ERE_MAX_SUBS ? shape.n_groups : ERE_MAX_SUBS;
    subs->count = reported;
    for (int g = 0; g < reported; g++) {
        subs->sub[g].offset = start + at[shape.groups[g].first];
        subs->sub[g].length = at[shape.groups[g].end] - at[shape.groups[g].first];
    }
    return true;
}
