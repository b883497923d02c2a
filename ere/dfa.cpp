// dfa.cpp: the lazy DFA of the fast engine, with its fallback, the set simulation.
// Exported to the library: fast_dfa_plan, fast_dfa_init, fast_dfa_free, fast_scan_forward,
// fast_scan_from_literal, fast_scan_block, fast_scan_backward, fast_scan_leftmost,
// fast_scan_starts, and the test-only ere_testing_dfa_cache (fast.h).
//
// A DFA state is (scan kind, context key, node set before the zero-width closure). Its
// transition on a byte class computes the closure at the position between the byte
// already read and the byte being read, notes whether an accepting node is in it (a
// match ends at that position), and steps over the byte. Reachability over zero-width
// edges is what the walk's gates allow: a gate only stops a path from taking the same
// edge twice at one position, which a shortest path never does.
// Invariants: the engine is only read; a scan writes only the cache it is given. The cache
// is allocated by fast_dfa_init and never grows; when it is full
// it is emptied, and a scan that fills it twice goes on as a set simulation, so every
// scan takes time linear in the text. Transitions of column n_classes stand for the
// virtual byte before text[0] and are used by backward scans only; the two after it are
// the block scan's: the newline's, which only it fills (with the step to a new text), and
// the NUL byte's, never filled, so that a NUL leaves its loop.
// Accelerated states: a state of the block scan that steps back to itself on most bytes
// (the empty state of '[0-9]', the state after a line has failed '^[a-z]+$') has those
// steps flagged FAST_TRANS_ACCEL, and the scan skips to the next byte that leaves it
// with a vector search (byte_set_search.h); a state whose skips are short rests for a
// while without its flags. The flags are a cache's own, like everything a scan writes,
// and a skip never passes a piece's cut or a NUL byte (which always leaves).
// Tested by ere_fast_test.cpp, ere_diff_test.cpp (also at the minimum cache size) and
// trawlex_skip_test.cpp.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

#include "fast.h"

