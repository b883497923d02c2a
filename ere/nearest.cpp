// nearest.cpp: the start whose shortest match ends furthest right, which ere_match_bwd
// with ERE_SHORTEST returns, in one backward scan, and the engine of the strategy
// (strategy.cpp) that answers that call with it.
// Exported to the library: fast_scan_nearest, nearest_answer (fast.h).
//
// The scan runs the reversed graph as a set simulation in which every node in flight
// carries the nearest end it was reached from: a match end is injected at every position
// as the scan passes it, and a start reached with end e has e as its shortest end. Two
// paths that meet at a node go on alike, so keeping the smaller end is exact. The end
// injected at p is smaller than every end in flight, so a set kept in order of its ends
// stays so when the closure is taken from the new ends first, then from the members in
// order, and the step keeps each node's first arrival; the first accepting node of a
// closure then holds the nearest end of that start.
// Invariants: allocates nothing and writes only the cache's scratch (n_nodes per array);
// time linear in the text.
// Tested by ere_diff_test.cpp (ere_match_bwd with ERE_SHORTEST) and ere_fast_test.cpp.
#include <utility>

#include "fast.h"

namespace {

struct LABELLED_SET {
    int *nodes;
    int *ends;
    int n;
};

// Adds node, reached from end `end`, and what the zero-width edges that hold between
// contexts before and after reach from it, unless it is in the closure already.
void close_from(FAST_CACHE *cache, const FAST_GRAPH &graph, unsigned gen, int before, int after,
                int node, int end, LABELLED_SET &closure) {
    if (cache->mark[node] == gen) return;
    cache->mark[node] = gen;
    closure.nodes[closure.n] = node;
    closure.ends[closure.n++] = end;
    int top = 0;
    cache->stack[top++] = node;
    while (top > 0) {
        int from = cache->stack[--top];
        for (int k = graph.zero_begin[from]; k < graph.zero_begin[from + 1]; ++k) {
            int to = graph.zeros[k].to;
            if (cache->mark[to] == gen ||
                !edge_zero_width_holds(graph.zeros[k].kind, before, after))
                continue;
            cache->mark[to] = gen;
            closure.nodes[closure.n] = to;
            closure.ends[closure.n++] = end;
            cache->stack[top++] = to;
        }
    }
}

}   // namespace

int fast_scan_nearest(const FAST_ENGINE *fast, FAST_CACHE *cache, int g, const unsigned char *text,
                      int from, int max_p, int *end) {
    const FAST_GRAPH &graph = fast->graphs[g];
    LABELLED_SET set{cache->node_sets[0], cache->node_set_ends[0], 0},
        next{cache->node_sets[1], cache->node_set_ends[1], 0};
    LABELLED_SET closure{cache->closure, cache->closure_ends, 0};
    int best_start = FAST_SCAN_NONE, best_end = -1;
    int after = fast_context_of_class(fast, fast->byte_class[text[from]]);
    for (int p = from; p >= 0; --p) {
        int c = p > 0 ? fast->byte_class[text[p - 1]] : fast->n_classes;
        int before = fast_context_of_class(fast, c);
        unsigned gen = fast_next_generation(fast, cache);
        closure.n = 0;
        for (int i = 0; i < graph.n_inject; ++i)
            close_from(cache, graph, gen, before, after, graph.inject[i], p, closure);
        for (int i = 0; i < set.n; ++i)
            close_from(cache, graph, gen, before, after, set.nodes[i], set.ends[i], closure);
        // Scanning down, the first start met with an end is the later one: only a
        // further end replaces it.
        if (p <= max_p)
            for (int i = 0; i < closure.n; ++i)
                if (graph.accept[closure.nodes[i]]) {
                    if (closure.ends[i] > best_end) {
                        best_end = closure.ends[i];
                        best_start = p;
                    }
                    break;
                }
        next.n = 0;
        // The NUL byte and the virtual byte before the text are in no class set.
        if (before != TEXT_CTX_BOUND) {
            gen = fast_next_generation(fast, cache);
            for (int i = 0; i < closure.n; ++i) {
                int node = closure.nodes[i];
                for (int k = graph.step_begin[node]; k < graph.step_begin[node + 1]; ++k) {
                    const FAST_STEP &step = graph.steps[k];
                    if (cache->mark[step.to] != gen && fast_set_has(fast->sets[step.set], c)) {
                        cache->mark[step.to] = gen;
                        next.nodes[next.n] = step.to;
                        next.ends[next.n++] = closure.ends[i];
                    }
                }
            }
        }
        std::swap(set, next);
        after = before;
    }
    if (best_start != FAST_SCAN_NONE) *end = best_end;
    return best_start;
}

bool nearest_answer(ERE *ere, const ERE_CALL &call, ERE_ANSWER *answer) {
    if (call.op != ERE_OP_LAST || !(call.flags & ERE_SHORTEST)) return false;
    answer->found = false;
    int last_start = call.end - ere->min_len;   // the strategy asks only when it is >= 0
    int graph = call.flags & ERE_STOP_AT_FINISH ? FAST_REV_STOP : FAST_REV;
    int end;
    // Ties go to the later start, as the walk's replacement rule (end >= best) has it.
    int first = fast_scan_nearest(ere->fast, ere->cache, graph,
                                  reinterpret_cast<const unsigned char *>(call.text), call.end,
                                  last_start, &end);
    if (first == FAST_SCAN_NONE) return true;
    answer->found = true;
    answer->start = first;
    answer->length = end - first;
    return true;
}
