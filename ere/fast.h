// fast.h: the linear-time engine of the ere library, shared by its own files (fast_graph.cpp,
// dfa.cpp, nearest.cpp, prefilter.cpp, fast.cpp), by the compile stage and the strategy
// (strategy.cpp), and by tests. What the search command uses of it is in ere_block.h.
//
// The engine answers the match operations that ask for no sub-expression record, for
// patterns without back-references, with exactly the start and length the walk gives.
// It works on byte-level graphs derived from the epsilon-free automaton: every string
// edge is cut into single-byte steps, and each graph comes in four variants: forward and
// reversed, each plain and "stopping" (a finish state has no way out, which is what
// ERE_STOP_AT_FINISH does to the walk). A lazy DFA over byte classes runs the graphs;
// its states carry the one byte of context that the zero-width tests need.
//
// Invariants:
//  - The engine (FAST_ENGINE) is read only once fast_build has returned: several threads
//    may match with it at once. What a match writes is in a FAST_CACHE, one per handle.
//  - Everything a match needs is allocated by fast_build and fast_cache_create; matching
//    allocates nothing and cannot fail.
//  - A DFA state is the set of graph nodes reached before the zero-width closure at a
//    position, plus the context of the neighbouring byte already read (the byte before the
//    position when scanning forward, the byte at it when scanning backward), as far as the
//    graph's zero-width tests tell contexts apart (FAST_ENGINE::context_key).
#ifndef ERE_FAST_H
#define ERE_FAST_H

#include <cstdint>
#include <cstring>

#include "byte_set_search.h"
#include "ere_block.h"
#include "ere_internal.h"

// ---- Block layout -----------------------------------------------------------------------

// Lays several arrays out in one heap block: run once with base null to measure (used
// is then the block's size), then with the block to hand out the arrays. Each array
// starts on a 16-byte boundary.
struct FAST_LAYOUT {
    unsigned char *base;
    size_t used;
    template <class T>
    T *take(size_t count) {
        T *array = base ? reinterpret_cast<T *>(base + used) : nullptr;
        used += (sizeof(T) * count + 15) & ~size_t{15};
        return array;
    }
};

// Runs lay_out(FAST_LAYOUT &) once to measure, takes the block from the heap and runs it
// again to hand the arrays out. Returns the block (its first array), null when the heap
// refuses.
template <class LAY_OUT>
unsigned char *fast_lay_out_block(LAY_OUT lay_out) {
    FAST_LAYOUT layout{nullptr, 0};
    lay_out(layout);
    layout.base = static_cast<unsigned char *>(ere_malloc(layout.used));
    if (!layout.base) return nullptr;
    layout.used = 0;
    lay_out(layout);
    return layout.base;
}

// ---- Graphs (fast_graph.cpp) -------------------------------------------------------

enum FAST_GRAPH_ID : unsigned char {
    FAST_FWD = 0,        // forward, every path goes on past finish states
    FAST_FWD_STOP = 1,   // forward, finish states have no edges out
    FAST_REV = 2,        // FAST_FWD reversed: from finish states back to the start
    FAST_REV_STOP = 3,   // FAST_FWD_STOP reversed
    FAST_N_GRAPHS
};

struct FAST_STEP {   // a consuming edge: one byte of a class in the set `set`
    int to;
    int set;   // index into FAST_ENGINE::sets
};

struct FAST_ZERO {   // a zero-width edge
    int to;
    EDGE_KIND kind;   // EDGE_START .. EDGE_SUB_END
};

struct FAST_GRAPH {    // one heap block, which step_begin owns
    int *step_begin;   // n_nodes + 1 offsets into steps
    FAST_STEP *steps;
    int *zero_begin;   // n_nodes + 1 offsets into zeros
    FAST_ZERO *zeros;
    unsigned char *accept;   // per node: reaching it here completes a match
    int *inject;   // the nodes a scan starts from (and, unanchored, adds at every position)
    int n_inject;
};

constexpr int FAST_MAX_CLASSES = 256;

struct FAST_CLASS_SET {
    uint64_t bits[FAST_MAX_CLASSES / 64];
};