namespace {

std::atomic<int> testing_max_states{0};   // 0: the default capacity; written only by tests
constexpr int DFA_DEFAULT_STATES = 4096;
constexpr int DFA_CACHE_BYTES = 2 << 20;   // transition tables of one pattern
constexpr int DFA_POOL_NODES = 1 << 16;
constexpr int DFA_FLUSHES_PER_SCAN = 2;

bool is_reverse(int g) { return g == FAST_REV || g == FAST_REV_STOP; }

// The states of the block scan, whose steps back to themselves may skip (FAST_ACCEL):
// those of the unanchored forward scan, but for a pattern with required literals, whose
// states with nothing in flight are dead there (that scan jumps to the next literal from
// them), its own, where no state is dead and so the step into any state is its row.
int block_scan_kind(const FAST_ENGINE *fast) {
    return fast->n_literals > 0 ? FAST_BLOCK_SCAN_KIND : fast_scan_kind(FAST_FWD, true);
}

// One transition of the set `in` (n_in nodes) on class c: returns whether a match ends
// at the position before c; the set after c goes to `out` (*n_out nodes, unsorted).
bool compute_step(const FAST_ENGINE *fast, FAST_CACHE *cache, int g, bool unanchored, int ctx,
                  const int *in, int n_in, int c, int *out, int *n_out) {
    const FAST_GRAPH &graph = fast->graphs[g];
    int before = ctx, after = fast_context_of_class(fast, c);
    if (is_reverse(g)) std::swap(before, after);
    unsigned gen = fast_next_generation(fast, cache);
    int *closure = cache->closure, n_closure = 0, top = 0;
    auto reach = [&](int node) {
        if (cache->mark[node] == gen) return;
        cache->mark[node] = gen;
        closure[n_closure++] = node;
        cache->stack[top++] = node;
    };
    for (int i = 0; i < n_in; ++i) reach(in[i]);
    if (unanchored)
        for (int i = 0; i < graph.n_inject; ++i) reach(graph.inject[i]);
    bool accepted = false;
    while (top > 0) {
        int node = cache->stack[--top];
        accepted = accepted || graph.accept[node];
        for (int k = graph.zero_begin[node]; k < graph.zero_begin[node + 1]; ++k)
            if (edge_zero_width_holds(graph.zeros[k].kind, before, after)) reach(graph.zeros[k].to);
    }
    *n_out = 0;
    // The NUL byte and the virtual byte before the text are in no class set.
    if (c >= fast->n_classes || fast->class_nul[c]) return accepted;
    gen = fast_next_generation(fast, cache);
    for (int i = 0; i < n_closure; ++i) {
        int node = closure[i];
        for (int k = graph.step_begin[node]; k < graph.step_begin[node + 1]; ++k) {
            const FAST_STEP &step = graph.steps[k];
            if (cache->mark[step.to] != gen && fast_set_has(fast->sets[step.set], c)) {
                cache->mark[step.to] = gen;
                out[(*n_out)++] = step.to;
            }
        }
    }
    return accepted;
}

unsigned hash_state(int kind, int ctx, const int *set, int n) {
    unsigned h = 2166136261u ^ static_cast<unsigned>(kind * TEXT_N_CONTEXTS + ctx);
    for (int i = 0; i < n; ++i) h = (h ^ static_cast<unsigned>(set[i])) * 16777619u;
    return h;
}

void flush_cache(FAST_DFA &dfa) {
    dfa.n_states = 0;
    dfa.pool_used = 0;
    dfa.n_accels = 0;
    dfa.wake_at = LONG_MAX;
    for (auto &by_context : dfa.initial)
        for (int &state : by_context) state = -1;
    for (int i = 0; i < dfa.hash_size; ++i) dfa.hash_head[i] = -1;
}

// The state for (scan kind, ctx, sorted set), made when new; -1 when the cache is full.
// jumps: the pattern has required literals, so unanchored forward scans may jump.
int intern_state(FAST_DFA &dfa, int kind, int ctx, const int *set, int n, bool jumps) {
    unsigned bucket = hash_state(kind, ctx, set, n) & (dfa.hash_size - 1);
    for (int s = dfa.hash_head[bucket]; s >= 0; s = dfa.hash_next[s])
        if (dfa.scan_kind[s] == kind && dfa.ctx[s] == ctx && dfa.set_len[s] == n &&
            std::memcmp(dfa.pool + dfa.set_begin[s], set, sizeof(int) * n) == 0)
            return s;
    if (dfa.n_states == dfa.max_states || dfa.pool_used + n > dfa.pool_max) return -1;
    int s = dfa.n_states++;
    dfa.scan_kind[s] = static_cast<unsigned char>(kind);
    dfa.ctx[s] = static_cast<unsigned char>(ctx);
    dfa.dead[s] = n == 0 && (!fast_scan_kind_unanchored(kind) ||
                             (jumps && !is_reverse(fast_scan_kind_graph(kind))));
    dfa.set_begin[s] = dfa.pool_used;
    dfa.set_len[s] = n;
    dfa.accel_of[s] = FAST_ACCEL_UNTRIED;
    std::memcpy(dfa.pool + dfa.pool_used, set, sizeof(int) * n);
    dfa.pool_used += n;
    std::fill(dfa.trans + static_cast<long>(s) * dfa.stride,
              dfa.trans + static_cast<long>(s + 1) * dfa.stride, -1);
    dfa.hash_next[s] = dfa.hash_head[bucket];
    dfa.hash_head[bucket] = s;
    return s;
}

// A running scan: in the cache (state >= 0) or, once the cache gave out, a set of its own.
struct SCAN {
    const FAST_ENGINE *fast;
    FAST_CACHE *cache;
    int g;
    bool unanchored;
    int kind;    // the states' (scan_begin), which g and unanchored follow from
    int state;   // DFA state, or -1 while simulating
    int ctx;     // simulation: context of the byte already read
    int *set;    // simulation: current set (one of the cache's node_sets)
    int n;
    int flushes;
};

// Enters the set `set` (n nodes, sorted or not) with context ctx into the scan: as a
// cached state if the cache can take it, otherwise as the simulation's set.
void scan_enter(SCAN &scan, int ctx, int *set, int n) {
    FAST_DFA &dfa = scan.cache->dfa;
    ctx = scan.fast->context_key[scan.g][ctx];
    if (scan.flushes <= DFA_FLUSHES_PER_SCAN) {
        std::sort(set, set + n);
        bool jumps = scan.fast->n_literals > 0 && scan.kind != FAST_BLOCK_SCAN_KIND;
        int s = intern_state(dfa, scan.kind, ctx, set, n, jumps);
        if (s < 0 && scan.flushes++ < DFA_FLUSHES_PER_SCAN) {
            flush_cache(dfa);
            s = intern_state(dfa, scan.kind, ctx, set, n, jumps);
        }
        if (s >= 0) {
            scan.state = s;
            return;
        }
        scan.flushes = DFA_FLUSHES_PER_SCAN + 1;
    }
    int *own =
        set == scan.cache->node_sets[0] ? scan.cache->node_sets[0] : scan.cache->node_sets[1];
    if (own != set) std::memcpy(own, set, sizeof(int) * n);
    scan.state = -1;
    scan.ctx = ctx;
    scan.set = own;
    scan.n = n;
}

// The first state of a scan whose kind and context have none remembered.
void scan_first_state(SCAN &scan, int ctx) {
    FAST_CACHE *cache = scan.cache;
    const FAST_GRAPH &graph = scan.fast->graphs[scan.g];
    int n = 0;
    if (!scan.unanchored)
        for (int i = 0; i < graph.n_inject; ++i) cache->node_sets[0][n++] = graph.inject[i];
    scan_enter(scan, ctx, cache->node_sets[0], n);
    if (scan.state >= 0 && scan.flushes == 0) cache->dfa.initial[scan.kind][ctx] = scan.state;
}

// A scan starts from the state remembered for its kind and context, when the cache has
// kept it, so that a short text costs no lookup. flushes: those the scan already made
// (a forward scan that jumps starts again); kind: the scan's (fast_scan_kind, or
// block_scan_kind), which tells its graph and whether it is unanchored.
inline void scan_begin(SCAN &scan, const FAST_ENGINE *fast, FAST_CACHE *cache, int kind, int ctx,
                       int flushes) {
    scan.fast = fast;
    scan.cache = cache;
    scan.g = fast_scan_kind_graph(kind);
    scan.unanchored = fast_scan_kind_unanchored(kind);
    scan.kind = kind;
    scan.flushes = flushes;
    scan.state = cache->dfa.initial[scan.kind][ctx];
    if (scan.state < 0) scan_first_state(scan, ctx);
}

constexpr int ACCEL_MAX_LEAVING = 128;        // more bytes leaving a state: it is not tried
constexpr int ACCEL_ROUND = 32;               // skips between two looks at their mean length
constexpr long ACCEL_REST_BYTES = 16 << 10;   // how long a state with short skips rests
constexpr int ACCEL_MIN_MEAN = 4;   // bytes: shorter skips cost more than the steps they save
                                    // (measured on the peer comparison's text)

// Whether the block scan's step of state s on class c (not the NUL byte's) leads back to
// s with no match ending before it; found without entering the next state in the cache,
// so that nothing is flushed.
bool steps_to_itself(const FAST_ENGINE *fast, FAST_CACHE *cache, int s, int c) {
    FAST_DFA &dfa = cache->dfa;
    long row = static_cast<long>(s) * dfa.stride;
    int32_t slot = dfa.trans[row + c];
    if (slot >= 0) return (slot & ~FAST_TRANS_ACCEL) == row;
    int *out = cache->node_sets[1], n_out = 0;
    if (compute_step(fast, cache, FAST_FWD, true, dfa.ctx[s], dfa.pool + dfa.set_begin[s],
                     dfa.set_len[s], c, out, &n_out) ||
        fast->context_key[FAST_FWD][fast_context_of_class(fast, c)] != dfa.ctx[s] ||
        n_out != dfa.set_len[s])
        return false;
    std::sort(out, out + n_out);
    return std::memcmp(out, dfa.pool + dfa.set_begin[s], sizeof(int) * n_out) == 0;
}

// Whether the block scan's newline column of state s leads back to s: the text ends
// there without a match, and the next text's first state, with nothing in flight after
// the bound, is s.
bool newline_to_itself(const FAST_ENGINE *fast, FAST_CACHE *cache, int s) {
    FAST_DFA &dfa = cache->dfa;
    long row = static_cast<long>(s) * dfa.stride;
    int32_t slot = dfa.trans[row + dfa.stride - 2];
    if (slot >= 0) return (slot & ~FAST_TRANS_ACCEL) == row;
    if (dfa.set_len[s] != 0 || dfa.ctx[s] != fast->context_key[FAST_FWD][TEXT_CTX_BOUND])
        return false;
    int n_out = 0;
    return !compute_step(fast, cache, FAST_FWD, true, dfa.ctx[s], nullptr, 0, fast->byte_class[0],
                         cache->node_sets[1], &n_out);
}

// A state s of the block scan (unanchored FAST_FWD) that has just stepped back to
// itself: when few bytes leave it, its steps back to itself are flagged FAST_TRANS_ACCEL
// and the bytes that leave go into an entry of accels, which the scan skips to.
void try_accel(const FAST_ENGINE *fast, FAST_CACHE *cache, int s) {
    FAST_DFA &dfa = cache->dfa;
    dfa.accel_of[s] = FAST_ACCEL_NONE;
    if (dfa.n_accels == FAST_MAX_ACCELS || dfa.dead[s]) return;
    const long stride = dfa.stride, newline_column = stride - 2;
    bool stays[FAST_MAX_CLASSES + 3] = {};   // by column; the NUL byte's column always leaves
    for (int c = 0; c < fast->n_classes; ++c)
        stays[c] = !fast->class_nul[c] && steps_to_itself(fast, cache, s, c);
    stays[newline_column] = newline_to_itself(fast, cache, s);
    uint64_t leaving[2][4] = {};
    int n_leaving[2] = {0, 0};
    for (int folded = 0; folded < 2; ++folded)
        for (int b = 0; b < 256; ++b)
            if (!stays[fast->block_column[folded][b]]) {
                leaving[folded][b >> 6] |= uint64_t{1} << (b & 63);
                ++n_leaving[folded];
            }
    if (std::min(n_leaving[0], n_leaving[1]) > ACCEL_MAX_LEAVING) return;
    FAST_ACCEL &accel = dfa.accels[dfa.n_accels];
    for (int folded = 0; folded < 2; ++folded)
        byte_set_tables(&accel.leaving[folded], leaving[folded], fast->skip_engine);
    accel.state = s;
    accel.skips = 0;
    accel.skipped = 0;
    accel.resting = false;
    dfa.accel_of[s] = static_cast<short>(dfa.n_accels++);
    long row = s * stride;
    for (long c = 0; c < stride; ++c)
        if (stays[c]) dfa.trans[row + c] = static_cast<int32_t>(row | FAST_TRANS_ACCEL);
}

// The states that rest have their flags back, from their steps back to themselves (the
// cells that hold their own row).
void wake_accels(FAST_DFA &dfa) {
    for (int k = 0; k < dfa.n_accels; ++k) {
        FAST_ACCEL &accel = dfa.accels[k];
        if (!accel.resting) continue;
        long row = static_cast<long>(accel.state) * dfa.stride;
        for (long c = 0; c < dfa.stride; ++c)
            if (dfa.trans[row + c] == row)
                dfa.trans[row + c] = static_cast<int32_t>(row | FAST_TRANS_ACCEL);
        accel.resting = false;
    }
    dfa.wake_at = LONG_MAX;
}

// One transition on class c; returns whether a match ends before c and whether anything
// can still match after it (through *alive).
bool scan_step(SCAN &scan, int c, bool *alive) {
    const FAST_ENGINE *fast = scan.fast;
    FAST_CACHE *cache = scan.cache;
    FAST_DFA &dfa = cache->dfa;
    int next_ctx = fast_context_of_class(fast, c);
    if (scan.state >= 0) {
        int32_t slot = dfa.trans[static_cast<long>(scan.state) * dfa.stride + c];
        if (slot >= 0) {
            scan.state = static_cast<int>((slot & FAST_TRANS_ROW) / dfa.stride);
            *alive = !(slot & FAST_TRANS_DEAD);
            return slot & FAST_TRANS_ACCEPT;
        }
        int n_out = 0;
        int s = scan.state;
        bool accepted = compute_step(fast, cache, scan.g, scan.unanchored, dfa.ctx[s],
                                     dfa.pool + dfa.set_begin[s], dfa.set_len[s], c,
                                     cache->node_sets[1], &n_out);
        int flushes = scan.flushes;
        scan_enter(scan, next_ctx, cache->node_sets[1], n_out);
        // Record the transition only when its source survived (no flush happened).
        if (scan.state >= 0 && scan.flushes == flushes) {
            dfa.trans[static_cast<long>(s) * dfa.stride + c] =
                scan.state * dfa.stride | (dfa.dead[scan.state] ? FAST_TRANS_DEAD : 0) |
                (accepted ? FAST_TRANS_ACCEPT : 0);
            // A block scan state seen to step back to itself may skip (try_accel).
            if (scan.state == s && !accepted && scan.kind == block_scan_kind(fast) &&
                dfa.accel_of[s] == FAST_ACCEL_UNTRIED)
                try_accel(fast, cache, s);
        }
        *alive = scan.unanchored || (scan.state >= 0 ? !dfa.dead[scan.state] : n_out > 0);
        return accepted;
    }
    int *out = scan.set == cache->node_sets[0] ? cache->node_sets[1] : cache->node_sets[0];
    int n_out = 0;
    bool accepted = compute_step(fast, cache, scan.g, scan.unanchored, scan.ctx, scan.set, scan.n,
                                 c, out, &n_out);
    scan.set = out;
    scan.n = n_out;
    scan.ctx = next_ctx;
    *alive = scan.unanchored || n_out > 0;
    return accepted;
}

// Context keys of graph g: two contexts share one when every zero-width test of the
// graph holds alike after (forward; before, reversed) either of them, whatever the other
// side's context.
void plan_context_keys(FAST_ENGINE *fast, int g) {
    const FAST_GRAPH &graph = fast->graphs[g];
    auto alike = [&](int x, int y) {
        for (int k = 0; k < graph.zero_begin[fast->n_nodes]; ++k)
            for (int other = 0; other < TEXT_N_CONTEXTS; ++other) {
                EDGE_KIND kind = graph.zeros[k].kind;
                bool at_x = is_reverse(g) ? edge_zero_width_holds(kind, other, x)
                                          : edge_zero_width_holds(kind, x, other);
                bool at_y = is_reverse(g) ? edge_zero_width_holds(kind, other, y)
                                          : edge_zero_width_holds(kind, y, other);
                if (at_x != at_y) return false;
            }
        return true;
    };
    for (int ctx = 0; ctx < TEXT_N_CONTEXTS; ++ctx) {
        int key = 0;
        while (!alike(key, ctx)) ++key;
        fast->context_key[g][ctx] = static_cast<unsigned char>(key);
    }
}

}   // namespace

