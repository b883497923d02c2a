// compile.cpp: the front door of the library: ere_compile runs parser, tree
// analyses, automaton builder and epsilon removal; ere_share makes another handle on the
// same program; ere_discard frees a handle; ere_min_len reads one.
// Exported: ere_compile, ere_share, ere_discard, ere_min_len (ere.h).
// Invariants: a failed compile or share leaves nothing allocated and the code set; the
// handle ere_compile made owns the program (its tree and its epsilon-free automaton,
// whose string and class edges point into the tree, the fast engine or, for a pattern
// with back-references, the relaxed filter's engine, and the string that a pattern which
// is one string stands for), which is read only from then on; every handle, shared or
// not, owns its scratch (gates, cache).
// Tested by ere_compile_test.cpp and ere_alloc_failure_test.cpp.
#include "ere_internal.h"
#include "fast.h"
#include "tokens.h"
#include "whole_literal.h"

namespace {

constexpr int ERE_MAX_SUB_EXPRESSIONS = 20;

// Builds the epsilon-free automaton of ere->tree into ere->fsm; the construction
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
    FSM *fsm = create_fsm(error);
    if (!fsm) {
        ere_free(nfa);
        return 0;
    }
    int done = remove_epsilons(start, finish, nfa, fsm);
    ere_free(nfa);
    if (!done) {
        ere_free(fsm);
        *error = ERE_ERR_TOO_COMPLEX;
        return 0;
    }
    ere->fsm = fsm;
    ere->start = start;
    return 1;
}

// The relaxed filter of a pattern with back-references (relaxed.cpp): the fast engine
// of its relaxed tree, built through its own automata, which are freed again with the
// tree (the engine keeps no pointer into them). Null when the pattern has no
// back-reference or the relaxed automaton is too complex: the walk then goes alone;
// *error is set only when the heap refused.
const FAST_ENGINE *build_relaxed(const ERE *ere, int *error) {
    if (!got_backrefs(ere->tree)) return nullptr;
    ERE relaxed{};
    relaxed.tree = relaxed_tree(ere->tree, error);
    if (!relaxed.tree) return nullptr;
    const FAST_ENGINE *fast = nullptr;
    int code = ERE_OK;
    if (build_automaton(&relaxed, &code)) {
        fast = fast_build(&relaxed, &code);
        ere_free(const_cast<FSM *>(relaxed.fsm));
    }
    if (code == ERE_ERR_NOMEM) *error = code;
    delete_match(relaxed.tree);
    return fast;
}

// The handle's own matching state: the walk's gates, all null, and the caches of the
// fast engine and of the relaxed one. False, nothing allocated, when the heap refuses.
bool create_scratch(ERE *ere) {
    size_t slots = size_t(ere->fsm->n_edges) + 1;
    ere->gates = static_cast<const char **>(ere_malloc(sizeof(const char *) * slots));
    if (!ere->gates) return false;
    for (size_t i = 0; i < slots; i++) ere->gates[i] = nullptr;
    ere->cache = nullptr;
    ere->relaxed_cache = nullptr;
    ere->record_walk_skips = 0;
    ere->match_error = ERE_OK;
    const FAST_ENGINE *engine = ere->fast ? ere->fast : ere->relaxed;
    if (engine) {
        FAST_CACHE *cache = fast_cache_create(engine);
        if (!cache) {
            ere_free(ere->gates);
            return false;
        }
        (ere->fast ? ere->cache : ere->relaxed_cache) = cache;
    }
    return true;
}

void discard_scratch(ERE *ere) {
    fast_cache_discard(ere->cache);
    fast_cache_discard(ere->relaxed_cache);
    ere_free(ere->gates);
}

void discard_program(ERE *ere) {
    fast_discard(const_cast<FAST_ENGINE *>(ere->fast));
    fast_discard(const_cast<FAST_ENGINE *>(ere->relaxed));
    delete_match(ere->tree);
    ere_free(const_cast<FSM *>(ere->fsm));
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
        class_group_shape(ere->tree, &ere->class_group);
        class_sequence_shape(ere->tree, &ere->class_sequence);
        ere->fast = nullptr;
        ere->relaxed = nullptr;
        ere->owns_program = true;
        whole_literal_find(ere);
        if (build_automaton(ere, error)) {
            // The fast engine (fast.h); null for patterns only the walk can match, which
            // may have the relaxed filter instead.
            ere->fast = fast_build(ere, error);
            if (*error == ERE_OK && !ere->fast) ere->relaxed = build_relaxed(ere, error);
            if (*error == ERE_OK && create_scratch(ere)) return ere;
            if (*error == ERE_OK) *error = ERE_ERR_NOMEM;
            fast_discard(const_cast<FAST_ENGINE *>(ere->fast));
            fast_discard(const_cast<FAST_ENGINE *>(ere->relaxed));
            ere_free(const_cast<FSM *>(ere->fsm));
        }
    }
    delete_match(ere->tree);
    ere_free(ere);
    return nullptr;
}

ERE *ere_share(const ERE *ere, int *error) {
    *error = ERE_OK;
    auto *share = static_cast<ERE *>(ere_malloc(sizeof(ERE)));
    if (share) {
        *share = *ere;
        share->owns_program = false;
        if (create_scratch(share)) return share;
        ere_free(share);
    }
    *error = ERE_ERR_NOMEM;
    return nullptr;
}

void ere_discard(ERE *ere) {
    if (!ere) return;
    discard_scratch(ere);
    if (ere->owns_program) discard_program(ere);
    ere_free(ere);
}

int ere_min_len(const ERE *ere) { return ere->min_len; }