inline bool fast_set_has(const FAST_CLASS_SET &set, int c) {
    return (set.bits[c >> 6] >> (c & 63)) & 1u;
}

// ---- Required literals (prefilter.cpp) ------------------------------------------------

// Literals of one required set; a set that would have more is not taken. (A pattern
// holds fewer: each literal is a piece of it, and its automaton has at most
// FSM_MAX_EDGES edges.)
constexpr int FAST_MAX_LITERALS = 2048;
constexpr int FAST_LITERAL_MAX = 64;   // longer runs are cut: a prefix is required too

struct FAST_LITERAL {
    unsigned char bytes[FAST_LITERAL_MAX];
    int len;
};

// The search for many literals at once (multi_literal.h), built by multi_build: exactly
// one of the two engines is set, each one heap block.
struct PACKED_SEARCH;
struct AHO_AUTOMATON;
struct MULTI_SEARCHER {
    PACKED_SEARCH *packed;
    AHO_AUTOMATON *aho;
};

// ---- Lazy DFA (dfa.cpp) --------------------------------------------------------------

// A known transition is the next state's row (its number times stride, below
// FAST_TRANS_ACCEL: a cache holds at most 4096 states of at most 259 columns), which
// saves the scans a multiplication per byte, and flag bits above it; a word without
// flags is the row as it is. An unknown transition is -1.
constexpr int32_t FAST_TRANS_ACCEL = 1 << 28;    // a step of a state back to itself, in which
                                                 // the block scan skips (FAST_ACCEL)
constexpr int32_t FAST_TRANS_ACCEPT = 1 << 29;   // a match ends at the position before the byte
constexpr int32_t FAST_TRANS_DEAD = 1 << 30;   // the next state has no node in flight: an anchored
                                               // scan can match nothing more, an unanchored forward
                                               // one may jump to where a required literal lets a
                                               // match start (only flagged when there are literals)
constexpr int32_t FAST_TRANS_ROW = FAST_TRANS_ACCEL - 1;   // the row of a known transition

// Which scan a DFA state belongs to: its graph and whether it is unanchored (a match may
// start at every position, so the graph's start nodes join at each one).
// The block scan of a pattern with required literals has a kind of its own, unanchored
// FAST_FWD (dfa.cpp, block_scan_kind).
constexpr int FAST_BLOCK_SCAN_KIND = FAST_N_GRAPHS * 2 + 1;
constexpr int FAST_N_SCAN_KINDS = FAST_N_GRAPHS * 2 + 2;
constexpr int fast_scan_kind(int graph, bool unanchored) {
    return graph * 2 + (unanchored ? 1 : 0);
}
inline int fast_scan_kind_graph(int kind) {
    return kind == FAST_BLOCK_SCAN_KIND ? int{FAST_FWD} : kind >> 1;
}
inline bool fast_scan_kind_unanchored(int kind) { return (kind & 1) != 0; }

// A state of the block scan that most bytes leave where it is: the scan looks for the
// next byte that does not with a vector search instead of stepping byte by byte.
struct FAST_ACCEL {
    BYTE_SET_TABLES leaving[2];   // by folded: the bytes whose block column leads elsewhere
    int state;
    int skips;      // skips since the last look at their mean length
    long skipped;   // bytes those skips passed over
    bool resting;   // the skips were short: the state's flags are off until FAST_DFA::wake_at
};

// How the block search of a pattern with required literals goes (strategy.cpp): by the
// literals' string search, or, while the lines it stops at come thick, by the block scan.
struct FAST_DENSITY {
    long scan_until;   // FAST_DFA::block_bytes below which the block scan answers; else 0
    long scan_bytes;   // how far the block scan answers when a round finds dense literals
    // While the string search answers: the block of the last call (to see how far the
    // next one moved on in it), and of the current round the calls, the bytes they moved
    // on and the lines the string search stopped at that did not match.
    const char *last_block;
    size_t last_length;
    int calls;
    size_t moved;
    size_t failed;
};