void fast_dfa_plan(FAST_ENGINE *fast) {
    for (int g = 0; g < FAST_N_GRAPHS; ++g) plan_context_keys(fast, g);
    fast->skip_engine = byte_set_fastest_engine();   // here, before any thread matches
    int stride = fast->n_classes + 3;
    int max_states = testing_max_states.load(std::memory_order_relaxed);
    if (max_states <= 0)
        max_states = std::min(DFA_DEFAULT_STATES, std::max(16, DFA_CACHE_BYTES / (stride * 4)));
    fast->dfa_states = std::min(max_states, FAST_TRANS_ROW / stride);   // rows fit below the flags
    const FAST_GRAPH &forward = fast->graphs[FAST_FWD];
    for (int b = 0; b < 256; ++b) {
        int c = fast->byte_class[b];
        bool stepped = false;
        for (int k = 0; k < forward.step_begin[fast->n_nodes] && !stepped; ++k)
            stepped = fast_set_has(fast->sets[forward.steps[k].set], c);
        fast->breaks[b] = !stepped || fast->class_nul[c];
        int own = b == '\n' ? stride - 2 : (b == 0 ? stride - 1 : -1);   // the block scan's columns
        fast->block_column[0][b] = static_cast<uint16_t>(own >= 0 ? own : c);
        fast->block_column[1][b] =
            static_cast<uint16_t>(own >= 0 ? own : fast->byte_class[ere_lower(b)]);
    }
}

