// prefilter.cpp: the required literal of a pattern, a run of bytes that every match
// contains, and the test that rejects a text without it before any automaton runs.
// Exported to the library: fast_find_literal, fast_literal_absent (fast.h); to callers
// that search blocks of lines: ere_block_candidate (ere_block.h).
// Invariants: the literal is taken from the parse tree as compiled, so under ERE_NOCASE
// it is already lower case, as is the folded text callers pass then. The literal is a
// contiguous piece of every match: only bytes that follow one another in a concatenation
// are joined; zero-width items and sub-expression marks join across, everything that may
// repeat, vary or be absent ends the run.
// Tested by ere_fast_test.cpp and ere_diff_test.cpp.
#include <cstring>

#include "ere_block.h"
#include "fast.h"

namespace {

constexpr int LITERAL_MAX = 255;

struct RUNS {
    unsigned char current[LITERAL_MAX];
    int current_len;
    unsigned char best[LITERAL_MAX];
    int best_len;
};

void append(RUNS &runs, unsigned char c) {
    if (runs.current_len < LITERAL_MAX) runs.current[runs.current_len++] = c;
}

void end_run(RUNS &runs) {
    if (runs.current_len > runs.best_len) {
        std::memcpy(runs.best, runs.current, runs.current_len);
        runs.best_len = runs.current_len;
    }
    runs.current_len = 0;
}

// A rough rank of how often a byte occurs in text and code (higher: more often); the
// block search looks for the literal's rarest byte.
int byte_rank(unsigned char c) {
    if (c == ' ' || c == 'e' || c == 't' || c == 'a' || c == 'o' || c == 'i' || c == 'n') return 6;
    if (c >= 'a' && c <= 'z') return 5;
    if (c == '\t' || c == '\n' || c == '_' || c == '(' || c == ')' || c == ',' || c == ';') return 4;
    if (c == 'J' || c == 'K' || c == 'Q' || c == 'X' || c == 'Z' || c == 'Y') return 2;
    if (c >= 'A' && c <= 'Z') return 3;
    if (c >= '0' && c <= '9') return 3;
    if (c < 128) return 2;
    return 1;
}

unsigned char fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// The first place where the literal occurs in text[0, length), null when nowhere;
// folded: comparing folded text bytes with the (then lower case) literal. It steps
// through the occurrences of the literal's rarest byte, in both cases when folded.
const unsigned char *find_rare(const FAST_ENGINE *fast, const unsigned char *text,
                               size_t length, bool folded) {
    const unsigned char *lit = fast->literal;
    size_t n = static_cast<size_t>(fast->literal_len);
    if (length < n) return nullptr;
    size_t key = 0;
    for (size_t i = 1; i < n; ++i)
        if (byte_rank(lit[i]) < byte_rank(lit[key])) key = i;
    unsigned char lower = lit[key];
    unsigned char upper = folded && lower >= 'a' && lower <= 'z' ? lower - 'a' + 'A' : lower;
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
        while (i < n && (folded ? fold(at[i]) : at[i]) == lit[i]) ++i;
        if (i == n) return at;
        if (hit == next_lower) ++next_lower;
        if (hit == next_upper) ++next_upper;
    }
}

// Horspool's search of folded text for literals of HORSPOOL_MIN bytes or more: the
// folded byte under the literal's last position decides how far it moves. (Unfolded
// text goes to the C library's memmem, which is faster.)
constexpr int HORSPOOL_MIN = 4;
constexpr int MEMMEM_MIN = 8;   // shorter literals are found faster by their rarest byte

const unsigned char *find_horspool_folded(const FAST_ENGINE *fast, const unsigned char *text,
                                          size_t length) {
    const unsigned char *lit = fast->literal;
    size_t n = static_cast<size_t>(fast->literal_len);
    unsigned char last = lit[n - 1];
    for (size_t i = n - 1; i < length;) {
        unsigned char c = fold(text[i]);
        if (c == last) {
            const unsigned char *at = text + i - (n - 1);
            size_t k = 0;
            while (k < n - 1 && fold(at[k]) == lit[k]) ++k;
            if (k == n - 1) return at;
        }
        i += fast->literal_shift[c];
    }
    return nullptr;
}

// Adds node, matched in sequence after what is in the current run, to the runs.
void collect(RUNS &runs, const MATCH *node) {
    switch (node->kind) {
    case MATCH_CHARACTER: append(runs, static_cast<unsigned char>(node->ch)); break;
    case MATCH_STRING:
        for (int i = 1; i <= node->str[0]; ++i) append(runs, node->str[i]);
        break;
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

}  // namespace

bool fast_find_literal(FAST_ENGINE *fast, const MATCH *tree, int *error) {
    RUNS runs{};
    collect(runs, tree);
    end_run(runs);
    fast->literal_len = 0;
    if (runs.best_len == 0) return true;
    fast->literal = static_cast<unsigned char *>(ere_malloc(runs.best_len));
    if (!fast->literal) {
        *error = ERE_ERR_NOMEM;
        return false;
    }
    std::memcpy(fast->literal, runs.best, runs.best_len);
    fast->literal_len = runs.best_len;
    int n = runs.best_len;
    for (int c = 0; c < 256; ++c) fast->literal_shift[c] = static_cast<unsigned char>(n);
    for (int j = 0; j < n - 1; ++j) fast->literal_shift[runs.best[j]] = static_cast<unsigned char>(n - 1 - j);
    return true;
}

bool fast_literal_absent(const FAST_ENGINE *fast, const unsigned char *text, int length) {
    if (fast->literal_len == 0) return false;
    if (fast->literal_len == 1) return std::memchr(text, fast->literal[0], length) == nullptr;
    return memmem(text, length, fast->literal, fast->literal_len) == nullptr;
}

const char *ere_block_candidate(const ERE *ere, const char *block, size_t length, int folded) {
    const FAST_ENGINE *fast = ere->fast;
    if (!fast || fast->literal_len == 0 || ere_testing_engine() == ERE_TESTING_ENGINE_WALK)
        return block;
    const auto *text = reinterpret_cast<const unsigned char *>(block);
    const void *at;
    if (folded) {
        for (int i = 0; i < fast->literal_len; ++i)
            if (fast->literal[i] != fold(fast->literal[i])) return block;   // cannot occur folded
        at = fast->literal_len >= HORSPOOL_MIN ? find_horspool_folded(fast, text, length)
                                               : find_rare(fast, text, length, true);
    } else {
        at = fast->literal_len >= MEMMEM_MIN ? memmem(text, length, fast->literal, fast->literal_len)
                                             : find_rare(fast, text, length, false);
    }
    return static_cast<const char *>(at);
}