struct FAST_DFA {     // one heap block, which trans owns; part of a FAST_CACHE
    int max_states;   // capacity of the cache (FAST_ENGINE::dfa_states)
    int n_states;
    int stride;       // classes + 3: column n_classes is the virtual byte before text[0];
                      // the next two are the block scan's (block_column): the newline's,
                      // which it fills with the step to a new text, and the NUL byte's
    int32_t *trans;   // max_states * stride: -1 unknown, else next * stride | FAST_TRANS_ bits
    int *set_begin;   // per state: offset of its node set in pool
    int *set_len;
    unsigned char *scan_kind;   // per state: the scan it belongs to (fast_scan_kind)
    unsigned char *ctx;         // per state: context key of the byte already read
    unsigned char *dead;        // per state: FAST_TRANS_DEAD applies to the transitions into it
    int *pool;
    int pool_max, pool_used;
    // By scan kind and the context before the first byte: a scan's first state, or -1.
    int initial[FAST_N_SCAN_KINDS][TEXT_N_CONTEXTS];
    int *hash_head;   // hash_size buckets of state chains
    int *hash_next;
    int hash_size;
    // Per state: its entry in accels, or FAST_ACCEL_UNTRIED, FAST_ACCEL_NONE. A state with
    // an entry that is not resting has FAST_TRANS_ACCEL on exactly its steps back to itself.
    short *accel_of;
    FAST_ACCEL *accels;   // FAST_MAX_ACCELS, n_accels of them in use
    int n_accels;
    long block_bytes;   // bytes the block scans have read (as far as the pieces they answered)
    long wake_at;       // block_bytes at which the resting states get their flags back
    FAST_DENSITY density;
};

constexpr short FAST_ACCEL_UNTRIED = -1;   // the block scan has not yet seen the state loop
constexpr short FAST_ACCEL_NONE = -2;      // too many bytes leave it, or no entry was left
constexpr int FAST_MAX_ACCELS = 32;        // states of one cache filling that skip

// ---- The engine ------------------------------------------------------------------------

struct FAST_ENGINE {
    int n_nodes;      // graph nodes: automaton states, then string steps
    int start_node;   // the automaton's start state
    int n_classes;
    unsigned char byte_class[256];
    unsigned char class_word[FAST_MAX_CLASSES];   // the class's bytes are word bytes
    unsigned char class_nul[FAST_MAX_CLASSES];    // the class is the NUL byte alone
    FAST_CLASS_SET *sets;
    int n_sets;
    FAST_GRAPH graphs[FAST_N_GRAPHS];
    int dfa_states;              // capacity of each handle's DFA cache
    unsigned char breaks[256];   // the byte is in no step of FAST_FWD: no match runs across it
    // By graph and context: the context a DFA state keeps, the same for every context whose
    // zero-width tests in that graph all agree with it (without word tests, say, a word
    // byte and another one need no states of their own).
    unsigned char context_key[FAST_N_GRAPHS][TEXT_N_CONTEXTS];
    MULTI_ENGINE skip_engine;   // the byte-set search loops of the block scan's skips
    // The block scan's column of each byte in a DFA row, for plain text ([0]) and for text
    // matched folded to lower case ([1]): the byte's class, but the newline and the NUL
    // byte, which end a piece's text, have columns of their own (FAST_DFA::stride).
    uint16_t block_column[2][256];
    // required literals (prefilter.cpp): every match contains one of them
    FAST_LITERAL *literals;
    int n_literals;       // 0: nothing is required
    bool literal_upper;   // a literal holds an upper case letter
    bool literal_leads;   // one literal, with which every match begins (fast_dfa_plan_jumps)
    // Every occurrence of a literal is a match: the pattern is the alternation of the
    // literals, each alternative a string that is its literal whole.
    bool literals_whole;
    MULTI_SEARCHER multi;   // with two literals or more: the search for all of them at once
};

// Positions whose match starts one backward scan marks for ere_line_matches_all: a window
// of the text (fast.cpp), one bit each.
constexpr int FAST_STARTS_SPAN = 4096;
constexpr int FAST_STARTS_WORDS = FAST_STARTS_SPAN / 64;