namespace {

// Appends to *prefix the bytes with which every match of node begins, as far as they are
// fixed (zero-width tests take none); returns whether node is wholly such bytes, so that
// the bytes of what follows it come next.
bool fixed_prefix(const MATCH *node, FAST_LITERAL *prefix) {
    auto add = [&](int byte) {
        if (prefix->len == FAST_LITERAL_MAX) return false;
        prefix->bytes[prefix->len++] = static_cast<unsigned char>(byte);
        return true;
    };
    switch (node->kind) {
    case MATCH_CHARACTER: return add(node->ch);
    case MATCH_STRING:
        for (int i = 1; i <= node->str[0]; ++i)
            if (!add(node->str[i])) return false;
        return true;
    case MATCH_CAT: return fixed_prefix(node->left, prefix) && fixed_prefix(node->right, prefix);
    case MATCH_SUB: return fixed_prefix(node->child, prefix);
    case MATCH_START:
    case MATCH_END:
    case MATCH_WORD_START:
    case MATCH_WORD_END:
    case MATCH_NBOUNDARY:
    case MATCH_BOUNDARY: return true;
    default: return false;
    }
}

}   // namespace

// A match that begins with the literal starts where the literal does: the forward scan
// jumps there, not back to the start of the run of bytes before it ('struct.*;' on text
// where "struct" stands a third of the way into its lines).
void fast_dfa_plan_jumps(FAST_ENGINE *fast, const MATCH *tree) {
    fast->literal_leads = false;
    if (fast->n_literals != 1) return;
    FAST_LITERAL prefix{};
    fixed_prefix(tree, &prefix);
    const FAST_LITERAL &literal = fast->literals[0];
    fast->literal_leads =
        prefix.len >= literal.len && std::memcmp(prefix.bytes, literal.bytes, literal.len) == 0;
}

