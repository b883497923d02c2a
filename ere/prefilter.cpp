// prefilter.cpp: the required literals of a pattern, runs of bytes of which every match
// contains at least one, and the tests that reject a text without any of them before an
// automaton runs. One literal is looked for by its rarest bytes (or memmem); a set of
// several, up to the hundreds of an alternation of words, in one pass by the
// multi-literal searcher (multi_literal.h). When the pattern is the alternation of its
// literals, every occurrence of one is a match, and the search answers whether a text
// holds one.
// Exported to the library: fast_find_literal, fast_literal_first, and, for the strategy
// (strategy.cpp), the engine prefilter_answer and prefilter_block_candidate (fast.h).
// Invariants: the literals are taken from the parse tree as compiled, so under
// ERE_NOCASE they are already lower case, as is the folded text callers pass then. A
// literal is a contiguous piece of a match: only bytes that follow one another in a
// concatenation are joined; zero-width items and sub-expression marks join across,
// everything that may repeat, vary or be absent ends the run. An alternation requires
// one of its sides' literals; a side without any leaves the alternation without.
// A prefix of a required literal is required too, so long runs are cut, and so are the
// literals of a set too large for the searcher's automaton.
// Tested by ere_fast_test.cpp, trawlex_skip_test.cpp and ere_diff_test.cpp.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "fast.h"
#include "multi_literal.h"

