// compile.cpp: the front door of the library: ere_compile runs parser, tree
// analyses, automaton builder and epsilon removal; ere_discard frees a handle;
// ere_min_len reads one.
// Exported: ere_compile, ere_discard, ere_min_len (ere.h).
// Invariants: a failed compile leaves nothing allocated and the code set; a handle
// owns its tree and its epsilon-free automaton, whose string and class edges point
// into the tree, so the tree is freed first and together with the automaton.
// Tested by ere_compile_test.cpp and ere_alloc_failure_test.cpp.
#include "ere_internal.h"
#include "fast.h"
#include "tokens.h"

namespace {

constexpr int ERE_MAX_SUB_EXPRESSIONS = 20;

// Builds the epsilon-free automaton of tree into ere->fsm; the construction
// automaton lives only in here.
int build_automaton(ERE *ere, int *error) {
    FSM *nfa = create_fsm(error);
    if (!nfa) return 0;
    STATE start, finish;
    if (!make_fsm_from_match(ere->tree, nfa, &start, &finish)) {
        ere_free(nfa);
        *error = ERE_ERR_TOO_COMPLEX;
        return 0;
    }
    ere->fsm = create_fsm(error);
    if (!ere->fsm) {
        ere_free(nfa);
        return 0;
    }
    int done = remove_epsilons(start, finish, nfa, ere->fsm);
    ere_free(nfa);
    if (!done) {
        ere_free(ere->fsm);
        *error = ERE_ERR_TOO_COMPLEX;
        return 0;
    }
    ere->start = start;
    return 1;
}

}   // namespace

ERE *ere_compile(const char *pattern, int flags, int *error) {
    *error = ERE_OK;
    auto *ere = static_cast<ERE *>(ere_malloc(sizeof(ERE)));
    if (!ere) {
        *error = ERE_ERR_NOMEM;
        return nullptr;
    }
    const char *stop = nullptr;
    ere->tree = compile_match(pattern, &stop, flags, error);
    if (!ere->tree) {
        ere_free(ere);
        return nullptr;
    }
    if (thisch(stop) == LEX_RPAREN)
        *error = ERE_ERR_PAREN;
    else if (count_sub(ere->tree) > ERE_MAX_SUB_EXPRESSIONS)
        *error = ERE_ERR_TOO_MANY_SUBS;
    if (*error == ERE_OK) {
        ere->min_len = int(shortest_match(ere->tree));
        ere->fast = nullptr;
        if (build_automaton(ere, error)) {
            // The fast engine (fast.h); null for patterns only the walk can match.
            ere->fast = fast_build(ere, error);
            if (*error == ERE_OK) return ere;
            ere_free(ere->fsm);
        }
    }
    delete_match(ere->tree);
    ere_free(ere);
    return nullptr;
}

void ere_discard(ERE *ere) {
    if (!ere) return;
    fast_discard(ere->fast);
    delete_match(ere->tree);
    ere_free(ere->fsm);
    ere_free(ere);
}

int ere_min_len(const ERE *ere) { return ere->min_len; }
