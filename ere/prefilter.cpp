// prefilter.cpp: the required literals of a pattern, a few runs of bytes of which every
// match contains at least one, and the tests that reject a text without any of them
// before an automaton runs.
// Exported to the library: fast_find_literal, fast_literal_first, and, for the strategy
// (strategy.cpp), the engine prefilter_answer and prefilter_block_candidate (fast.h).
// Invariants: the literals are taken from the parse tree as compiled, so under
// ERE_NOCASE they are already lower case, as is the folded text callers pass then. A
// literal is a contiguous piece of a match: only bytes that follow one another in a
// concatenation are joined; zero-width items and sub-expression marks join across,
// everything that may repeat, vary or be absent ends the run. An alternation requires
// one of its sides' literals; a side without any leaves the alternation without.
// A prefix of a required literal is required too, so long runs are cut.
// Tested by ere_fast_test.cpp, trawlex_skip_test.cpp and ere_diff_test.cpp.
#include <cstdint>
#include <cstring>

#include "fast.h"

namespace {

// A set of literals; n == 0: none found, n < 0: none possible.
struct LITERAL_SET {
    int n;
    FAST_LITERAL members[FAST_MAX_LITERALS];
};

// Which of two sets is the better filter: longer shortest members, then fewer.
int score(const LITERAL_SET &set) {
    if (set.n <= 0) return -1;
    int shortest = FAST_LITERAL_MAX;
    for (int i = 0; i < set.n; ++i)
        if (set.members[i].len < shortest) shortest = set.members[i].len;
    return shortest * 4 - set.n;
}

struct RUNS {
    FAST_LITERAL current;
    LITERAL_SET best;
};

void consider(RUNS &runs, const LITERAL_SET &set) {
    if (score(set) > score(runs.best)) runs.best = set;
}

void append(RUNS &runs, unsigned char c) {
    if (runs.current.len < FAST_LITERAL_MAX) runs.current.bytes[runs.current.len++] = c;
}

void end_run(RUNS &runs) {
    if (runs.current.len > 0) {
        LITERAL_SET single;
        single.n = 1;
        single.members[0] = runs.current;
        consider(runs, single);
    }
    runs.current.len = 0;
}

void collect(RUNS &runs, const MATCH *node);

// Adds the literals that every match of node requires, one of them per match, to out;
// out->n becomes -1 when node has none or there would be too many.
void alternatives(const MATCH *node, LITERAL_SET &out) {
    if (out.n < 0) return;
    if (node->kind == MATCH_OR) {
        alternatives(node->left, out);
        alternatives(node->right, out);
        return;
    }
    RUNS runs{};
    collect(runs, node);
    end_run(runs);
    if (runs.best.n <= 0 || out.n + runs.best.n > FAST_MAX_LITERALS) {
        out.n = -1;
        return;
    }
    for (int i = 0; i < runs.best.n; ++i) out.members[out.n++] = runs.best.members[i];
}

// A rough rank of how often a byte occurs in text and code (higher: more often); the
// block search looks for the literal's rarest byte.
int byte_rank(unsigned char c) {
    if (c == ' ' || c == 'e' || c == 't' || c == 'a' || c == 'o' || c == 'i' || c == 'n') return 6;
    if (c >= 'a' && c <= 'z') return 5;
    if (c == '\t' || c == '\n' || c == '_' || c == '(' || c == ')' || c == ',' || c == ';')
        return 4;
    if (c == 'J' || c == 'K' || c == 'Q' || c == 'X' || c == 'Z' || c == 'Y') return 2;
    if (c >= 'A' && c <= 'Z') return 3;
    if (c >= '0' && c <= '9') return 3;
    if (c < 128) return 2;
    return 1;
}

struct FOLD_TABLE {
    unsigned char of[256];
    constexpr FOLD_TABLE() : of() {
        for (int c = 0; c < 256; ++c) of[c] = static_cast<unsigned char>(ere_lower(c));
    }
};
constexpr FOLD_TABLE folded_byte;   // a table for the search loops

// The first place where the literal occurs in text[0, length), null when nowhere;
// folded: comparing folded text bytes with the (then lower case) literal. It steps
// through the occurrences of the literal's rarest byte, in both cases when folded.
const unsigned char *find_rare(const FAST_LITERAL &literal, const unsigned char *text,
                               size_t length, bool folded) {
    const unsigned char *lit = literal.bytes;
    size_t n = static_cast<size_t>(literal.len);
    if (length < n) return nullptr;
    size_t key = 0;
    for (size_t i = 1; i < n; ++i)
        if (byte_rank(lit[i]) < byte_rank(lit[key])) key = i;
    unsigned char lower = lit[key];
    unsigned char upper = folded ? static_cast<unsigned char>(ere_upper(lower)) : lower;
    const unsigned char *end = text + length - (n - 1 - key);   // last place of the key + 1
    const unsigned char *next_lower = text + key, *next_upper = text + key;
    for (;;) {
        if (next_lower && next_lower < end)
            next_lower = static_cast<const unsigned char *>(
                std::memchr(next_lower, lower, static_cast<size_t>(end - next_lower)));
        else
            next_lower = nullptr;
        if (upper == lower)
            next_upper = nullptr;
        else if (next_upper && next_upper < end)
            next_upper = static_cast<const unsigned char *>(
                std::memchr(next_upper, upper, static_cast<size_t>(end - next_upper)));
        else
            next_upper = nullptr;
        const unsigned char *hit = next_lower;
        if (!hit || (next_upper && next_upper < hit)) hit = next_upper;
        if (!hit) return nullptr;
        const unsigned char *at = hit - key;
        size_t i = 0;
        while (i < n && (folded ? folded_byte.of[at[i]] : at[i]) == lit[i]) ++i;
        if (i == n) return at;
        if (hit == next_lower) ++next_lower;
        if (hit == next_upper) ++next_upper;
    }
}

// The search of folded text for literals of two bytes or more: every place is tested
// first on two of the literal's rarest bytes, sixteen places at once, and only where one
// of the sixteen may hold them is each place compared in full. A text byte is folded
// for the test by setting its bit 0x20 where the literal has a letter: that turns
// exactly "A" to "Z" and "a" to "z" into the lower case letter. (Unfolded text goes to
// the C library's memmem, which is faster.)
constexpr int MEMMEM_MIN = 8;   // shorter literals are found faster by their rarest byte

// Sixteen bytes as one value: the compiler's generic vectors (g++ and clang), which are
// vector instructions where the machine has them and plain code elsewhere.
typedef unsigned char BYTES16 __attribute__((vector_size(16)));

inline BYTES16 load16(const unsigned char *p) {
    BYTES16 bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    return bytes;
}

BYTES16 splat16(unsigned char c) {
    BYTES16 bytes;
    for (int i = 0; i < 16; ++i) bytes[i] = c;
    return bytes;
}

// One byte of the literal as the test sees it: the literal byte, and the bits set in
// the text bytes before they are compared with it.
struct TEST_BYTE {
    int at;         // position in the literal
    BYTES16 want;   // the literal byte, sixteen times
    BYTES16 set;    // 0x20 sixteen times when the literal byte is a letter, else 0
};

TEST_BYTE test_byte(const FAST_LITERAL &literal, int at) {
    unsigned char c = literal.bytes[at];
    return {at, splat16(c), splat16(ere_upper(c) != c ? 0x20 : 0)};
}

// Whether one of the sixteen places from text may start the literal: both test bytes
// agree there.
inline bool may_start(const unsigned char *text, const TEST_BYTE &a, const TEST_BYTE &b) {
    auto agree =
        ((load16(text + a.at) | a.set) == a.want) & ((load16(text + b.at) | b.set) == b.want);
    uint64_t halves[2];
    std::memcpy(halves, &agree, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

bool equal_folded(const unsigned char *at, const unsigned char *lit, size_t n) {
    size_t k = 0;
    while (k < n && folded_byte.of[at[k]] == lit[k]) ++k;
    return k == n;
}

// The second test byte beside the rarest one: another byte value if there is one, then
// the rarer, then the farther away (neighbours come together, as "r" and "g" in "arg").
int partner_of(const FAST_LITERAL &literal, int rarest) {
    auto cost = [&](int i) {   // lower is better; ranks are below 8, distances below 64
        int distance = i > rarest ? i - rarest : rarest - i;
        bool same = literal.bytes[i] == literal.bytes[rarest];
        return same * 1024 + byte_rank(literal.bytes[i]) * 64 - distance;
    };
    int partner = rarest == 0 ? 1 : 0;
    for (int i = partner + 1; i < literal.len; ++i)
        if (i != rarest && cost(i) < cost(partner)) partner = i;
    return partner;
}

const unsigned char *find_pair_folded(const FAST_LITERAL &literal, const unsigned char *text,
                                      size_t length) {
    size_t n = static_cast<size_t>(literal.len);
    if (length < n) return nullptr;
    int rarest = 0;
    for (int i = 1; i < literal.len; ++i)
        if (byte_rank(literal.bytes[i]) < byte_rank(literal.bytes[rarest])) rarest = i;
    TEST_BYTE a = test_byte(literal, rarest), b = test_byte(literal, partner_of(literal, rarest));
    size_t places = length - n + 1;   // the places 0 .. length - n; a test reads no further
    size_t i = 0;
    for (; i + 16 <= places; i += 16) {
        if (!may_start(text + i, a, b)) continue;
        for (size_t k = i; k < i + 16; ++k)
            if (equal_folded(text + k, literal.bytes, n)) return text + k;
    }
    for (; i < places; ++i)
        if (equal_folded(text + i, literal.bytes, n)) return text + i;
    return nullptr;
}

// The first place where one of the literals occurs in text[0, length), null when none
// does. Each literal is looked for only before the best place found so far. Scans call
// this often on short stretches, so a single byte without case goes straight to memchr.
const unsigned char *find_first(const FAST_ENGINE *fast, const unsigned char *text, size_t length,
                                bool folded) {
    if (fast->n_literals == 1 && fast->literals[0].len == 1) {
        unsigned char byte = fast->literals[0].bytes[0];
        if (!folded || ere_upper(byte) == byte)
            return static_cast<const unsigned char *>(std::memchr(text, byte, length));
    }
    const unsigned char *first = nullptr;
    for (int i = 0; i < fast->n_literals; ++i) {
        const FAST_LITERAL &literal = fast->literals[i];
        size_t window = length;
        if (first && static_cast<size_t>(first - text) + literal.len - 1 < length)
            window = static_cast<size_t>(first - text) + literal.len - 1;
        const unsigned char *at;
        if (folded)
            at = literal.len >= 2 ? find_pair_folded(literal, text, window)
                                  : find_rare(literal, text, window, true);
        else
            at = literal.len >= MEMMEM_MIN ? static_cast<const unsigned char *>(
                                                 memmem(text, window, literal.bytes, literal.len))
                                           : find_rare(literal, text, window, false);
        if (at && (!first || at < first)) first = at;
    }
    return first;
}

// Adds node, matched in sequence after what is in the current run, to the runs.
void collect(RUNS &runs, const MATCH *node) {
    switch (node->kind) {
    case MATCH_CHARACTER: append(runs, static_cast<unsigned char>(node->ch)); break;
    case MATCH_STRING:
        for (int i = 1; i <= node->str[0]; ++i) append(runs, node->str[i]);
        break;
    case MATCH_OR: {
        end_run(runs);
        LITERAL_SET set;
        set.n = 0;
        alternatives(node, set);
        consider(runs, set);
        break;
    }
    case MATCH_CAT:
        collect(runs, node->left);
        collect(runs, node->right);
        break;
    case MATCH_SUB: collect(runs, node->child); break;
    case MATCH_EMPTY:
    case MATCH_START:
    case MATCH_END:
    case MATCH_WORD_START:
    case MATCH_WORD_END:
    case MATCH_NBOUNDARY:
    case MATCH_BOUNDARY: break;
    case MATCH_PLUS:
        // At least one copy: its own required run counts, but nothing joins across it.
        end_run(runs);
        collect(runs, node->child);
        end_run(runs);
        break;
    case MATCH_REPEAT:
        end_run(runs);
        if (node->min >= 1) {
            collect(runs, node->body);
            end_run(runs);
        }
        break;
    default: end_run(runs); break;
    }
}

}   // namespace

bool fast_find_literal(FAST_ENGINE *fast, const MATCH *tree, int *error) {
    RUNS runs{};
    collect(runs, tree);
    end_run(runs);
    fast->n_literals = 0;
    if (runs.best.n <= 0) return true;
    fast->literals = static_cast<FAST_LITERAL *>(ere_malloc(sizeof(FAST_LITERAL) * runs.best.n));
    if (!fast->literals) {
        *error = ERE_ERR_NOMEM;
        return false;
    }
    fast->n_literals = runs.best.n;
    for (int i = 0; i < runs.best.n; ++i) fast->literals[i] = runs.best.members[i];
    return true;
}

bool prefilter_answer(ERE *ere, const ERE_CALL &call, ERE_ANSWER *answer) {
    const FAST_ENGINE *fast = ere->fast;
    if (call.op == ERE_OP_ANY || fast->n_literals == 0) return false;
    // Every match of every operation lies within [start, end).
    const auto *text = reinterpret_cast<const unsigned char *>(call.text) + call.start;
    if (find_first(fast, text, static_cast<size_t>(call.end - call.start), false)) return false;
    answer->found = false;
    return true;
}

int fast_literal_first(const FAST_ENGINE *fast, const unsigned char *text, int length) {
    const unsigned char *at =
        fast->n_literals > 0 ? find_first(fast, text, static_cast<size_t>(length), false) : nullptr;
    return at ? static_cast<int>(at - text) : FAST_SCAN_NONE;
}

const char *prefilter_block_candidate(const FAST_ENGINE *fast, const char *block, size_t length,
                                      bool folded) {
    if (fast->n_literals == 0) return block;
    if (folded)   // a literal with an upper case letter cannot be found in folded text
        for (int i = 0; i < fast->n_literals; ++i)
            for (int k = 0; k < fast->literals[i].len; ++k)
                if (fast->literals[i].bytes[k] != ere_lower(fast->literals[i].bytes[k]))
                    return block;
    return reinterpret_cast<const char *>(
        find_first(fast, reinterpret_cast<const unsigned char *>(block), length, folded));
}