bool fast_dfa_init(const FAST_ENGINE *fast, FAST_DFA *cache) {
    FAST_DFA &dfa = *cache;
    dfa.stride = fast->n_classes + 3;
    int max_states = fast->dfa_states;
    dfa.max_states = max_states;
    dfa.hash_size = 1;
    while (dfa.hash_size < 2 * max_states) dfa.hash_size *= 2;
    dfa.pool_max = DFA_POOL_NODES;
    size_t states = static_cast<size_t>(max_states);
    auto lay_out = [&](FAST_LAYOUT &layout) {
        dfa.trans = layout.take<int32_t>(states * dfa.stride);
        dfa.set_begin = layout.take<int>(states);
        dfa.set_len = layout.take<int>(states);
        dfa.scan_kind = layout.take<unsigned char>(states);
        dfa.ctx = layout.take<unsigned char>(states);
        dfa.dead = layout.take<unsigned char>(states);
        dfa.pool = layout.take<int>(dfa.pool_max);
        dfa.hash_head = layout.take<int>(dfa.hash_size);
        dfa.hash_next = layout.take<int>(states);
        dfa.accel_of = layout.take<short>(states);
        dfa.accels = layout.take<FAST_ACCEL>(FAST_MAX_ACCELS);
    };
    if (!fast_lay_out_block(lay_out)) return false;
    dfa.block_bytes = 0;
    dfa.density = FAST_DENSITY{};
    flush_cache(dfa);
    return true;
}

void fast_dfa_free(FAST_DFA *dfa) { ere_free(dfa->trans); }

