// prefilter.cpp: the required literal of a pattern, a run of bytes that every match
// contains, and the test that rejects a text without it before any automaton runs.
// Exported to the library: fast_find_literal, fast_literal_absent (fast.h).
// Invariants: the literal is taken from the parse tree as compiled, so under ERE_NOCASE
// it is already lower case, as is the folded text callers pass then. The literal is a
// contiguous piece of every match: only bytes that follow one another in a concatenation
// are joined; zero-width items and sub-expression marks join across, everything that may
// repeat, vary or be absent ends the run.
// Tested by ere_fast_test.cpp and ere_diff_test.cpp.
#include <cstring>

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
    return true;
}

bool fast_literal_absent(const FAST_ENGINE *fast, const unsigned char *text, int length) {
    if (fast->literal_len == 0) return false;
    if (fast->literal_len == 1) return std::memchr(text, fast->literal[0], length) == nullptr;
    return memmem(text, length, fast->literal, fast->literal_len) == nullptr;
}