namespace {

// The literals found while the tree is read, a stack of sets: each set is a range of
// members. A RUNS keeps its best set at the bottom of its part of the stack and builds
// a candidate above it, which either takes the best set's place or is dropped.
struct POOL {
    FAST_LITERAL *members;   // FAST_MAX_LITERALS; a candidate that finds it full is dropped
    int top;
};

// A set of literals, members[begin, begin + n) of the pool; n == 0: none found, n < 0:
// none possible.
struct LITERAL_SET {
    int begin;
    int n;
};

// Which of two sets is the better filter: longer shortest members, then fewer; a set
// is searched in one pass however many members it has, so their number counts by its
// logarithm. Any set beats none.
int score(const POOL &pool, const LITERAL_SET &set) {
    if (set.n <= 0) return INT_MIN;
    int shortest = FAST_LITERAL_MAX;
    for (int i = set.begin; i < set.begin + set.n; ++i)
        shortest = std::min(shortest, pool.members[i].len);
    int bits = 0;
    while ((1 << bits) < set.n) ++bits;
    return shortest * 4 - bits;
}

struct RUNS {
    POOL *pool;
    FAST_LITERAL current;
    LITERAL_SET best;   // at the bottom of the runs' part of the pool; a candidate lies above
};

RUNS runs_on(POOL &pool) { return RUNS{&pool, FAST_LITERAL{{}, 0}, LITERAL_SET{pool.top, 0}}; }

// Keeps the candidate `set`, which lies just above runs.best, when it is the better one.
void consider(RUNS &runs, const LITERAL_SET &set) {
    POOL &pool = *runs.pool;
    if (score(pool, set) > score(pool, runs.best)) {
        std::memmove(pool.members + runs.best.begin, pool.members + set.begin,
                     sizeof(FAST_LITERAL) * static_cast<size_t>(set.n));
        runs.best.n = set.n;
    }
    pool.top = runs.best.begin + std::max(runs.best.n, 0);
}

void append(RUNS &runs, unsigned char c) {
    if (runs.current.len < FAST_LITERAL_MAX) runs.current.bytes[runs.current.len++] = c;
}

void end_run(RUNS &runs) {
    POOL &pool = *runs.pool;
    if (runs.current.len > 0 && pool.top < FAST_MAX_LITERALS) {
        pool.members[pool.top] = runs.current;
        consider(runs, LITERAL_SET{pool.top++, 1});
    }
    runs.current.len = 0;
}

void collect(RUNS &runs, const MATCH *node);

// Adds the literals that every match of node requires, one of them per match, to out,
// which lies at the top of the pool; out.n becomes -1 when node has none.
void alternatives(POOL &pool, const MATCH *node, LITERAL_SET &out) {
    if (out.n < 0) return;
    if (node->kind == MATCH_OR) {
        alternatives(pool, node->left, out);
        alternatives(pool, node->right, out);
        return;
    }
    RUNS runs = runs_on(pool);
    collect(runs, node);
    end_run(runs);
    if (runs.best.n <= 0) {
        out.n = -1;
        return;
    }
    out.n += runs.best.n;   // the side's best set lies just above out's members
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
// does: several go to the multi-literal searcher, one to the search of its rarest bytes
// (or memmem). Scans call this often on short stretches, so a single byte without case
// goes straight to memchr.
const unsigned char *find_first(const FAST_ENGINE *fast, const unsigned char *text, size_t length,
                                bool folded) {
    if (fast->n_literals > 1) {
        int which;
        return multi_find_first(&fast->multi, text, length, folded, &which);
    }
    const FAST_LITERAL &literal = fast->literals[0];
    if (literal.len == 1 && (!folded || ere_upper(literal.bytes[0]) == literal.bytes[0]))
        return static_cast<const unsigned char *>(std::memchr(text, literal.bytes[0], length));
    if (folded)
        return literal.len >= 2 ? find_pair_folded(literal, text, length)
                                : find_rare(literal, text, length, true);
    if (literal.len >= MEMMEM_MIN)
        return static_cast<const unsigned char *>(
            memmem(text, length, literal.bytes, static_cast<size_t>(literal.len)));
    return find_rare(literal, text, length, false);
}

// Whether one of the literals starts at text[0] and lies whole within text[0, length)
// (compared as they are: the folded text callers pass matches the lower case literals).
bool literal_at(const FAST_ENGINE *fast, const unsigned char *text, size_t length) {
    if (fast->n_literals > 1) return multi_literal_at(&fast->multi, text, length, false) >= 0;
    const FAST_LITERAL &literal = fast->literals[0];
    return static_cast<size_t>(literal.len) <= length &&
           std::memcmp(text, literal.bytes, static_cast<size_t>(literal.len)) == 0;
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
        LITERAL_SET set{runs.pool->top, 0};
        alternatives(*runs.pool, node, set);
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

namespace {

// Builds the engine's multi-literal searcher. When the automaton cannot hold the literals
// they are cut to half their longest length, until it can: a prefix of a required
// literal is required too, and literals of one byte always fit.
bool build_searcher(FAST_ENGINE *fast, int *error) {
    for (;;) {
        if (multi_build(&fast->multi, fast->literals, fast->n_literals, MULTI_AUTO, error))
            return true;
        if (*error != 0) return false;
        int longest = 1;
        for (int i = 0; i < fast->n_literals; ++i)
            longest = std::max(longest, fast->literals[i].len);
        for (int i = 0; i < fast->n_literals; ++i)
            fast->literals[i].len = std::min(fast->literals[i].len, longest / 2);
    }
}

// Whether node stands for a string whose bytes continue literal from *at; *at moves past
// them.
bool string_continues(const MATCH *node, const FAST_LITERAL &literal, int *at) {
    switch (node->kind) {
    case MATCH_EMPTY: return true;
    case MATCH_CHARACTER:
        return *at < literal.len && literal.bytes[(*at)++] == static_cast<unsigned char>(node->ch);
    case MATCH_STRING:
        for (int i = 1; i <= node->str[0]; ++i)
            if (*at >= literal.len || literal.bytes[(*at)++] != node->str[i]) return false;
        return true;
    case MATCH_CAT:
        return string_continues(node->left, literal, at) &&
               string_continues(node->right, literal, at);
    case MATCH_SUB: return string_continues(node->child, literal, at);   // marks, consumes nothing
    default: return false;
    }
}

// Whether the alternatives of node, from left to right as collect reads them, are the
// strings fast->literals[*next, ...) whole; *next moves past them.
bool alternatives_are_literals(const MATCH *node, const FAST_ENGINE *fast, int *next) {
    if (node->kind == MATCH_SUB && node->child->kind == MATCH_OR)
        return alternatives_are_literals(node->child, fast, next);
    if (node->kind == MATCH_OR)
        return alternatives_are_literals(node->left, fast, next) &&
               alternatives_are_literals(node->right, fast, next);
    if (*next >= fast->n_literals) return false;
    const FAST_LITERAL &literal = fast->literals[(*next)++];
    int at = 0;
    return string_continues(node, literal, &at) && at == literal.len;
}

// Whether every occurrence of one of the literals (as the searcher has them: a set too
// large for it is cut) is a match of the tree.
bool literals_are_whole(const FAST_ENGINE *fast, const MATCH *tree) {
    int next = 0;
    return fast->n_literals > 0 && alternatives_are_literals(tree, fast, &next) &&
           next == fast->n_literals;
}

}   // namespace

bool fast_find_literal(FAST_ENGINE *fast, const MATCH *tree, int *error) {
    fast->n_literals = 0;
    fast->literal_upper = false;
    fast->literals_whole = false;
    POOL pool{static_cast<FAST_LITERAL *>(ere_malloc(sizeof(FAST_LITERAL) * FAST_MAX_LITERALS)), 0};
    if (!pool.members) {
        *error = ERE_ERR_NOMEM;
        return false;
    }
    RUNS runs = runs_on(pool);
    collect(runs, tree);
    end_run(runs);
    int n = std::max(runs.best.n, 0);
    if (n > 0) fast->literals = static_cast<FAST_LITERAL *>(ere_malloc(sizeof(FAST_LITERAL) * n));
    if (n > 0 && fast->literals) {
        std::memcpy(fast->literals, pool.members, sizeof(FAST_LITERAL) * n);
        fast->n_literals = n;
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < fast->literals[i].len; ++k)
                if (fast->literals[i].bytes[k] != ere_lower(fast->literals[i].bytes[k]))
                    fast->literal_upper = true;
    }
    ere_free(pool.members);
    if (n > 0 && !fast->literals) {
        *error = ERE_ERR_NOMEM;
        return false;
    }
    if (n >= 2 && !build_searcher(fast, error)) return false;
    fast->literals_whole = literals_are_whole(fast, tree);
    return true;
}

bool prefilter_answer(ERE *ere, const ERE_CALL &call, ERE_ANSWER *answer) {
    const FAST_ENGINE *fast = ere->fast;
    if (fast->n_literals == 0 || (call.op == ERE_OP_ANY && !fast->literals_whole)) return false;
    // Every match of every operation lies within [start, end).
    const auto *text = reinterpret_cast<const unsigned char *>(call.text);
    auto holds_literal = [&](int from) {
        return find_first(fast, text + from, static_cast<size_t>(call.end - from), false) !=
               nullptr;
    };
    if (call.op == ERE_OP_ANY) {
        // Where the block search saw a literal start is looked at first.
        answer->found =
            (call.literal >= call.start && call.literal < call.end &&
             literal_at(fast, text + call.literal, static_cast<size_t>(call.end - call.literal))) ||
            holds_literal(call.start);
        return true;
    }
    if (holds_literal(call.start)) return false;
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
    // A literal with an upper case letter cannot be found in folded text.
    if (fast->n_literals == 0 || (folded && fast->literal_upper)) return block;
    return reinterpret_cast<const char *>(
        find_first(fast, reinterpret_cast<const unsigned char *>(block), length, folded));
}