namespace {

// The earliest start at or after p of a match that runs up to q: just after the last
// break byte before q, or p.
int resume_before(const FAST_ENGINE *fast, const unsigned char *text, int p, int q) {
    while (q > p && !fast->breaks[text[q - 1]]) --q;
    return q;
}

// The earliest start at or after p of a match whose first required literal from p on
// starts at q: q itself when every match begins with the literal.
int start_for_literal(const FAST_ENGINE *fast, const unsigned char *text, int p, int q) {
    return fast->literal_leads ? q : resume_before(fast, text, p, q);
}

// Where an unanchored forward scan with nothing in flight at position p may go on: a
// match starting at p or later contains a required literal, say the first one at q or
// later, and cannot run across a break byte, so it starts after the last break byte
// before q (or at q, start_for_literal). Returns that start (p when there is no such
// byte) or FAST_SCAN_NONE when no literal follows. *literal caches q, which later jumps
// before q reuse with *resume.
int jump_target(const FAST_ENGINE *fast, const unsigned char *text, int p, int limit, int *literal,
                int *resume) {
    if (*literal < p) {
        // Called a few times per line: one required byte is looked for without the detour.
        int q = FAST_SCAN_NONE;
        if (fast->n_literals == 1 && fast->literals[0].len == 1) {
            const void *at =
                std::memchr(text + p, fast->literals[0].bytes[0], static_cast<size_t>(limit - p));
            if (at) q = static_cast<int>(static_cast<const unsigned char *>(at) - (text + p));
        } else {
            q = fast_literal_first(fast, text + p, limit - p);
        }
        if (q == FAST_SCAN_NONE) return FAST_SCAN_NONE;
        *literal = p + q;
        *resume = start_for_literal(fast, text, p, *literal);
    }
    return std::max(p, *resume);
}

// The step on class c that a scan's cached loop leaves to this: a known transition
// (slot >= 0) at the scan's last position, or one the cache does not hold, which
// scan_step computes. *row is the cached state's row (kept up to date here); returns
// whether a match ends before c, and *alive whether anything can still match after it.
bool step_outside_loop(SCAN &scan, int32_t slot, int c, long stride, long *row, bool *alive) {
    if (slot >= 0) {
        *alive = !(slot & FAST_TRANS_DEAD);
        return slot & FAST_TRANS_ACCEPT;
    }
    if (scan.state >= 0) scan.state = static_cast<int>(*row / stride);
    bool accepted = scan_step(scan, c, alive);
    *row = scan.state * stride;
    return accepted;
}

// The scans run from the cache while its transitions are known and take scan_step for
// the others. In the cached loops an accepting position is noted without a branch where
// the scan goes on anyway (a text full of matches would otherwise mispredict at every
// byte); only a dead state or the last position leaves the loop. An unanchored forward
// scan of a pattern with required literals starts, and goes on from each state with no
// node in flight, at the place jump_target gives.
// known_literal: where the first required literal at or after from starts, or -1.
int scan_forward(const FAST_ENGINE *fast, FAST_CACHE *cache, int g, bool unanchored,
                 const unsigned char *text, int from, int limit, bool want_last,
                 int known_literal) {
    bool jumps = unanchored && fast->n_literals > 0;
    int literal = -1, resume = -1;
    if (jumps && known_literal >= from) {
        literal = known_literal;
        resume = start_for_literal(fast, text, from, literal);
    }
    if (jumps) {
        from = jump_target(fast, text, from, limit, &literal, &resume);
        if (from == FAST_SCAN_NONE) return FAST_SCAN_NONE;
    }
    SCAN scan;
    const unsigned char *classes = fast->byte_class;
    auto context_before = [&](int p) {
        return p == 0 ? TEXT_CTX_BOUND : fast_context_of_class(fast, classes[text[p - 1]]);
    };
    scan_begin(scan, fast, cache, fast_scan_kind(g, unanchored), context_before(from), 0);
    const int32_t *trans = cache->dfa.trans;
    long stride = cache->dfa.stride;
    int result = FAST_SCAN_NONE;
    // While in the cache the current state is row / stride; scan.state is brought up to
    // date only before scan_step (-1 there means the scan simulates sets instead).
    long row = scan.state * stride;
    for (int p = from;; ++p) {
        int c = classes[text[p]];
        int32_t slot = scan.state >= 0 ? trans[row + c] : -1;
        if (slot >= 0 && p < limit) {
            row = slot & FAST_TRANS_ROW;
            if (want_last) {
                result = slot & FAST_TRANS_ACCEPT ? p : result;
            } else if (slot & FAST_TRANS_ACCEPT) {
                return p;
            }
            if (slot & FAST_TRANS_DEAD) {
                if (!jumps) return result;
                int next = literal > p ? std::max(p + 1, resume)
                                       : jump_target(fast, text, p + 1, limit, &literal, &resume);
                if (next == FAST_SCAN_NONE) return result;
                if (next > p + 1) {
                    scan_begin(scan, fast, cache, fast_scan_kind(g, true), context_before(next),
                               scan.flushes);
                    row = scan.state * stride;
                    p = next - 1;
                }
            }
            continue;
        }
        bool alive;
        bool accepted = step_outside_loop(scan, slot, c, stride, &row, &alive);
        if (accepted) {
            result = p;
            if (!want_last) return result;
        }
        if (p == limit || !alive) return result;
    }
}

// The backward scan's steps down from p while they are known and lead to a state with
// something in flight, note(q, hit) at each position q it passes: returns the position
// whose step leaves the loop, or lo. As in run_cached_steps, the class's part of the
// address is taken before the row is known, so that the chain from one step to the next
// is the load and the mask.
template <class NOTE>
int run_backward_steps(const uint32_t *trans, const unsigned char *classes,
                       const unsigned char *text, int p, int lo, long *row, NOTE &note) {
    constexpr uint32_t LEAVE = 0x80000000u | FAST_TRANS_DEAD;   // unknown, or dead after it
    size_t at = static_cast<size_t>(*row);
    for (; p > lo; --p) {
        const uint32_t *cells = trans + classes[text[p - 1]];
#if defined(__GNUC__)
        asm("" : "+r"(cells));
#endif
        uint32_t slot = cells[at];
        if (slot & LEAVE) break;
        note(p, static_cast<bool>((slot >> 29) & 1));
        at = slot & FAST_TRANS_ROW;
    }
    *row = static_cast<long>(at);
    return p;
}

// The backward scans: from `from` down to lo, note(p, hit) at every position p the scan
// passes, hit telling whether a match starts there (that ends at `from` when anchored,
// anywhere in [p, from] when not). An anchored scan stops where nothing is in flight.
template <class NOTE>
void scan_backward(const FAST_ENGINE *fast, FAST_CACHE *cache, int g, bool unanchored,
                   const unsigned char *text, int from, int lo, NOTE note) {
    SCAN scan;
    scan_begin(scan, fast, cache, fast_scan_kind(g, unanchored),
               fast_context_of_class(fast, fast->byte_class[text[from]]), 0);
    const unsigned char *classes = fast->byte_class;
    const auto *trans = reinterpret_cast<const uint32_t *>(cache->dfa.trans);
    long stride = cache->dfa.stride;
    long row = scan.state * stride;   // as in fast_scan_forward
    for (int p = from;; --p) {
        if (scan.state >= 0) p = run_backward_steps(trans, classes, text, p, lo, &row, note);
        // The last position, a step not yet known, or one into a dead state.
        int c = p > 0 ? classes[text[p - 1]] : fast->n_classes;
        int32_t slot = scan.state >= 0 ? static_cast<int32_t>(trans[row + c]) : -1;
        bool alive;
        note(p, step_outside_loop(scan, slot, c, stride, &row, &alive));
        if (p == lo || !alive) return;
    }
}

}   // namespace

int fast_scan_forward(const FAST_ENGINE *fast, FAST_CACHE *cache, int g, bool unanchored,
                      const unsigned char *text, int from, int limit, bool want_last) {
    return scan_forward(fast, cache, g, unanchored, text, from, limit, want_last, -1);
}

int fast_scan_from_literal(const FAST_ENGINE *fast, FAST_CACHE *cache, const unsigned char *text,
                           int limit, int literal) {
    return scan_forward(fast, cache, FAST_FWD, true, text, 0, limit, false, literal);
}

