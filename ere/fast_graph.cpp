// fast_graph.cpp: builds the fast engine of a compiled pattern from its epsilon-free
// automaton: the byte classes, the class sets of the consuming edges, and the four byte
// graphs (forward and reversed, each plain and stopping at finish states).
// Exported to the library: fast_build, fast_discard, fast_cache_create, fast_cache_discard
// (fast.h).
// Invariants: graph node k < n_states is automaton state k; the nodes after them are the
// inner steps of string edges. No class set holds the NUL byte's class, so no graph
// ever steps over the text's terminator. A pattern with a back-reference gets no engine.
// Tested by ere_fast_test.cpp and ere_diff_test.cpp.
#include <cstring>

#include "fast.h"
#include "multi_literal.h"

namespace {

// A byte set while building: bit b is byte b.
struct BYTE_SET {
    uint64_t bits[4];
};

bool byte_set_has(const BYTE_SET &set, unsigned b) { return (set.bits[b >> 6] >> (b & 63)) & 1u; }
void byte_set_add(BYTE_SET &set, unsigned b) { set.bits[b >> 6] |= uint64_t{1} << (b & 63); }

// One edge of the forward byte graph before it is sorted into the four graphs.
struct RAW_EDGE {
    int from, to;
    int set;   // byte set index for a consuming edge, -1 for a zero-width one
    EDGE_KIND kind;
};

// The byte set of a one-byte consuming edge (not EDGE_STRING).
BYTE_SET byte_set_of_edge(const EDGE &edge) {
    BYTE_SET set{};
    for (unsigned b = 1; b < 256; ++b)
        if (edge_accepts_byte(&edge, b)) byte_set_add(set, b);
    return set;
}

struct BUILD {
    BYTE_SET *sets;
    int n_sets, max_sets;
    RAW_EDGE *edges;
    int n_edges, max_edges;
    int single[256];   // index of the set {b}, -1 until made
};

int intern_set(BUILD &build, const BYTE_SET &set) {
    for (int i = 0; i < build.n_sets; ++i)
        if (std::memcmp(&build.sets[i], &set, sizeof set) == 0) return i;
    build.sets[build.n_sets] = set;
    return build.n_sets++;
}

int single_set(BUILD &build, unsigned b) {
    if (build.single[b] < 0) {
        BYTE_SET set{};
        byte_set_add(set, b);
        build.single[b] = intern_set(build, set);
    }
    return build.single[b];
}

void add_raw(BUILD &build, int from, int to, int set, EDGE_KIND kind) {
    build.edges[build.n_edges++] = RAW_EDGE{from, to, set, kind};
}

// Splits the bytes into classes: two bytes share a class when every set, the word bytes
// and the NUL byte treat them alike.
void make_classes(FAST_ENGINE *fast, const BUILD &build) {
    unsigned char cls[256] = {};
    int n = 1;
    auto refine = [&](const BYTE_SET &set) {
        int remap[FAST_MAX_CLASSES][2];
        for (int c = 0; c < n; ++c) remap[c][0] = remap[c][1] = -1;
        int m = 0;
        for (unsigned b = 0; b < 256; ++b) {
            int &slot = remap[cls[b]][byte_set_has(set, b) ? 1 : 0];
            if (slot < 0) slot = m++;
            cls[b] = static_cast<unsigned char>(slot);
        }
        n = m;
    };
    BYTE_SET word{}, nul{};
    for (unsigned b = 0; b < 256; ++b)
        if (ere_is_word(b)) byte_set_add(word, b);
    byte_set_add(nul, 0);
    refine(word);
    refine(nul);
    for (int i = 0; i < build.n_sets; ++i) refine(build.sets[i]);
    fast->n_classes = n;
    std::memcpy(fast->byte_class, cls, sizeof cls);
    for (unsigned b = 0; b < 256; ++b) {
        fast->class_word[cls[b]] = ere_is_word(b) ? 1 : 0;
        fast->class_nul[cls[b]] = b == 0 ? 1 : 0;
    }
}

// Sorts the raw edges into graph g: forward or reversed, and, for the stopping
// variants, without the edges that leave a finish state.
bool make_graph(FAST_ENGINE *fast, const BUILD &build, const unsigned char *finish, int g) {
    FAST_GRAPH &graph = fast->graphs[g];
    bool reverse = g == FAST_REV || g == FAST_REV_STOP;
    bool stop = g == FAST_FWD_STOP || g == FAST_REV_STOP;
    int n = fast->n_nodes;
    auto lay_out = [&](FAST_LAYOUT &layout) {
        graph.step_begin = layout.take<int>(n + 1);
        graph.zero_begin = layout.take<int>(n + 1);
        graph.accept = layout.take<unsigned char>(n);
        graph.inject = layout.take<int>(n);
        graph.steps = layout.take<FAST_STEP>(build.n_edges + 1);
        graph.zeros = layout.take<FAST_ZERO>(build.n_edges + 1);
    };
    if (!fast_lay_out_block(lay_out)) return false;
    for (int k = 0; k <= n; ++k) graph.step_begin[k] = graph.zero_begin[k] = 0;
    auto kept = [&](const RAW_EDGE &e) { return !(stop && finish[e.from]); };
    for (int i = 0; i < build.n_edges; ++i) {
        const RAW_EDGE &e = build.edges[i];
        if (!kept(e)) continue;
        int src = reverse ? e.to : e.from;
        ++(e.set >= 0 ? graph.step_begin : graph.zero_begin)[src + 1];
    }
    for (int k = 0; k < n; ++k) {
        graph.step_begin[k + 1] += graph.step_begin[k];
        graph.zero_begin[k + 1] += graph.zero_begin[k];
    }
    // Each begin[k] now holds the start of node k's range; filling moves it to the
    // start of node k + 1's, and the shift puts it back.
    for (int i = 0; i < build.n_edges; ++i) {
        const RAW_EDGE &e = build.edges[i];
        if (!kept(e)) continue;
        int src = reverse ? e.to : e.from;
        int dst = reverse ? e.from : e.to;
        if (e.set >= 0)
            graph.steps[graph.step_begin[src]++] = FAST_STEP{dst, e.set};
        else
            graph.zeros[graph.zero_begin[src]++] = FAST_ZERO{dst, e.kind};
    }
    for (int k = n; k > 0; --k) {
        graph.step_begin[k] = graph.step_begin[k - 1];
        graph.zero_begin[k] = graph.zero_begin[k - 1];
    }
    graph.step_begin[0] = graph.zero_begin[0] = 0;
    graph.n_inject = 0;
    for (int k = 0; k < n; ++k) {
        bool is_finish = finish[k] != 0;
        graph.accept[k] = reverse ? (k == fast->start_node) : is_finish;
        if (reverse ? is_finish : k == fast->start_node) graph.inject[graph.n_inject++] = k;
    }
    return true;
}

void free_graph(FAST_GRAPH &graph) { ere_free(graph.step_begin); }

}   // namespace