// What matching writes: one per handle (ere_share), never shared between threads.
struct FAST_CACHE {
    FAST_DFA dfa;
    // scratch of the closure and of the set simulations, n_nodes each; one block, owned by mark
    unsigned *mark;
    unsigned generation;
    int *stack;              // the closure's work list
    int *closure;            // the nodes a step's zero-width closure reaches
    int *closure_ends;       // nearest.cpp: the end each node of closure was reached from
    int *node_sets[2];       // the two node sets a scan alternates between: the set in
                             // flight and the one a step leads to
    int *node_set_ends[2];   // nearest.cpp: the end each member of node_sets[i] carries
    uint64_t *starts;        // FAST_STARTS_WORDS: the marks of fast_scan_starts
};

constexpr int FAST_SCAN_NONE = -1;   // a scan found no position

// ---- Shared by the scans -------------------------------------------------------------------

// Context of byte class c; the class past the last stands for the virtual byte before
// text[0].
inline int fast_context_of_class(const FAST_ENGINE *fast, int c) {
    if (c >= fast->n_classes || fast->class_nul[c]) return TEXT_CTX_BOUND;
    return fast->class_word[c] ? TEXT_CTX_WORD : TEXT_CTX_OTHER;
}

// A fresh mark for the cache's scratch: nodes whose mark differs are unvisited.
inline unsigned fast_next_generation(const FAST_ENGINE *fast, FAST_CACHE *cache) {
    if (++cache->generation == 0) {
        std::memset(cache->mark, 0, sizeof(unsigned) * fast->n_nodes);
        cache->generation = 1;
    }
    return cache->generation;
}

// fast_graph.cpp
FAST_ENGINE *fast_build(const ERE *ere, int *error);
void fast_discard(FAST_ENGINE *fast);
// A cache for matching with fast, null when the heap refuses; freed by fast_cache_discard.
FAST_CACHE *fast_cache_create(const FAST_ENGINE *fast);
void fast_cache_discard(FAST_CACHE *cache);

// dfa.cpp
// Sets the engine's DFA shape (dfa_states, breaks, context_key, skip_engine); the caches
// are laid out from it.
void fast_dfa_plan(FAST_ENGINE *fast);
// Sets literal_leads once the literals are found from the pattern's tree.
void fast_dfa_plan_jumps(FAST_ENGINE *fast, const MATCH *tree);
bool fast_dfa_init(const FAST_ENGINE *fast, FAST_DFA *dfa);
void fast_dfa_free(FAST_DFA *dfa);
// Forward scan of graph g from position `from` up to `limit` (inclusive; the byte at
// limit is only looked at). Anchored: starts at `from` only; unanchored: a match may
// start at any position. Returns the first (want_last false) or last match end, or
// FAST_SCAN_NONE.
int fast_scan_forward(const FAST_ENGINE *fast, FAST_CACHE *cache, int g, bool unanchored,
                      const unsigned char *text, int from, int limit, bool want_last);
// fast_scan_forward(fast, FAST_FWD, true, text, 0, limit, false) when the first place
// where a required literal starts is known to be `literal` (0 <= literal < limit): the
// scan begins there without looking for it.
int fast_scan_from_literal(const FAST_ENGINE *fast, FAST_CACHE *cache, const unsigned char *text,
                           int limit, int literal);
// The first complete line piece of block[0, length) whose text holds a match of the
// pattern (of any pattern: one with required literals has states of its own for it,
// block_scan_kind). A piece ends after a newline or after
// piece_size bytes; its text is the piece up to its first NUL byte, without the newline.
// folded: each text is matched folded to lower case. Returns the piece's offset with
// *certain set, or, when the cache gives out, the offset of the piece it gave out in
// with *certain cleared (that piece may or may not match; the ones before do not);
// FAST_SCAN_NONE when no complete piece matches (bytes after the last newline, fewer
// than piece_size, are no complete piece).
long fast_scan_block(const FAST_ENGINE *fast, FAST_CACHE *cache, const unsigned char *block,
                     long length, long piece_size, bool folded, bool *certain);