namespace {

// Where the line that holds p starts, looking back no further than `from` (a piece start
// at or before it).
long line_start(const unsigned char *block, long from, long p) {
    const void *newline = memrchr(block + from, '\n', static_cast<size_t>(p - from));
    return newline ? static_cast<const unsigned char *>(newline) - block + 1 : from;
}

// The skip of the block scan in state s (at `row`), which has FAST_TRANS_ACCEL, from just
// after p: the first byte before stop that leaves s, or stop. A state whose skips turn
// out short is given back to the loop for a while: its flags are cleared until the block
// scans have read ACCEL_REST_BYTES more (the text may change).
long skip_in_state(FAST_DFA &dfa, FAST_ACCEL &accel, long row, const unsigned char *block, long p,
                   long stop, long length, bool folded) {
    const BYTE_SET_TABLES &leaving = accel.leaving[folded];
    long q = leaving.find(&leaving, block + p + 1, block + stop, block + length) - block;
    accel.skipped += q - p;
    if (++accel.skips == ACCEL_ROUND) {
        if (accel.skipped < long{ACCEL_ROUND} * ACCEL_MIN_MEAN) {
            accel.resting = true;
            dfa.wake_at = std::min(dfa.wake_at, dfa.block_bytes + ACCEL_REST_BYTES);
            for (long c = 0; c < dfa.stride; ++c)
                if (dfa.trans[row + c] == (row | FAST_TRANS_ACCEL))
                    dfa.trans[row + c] = static_cast<int32_t>(row);
        }
        accel.skips = 0;
        accel.skipped = 0;
    }
    return q;
}

// The block scan's steps from p while they are known and carry no flag (the word of such a
// step is the next row): returns the position of the first byte whose step leaves the
// loop, or stop. The column's part of the address is taken before the row is known, so
// that the chain from one byte's step to the next is the load alone.
long run_cached_steps(const uint32_t *trans, const uint16_t *column, const unsigned char *block,
                      long p, long stop, long *row) {
    // unknown (negative), accepting, or a step back to a state that skips
    constexpr uint32_t LEAVE = 0x80000000u | FAST_TRANS_ACCEPT | FAST_TRANS_ACCEL;
    size_t at = static_cast<size_t>(*row);
    for (; p < stop; ++p) {
        const uint32_t *cells = trans + column[block[p]];
#if defined(__GNUC__)
        asm("" : "+r"(cells));   // or the compiler adds the row to the column, after the load
#endif
        uint32_t slot = cells[at];
        if (slot & LEAVE) break;
        at = slot;
    }
    *row = static_cast<long>(at);
    return p;
}

// The unanchored forward DFA runs through the pieces in a loop that tests each transition
// once. An unknown one, one after which a match ends, the never-filled column of the NUL
// byte (block_column) and a skipping state's step back to itself leave it; the skip goes
// on from the next byte that leaves that state, or from the bound. A newline leaves it only the first time it is read in
// a state: then the transition at the text's end is taken, and the newline's column of
// that state is set to the first state of a text, so that later lines start without
// leaving the loop. The loop's bound is the cut of the piece it began in; at the bound
// the piece start is looked for back from there, and the bound moves on when a newline
// came first. FAST_TRANS_DEAD is never set on these transitions (no state of the
// block scan's kind is dead), so one that stays in the loop is the next row. The scan's flushes are counted over the whole block, so it
// takes time linear in the bytes it reads.
long scan_block(const FAST_ENGINE *fast, FAST_CACHE *cache, const unsigned char *block, long length,
                long piece_size, bool folded, bool *certain) {
    const uint16_t *column = fast->block_column[folded ? 1 : 0];
    int32_t *trans = cache->dfa.trans;
    const long stride = cache->dfa.stride;
    const long newline_column = stride - 2, nul_column = stride - 1;
    const int end_class = fast->byte_class[0];
    *certain = true;
    SCAN scan;
    scan.flushes = 0;
    long piece = 0;   // a piece start at or before the current line's start
    long row = 0;
    // The entry of the state that skipped last: the one at accel_row while the cache has
    // not been flushed since (a flush renumbers the states).
    FAST_ACCEL *accel = nullptr;
    long accel_row = -1;
    int accel_flushes = 0;
    // A piece's text starts at `at`; false when the cache gave out there.
    auto begin_text = [&](long at) {
        piece = at;
        scan_begin(scan, fast, cache, block_scan_kind(fast), TEXT_CTX_BOUND, scan.flushes);
        row = scan.state * stride;
        return scan.state >= 0;
    };
    // Whether a match ends at the text end before p (row: the state there).
    auto accepts_at_end = [&]() {
        int32_t slot = trans[row + end_class];
        if (slot >= 0) return (slot & FAST_TRANS_ACCEPT) != 0;
        bool alive;
        scan.state = static_cast<int>(row / stride);
        return scan_step(scan, end_class, &alive);
    };
    // The answer for a match in the piece from `start`, found at p: only a complete piece,
    // one with a newline before its cut or its cut within the block, is answered.
    auto matched = [&](long start, long p) {
        bool complete =
            start + piece_size <= length ||
            std::memchr(block + p, '\n', static_cast<size_t>(std::max(length - p, 0L))) != nullptr;
        return complete ? start : long{FAST_SCAN_NONE};
    };
    if (length == 0) return FAST_SCAN_NONE;
    long p = 0;
    if (!begin_text(0)) {
        *certain = false;
        return 0;
    }
    long stop = std::min(piece_size, length);
    for (;;) {
        p = run_cached_steps(reinterpret_cast<const uint32_t *>(trans), column, block, p, stop,
                             &row);
        if (p == stop) {
            long start = line_start(block, piece, p);
            if (start + piece_size > p) {                    // a newline came before the cut
                if (stop == length) return FAST_SCAN_NONE;   // the line goes on past the block
                piece = start;
                stop = std::min(start + piece_size, length);
                continue;
            }
            if (accepts_at_end()) return matched(start, p);
            if (p == length || !begin_text(p)) break;
            stop = std::min(p + piece_size, length);
            continue;
        }
        long c = column[block[p]];
        int32_t slot = trans[row + c];
        if (slot >= 0 && (slot & FAST_TRANS_ACCEL)) {   // back to itself: not to leave it
            if (row != accel_row || scan.flushes != accel_flushes) {
                accel = &cache->dfa.accels[cache->dfa.accel_of[row / stride]];
                accel_row = row;
                accel_flushes = scan.flushes;
            }
            p = skip_in_state(cache->dfa, *accel, row, block, p, stop, length, folded);
            continue;
        }
        if (c == nul_column) {   // the text ends; the rest of the piece is not text
            long start = line_start(block, piece, p);
            if (accepts_at_end()) return matched(start, p);
            long cut = std::min(start + piece_size, length);
            const void *newline =
                std::memchr(block + p + 1, '\n', static_cast<size_t>(std::max(cut - p - 1, 0L)));
            if (newline != nullptr)
                p = static_cast<const unsigned char *>(newline) - block + 1;
            else if (start + piece_size <= length)
                p = cut;
            else
                return FAST_SCAN_NONE;
            if (p == length || !begin_text(p)) break;
            stop = std::min(p + piece_size, length);
            continue;
        }
        if (c == newline_column) {   // slot < 0: the first newline read in this state
            long before = row;
            int flushes = scan.flushes;
            if (accepts_at_end()) return line_start(block, piece, p);
            if (p + 1 == length || !begin_text(p + 1)) {
                p = p + 1;
                break;
            }
            if (scan.flushes == flushes) {
                trans[before + newline_column] = static_cast<int32_t>(row);
                if (row == before && cache->dfa.accel_of[row / stride] == FAST_ACCEL_UNTRIED)
                    try_accel(fast, cache, static_cast<int>(row / stride));
            }
            ++p;
            stop = std::min(p + piece_size, length);
            continue;
        }
        if (slot >= 0) return matched(line_start(block, piece, p), p);   // a match ends at p
        bool alive;
        scan.state = static_cast<int>(row / stride);
        if (scan_step(scan, static_cast<int>(c), &alive))
            return matched(line_start(block, piece, p), p);
        if (scan.state < 0) break;
        row = scan.state * stride;
        ++p;
    }
    // The block is done, or the cache gave out in the piece at p (or just before it).
    if (p >= length) return FAST_SCAN_NONE;
    *certain = false;
    return line_start(block, piece, p);
}

}   // namespace