FAST_ENGINE *fast_build(const ERE *ere, int *error) {
    const FSM *fsm = ere->fsm;
    int n_raw = 0, n_extra = 0;
    for (int s = 0; s < fsm->n_states; ++s)
        for (int i = fsm->first_edge[s]; i >= 0; i = fsm->edges[i].next) {
            const EDGE &edge = fsm->edges[i];
            if (edge.kind == EDGE_BACK) return nullptr;
            if (edge.kind == EDGE_STRING) {
                n_raw += edge.str[0];
                n_extra += edge.str[0] - 1;
            } else {
                ++n_raw;
            }
        }
    auto *fast = static_cast<FAST_ENGINE *>(ere_malloc(sizeof(FAST_ENGINE)));
    BUILD build{};
    unsigned char *finish = nullptr;
    bool ok = fast != nullptr;
    if (ok) {
        std::memset(fast, 0, sizeof *fast);
        fast->n_nodes = fsm->n_states + n_extra;
        fast->start_node = ere->start;
        build.max_sets = n_raw + 256;
        auto lay_out = [&](FAST_LAYOUT &layout) {
            build.sets = layout.take<BYTE_SET>(build.max_sets);
            build.edges = layout.take<RAW_EDGE>(n_raw + 1);
            finish = layout.take<unsigned char>(fast->n_nodes);
        };
        ok = fast_lay_out_block(lay_out) != nullptr;
    }
    if (ok) {
        for (int &s : build.single) s = -1;
        int next_extra = fsm->n_states;
        for (int s = 0; s < fsm->n_states; ++s)
            for (int i = fsm->first_edge[s]; i >= 0; i = fsm->edges[i].next) {
                const EDGE &edge = fsm->edges[i];
                if (edge.kind == EDGE_STRING) {
                    int from = s, len = edge.str[0];
                    for (int k = 0; k < len; ++k) {
                        int to = k == len - 1 ? edge.to : next_extra++;
                        add_raw(build, from, to, single_set(build, edge.str[1 + k]), EDGE_STRING);
                        from = to;
                    }
                } else if (!edge_is_zero_width(edge.kind)) {
                    add_raw(build, s, edge.to, intern_set(build, byte_set_of_edge(edge)),
                            edge.kind);
                } else {
                    add_raw(build, s, edge.to, -1, edge.kind);
                }
            }
        make_classes(fast, build);
        fast->n_sets = build.n_sets;
        fast->sets =
            static_cast<FAST_CLASS_SET *>(ere_malloc(sizeof(FAST_CLASS_SET) * (build.n_sets + 1)));
        ok = fast->sets != nullptr;
    }
    if (ok) {
        for (int i = 0; i < build.n_sets; ++i) {
            fast->sets[i] = FAST_CLASS_SET{};
            for (unsigned b = 1; b < 256; ++b)
                if (byte_set_has(build.sets[i], b)) {
                    int c = fast->byte_class[b];
                    fast->sets[i].bits[c >> 6] |= uint64_t{1} << (c & 63);
                }
        }
        for (int k = 0; k < fast->n_nodes; ++k)
            finish[k] = k < fsm->n_states && (fsm->state_flags[k] & STATE_FINISH) ? 1 : 0;
        for (int g = 0; ok && g < FAST_N_GRAPHS; ++g) ok = make_graph(fast, build, finish, g);
    }
    if (ok) fast_dfa_plan(fast);
    ok = ok && fast_find_literal(fast, ere->tree, error);
    if (ok) fast_dfa_plan_jumps(fast, ere->tree);
    ere_free(build.sets);   // the block of the build's own arrays
    if (!ok) {
        fast_discard(fast);
        *error = ERE_ERR_NOMEM;
        return nullptr;
    }
    return fast;
}