// Backward scan of a reversed graph g from position `from` down to `lo`: returns the
// smallest position p with lo <= p <= max_p at which a match of the forward pattern
// starts that ends at `from` (anchored) or anywhere in [p, from] (unanchored).
int fast_scan_backward(const FAST_ENGINE *fast, FAST_CACHE *cache, int g, bool unanchored,
                       const unsigned char *text, int from, int lo, int max_p);
// The smallest position p with start <= p <= max_p at which a match in text[start, end]
// starts, found by an unanchored backward scan of graph `reverse`: when no match holds a
// blank, after an unanchored forward scan of graph `forward` up to the first match end,
// over the bytes around it that a match may hold (FAST_ENGINE::breaks), else from end;
// FAST_SCAN_NONE when there is none.
int fast_scan_leftmost(const FAST_ENGINE *fast, FAST_CACHE *cache, int forward, int reverse,
                       const unsigned char *text, int start, int end, int max_p);
// The unanchored fast_scan_backward of a reversed graph g that marks every start instead of
// returning the smallest: bit p - lo of starts (word (p - lo) / 64, bit (p - lo) % 64) is
// set for each p in [lo, max_p] at which a match starts that ends at or before `from`,
// and clear for the other p there; lo <= max_p < lo + FAST_STARTS_SPAN.
void fast_scan_starts(const FAST_ENGINE *fast, FAST_CACHE *cache, int g, const unsigned char *text,
                      int from, int lo, int max_p, uint64_t *starts);

// nearest.cpp: backward scan of a reversed graph g from `from` down to 0, unanchored:
// among the starts p <= max_p of matches that end at or before `from`, the one whose
// nearest end is furthest right (ties: the later start); *end receives that end.
// FAST_SCAN_NONE when no match ends there.
int fast_scan_nearest(const FAST_ENGINE *fast, FAST_CACHE *cache, int g, const unsigned char *text,
                      int from, int max_p, int *end);

// prefilter.cpp
bool fast_find_literal(FAST_ENGINE *fast, const MATCH *tree, int *error);
// The offset of the first required literal in text[0, length), or FAST_SCAN_NONE (also
// when there are no literals).
int fast_literal_first(const FAST_ENGINE *fast, const unsigned char *text, int length);

// The fast engines (ERE_ENGINE, ere_internal.h), asked in this order by strategy.cpp:
// prefilter.cpp: answers "no match" when the text holds no required literal where a
// match would have to lie; declines otherwise, and for ERE_OP_ANY, whose scan looks for
// the literals itself, but when every occurrence of a literal is a match (literals_whole),
// where the search for them answers ERE_OP_ANY.
bool prefilter_answer(ERE *ere, const ERE_CALL &call, ERE_ANSWER *answer);
// fast.cpp: the lazy DFA's scans answer every call but the shortest ERE_OP_LAST.
bool dfa_answer(ERE *ere, const ERE_CALL &call, ERE_ANSWER *answer);
// fast.cpp: ere_line_matches_all (ere_block.h) of a text that may hold a match, as its
// first max matches into spans; returns how many there are.
int dfa_every_match(ERE *ere, int flags, const char *text, int length, ERE_SPAN *spans, int max);
// Where the search after the match [start, end) of successive matches begins: at its
// end, or one byte further after an empty match, so that the search moves on.
inline int fast_next_search(int start, int end) { return start == end ? end + 1 : end; }
// nearest.cpp: answers the shortest ERE_OP_LAST only.
bool nearest_answer(ERE *ere, const ERE_CALL &call, ERE_ANSWER *answer);
// prefilter.cpp: ere_block_candidate (ere_block.h) when the fast engine may answer.
const char *prefilter_block_candidate(const FAST_ENGINE *fast, const char *block, size_t length,
                                      bool folded);

// ---- Test-only switch ------------------------------------------------------------------

// The DFA cache capacity of patterns compiled from now on; 0 restores the default.
// The minimum (1) makes nearly every scan fall back to the set simulation.
void ere_testing_dfa_cache(int max_states);

#endif   // ERE_FAST_H