// The bytes read are counted (up to the piece answered) for the states that rest.
long fast_scan_block(const FAST_ENGINE *fast, FAST_CACHE *cache, const unsigned char *block,
                     long length, long piece_size, bool folded, bool *certain) {
    FAST_DFA &dfa = cache->dfa;
    if (dfa.block_bytes >= dfa.wake_at) wake_accels(dfa);
    long at = scan_block(fast, cache, block, length, piece_size, folded, certain);
    dfa.block_bytes += at == FAST_SCAN_NONE ? length : at;
    return at;
}

int fast_scan_backward(const FAST_ENGINE *fast, FAST_CACHE *cache, int g, bool unanchored,
                       const unsigned char *text, int from, int lo, int max_p) {
    int result = FAST_SCAN_NONE;
    scan_backward(fast, cache, g, unanchored, text, from, lo, [&](int p, bool hit) {
        // Without a branch on hit: a line full of starts would mispredict.
        int take = -static_cast<int>(hit & (p <= max_p));
        result = (p & take) | (result & ~take);
    });
    return result;
}

// The first match ends at `first`; every leftmost match reaches it (it starts no later and
// ends no earlier), so it lies in the run of bytes without a break byte around it: the
// backward scan starts at the first break at or after it and stops at the run's start.
// When a match may run across a blank, the runs are as long as the lines of a text and
// the forward scan would not pay: the backward scan reads the whole text.
int fast_scan_leftmost(const FAST_ENGINE *fast, FAST_CACHE *cache, int forward, int reverse,
                       const unsigned char *text, int start, int end, int max_p) {
    if (!fast->breaks[int{' '}])
        return fast_scan_backward(fast, cache, reverse, true, text, end, start, max_p);
    int first = scan_forward(fast, cache, forward, true, text, start, end, false, -1);
    if (first == FAST_SCAN_NONE) return FAST_SCAN_NONE;
    int run_end = first;
    while (run_end < end && !fast->breaks[text[run_end]]) ++run_end;
    return fast_scan_backward(fast, cache, reverse, true, text, run_end,
                              resume_before(fast, text, start, first), max_p);
}

void fast_scan_starts(const FAST_ENGINE *fast, FAST_CACHE *cache, int g, const unsigned char *text,
                      int from, int lo, int max_p, uint64_t *starts) {
    // The marks of a word gather in a register, which goes out at the word's lowest
    // position: the scan, unanchored, passes every position down to lo.
    uint64_t word = 0;
    scan_backward(fast, cache, g, true, text, from, lo, [&](int p, bool hit) {
        if (p > max_p) return;
        int k = p - lo;
        word |= uint64_t{hit} << (k & 63);
        if ((k & 63) == 0) {
            starts[k >> 6] = word;
            word = 0;
        }
    });
}

void ere_testing_dfa_cache(int max_states) {
    testing_max_states.store(max_states, std::memory_order_relaxed);
}