void fast_discard(FAST_ENGINE *fast) {
    if (!fast) return;
    for (FAST_GRAPH &graph : fast->graphs) free_graph(graph);
    ere_free(fast->sets);
    ere_free(fast->literals);
    multi_discard(&fast->multi);
    ere_free(fast);
}

FAST_CACHE *fast_cache_create(const FAST_ENGINE *fast) {
    auto *cache = static_cast<FAST_CACHE *>(ere_malloc(sizeof(FAST_CACHE)));
    if (!cache) return nullptr;
    int n = fast->n_nodes;
    auto lay_out = [&](FAST_LAYOUT &layout) {
        cache->mark = layout.take<unsigned>(n);
        cache->stack = layout.take<int>(n);
        cache->node_sets[0] = layout.take<int>(n);
        cache->node_sets[1] = layout.take<int>(n);
        cache->closure = layout.take<int>(n);
        cache->node_set_ends[0] = layout.take<int>(n);
        cache->node_set_ends[1] = layout.take<int>(n);
        cache->closure_ends = layout.take<int>(n);
        cache->starts = layout.take<uint64_t>(FAST_STARTS_WORDS);
    };
    if (!fast_lay_out_block(lay_out)) {
        ere_free(cache);
        return nullptr;
    }
    std::memset(cache->mark, 0, sizeof(unsigned) * n);
    cache->generation = 0;
    if (!fast_dfa_init(fast, &cache->dfa)) {
        ere_free(cache->mark);
        ere_free(cache);
        return nullptr;
    }
    return cache;
}

void fast_cache_discard(FAST_CACHE *cache) {
    if (!cache) return;
    fast_dfa_free(&cache->dfa);
    ere_free(cache->mark);
    ere_free(cache);
}
