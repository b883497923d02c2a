// ere_internal.h: the records and functions that the stages of the ere library
// share: the parse tree (MATCH), the automaton (FSM, STATE, EDGE), the compiled
// pattern (ERE), one match call (ERE_CALL) and the engines that answer it, and one
// prototype block per stage.
// Nothing here is part of the public interface (ere.h).
//
// Invariants a reader must keep:
//  - null_match is the one MATCH_EMPTY node; it is shared, never written, never freed.
//  - The string and class edges of an automaton point into the parse tree they were
//    built from; the tree outlives every automaton built from it.
//  - Edge lists run from the most recently stored edge to the oldest; slot numbers are
//    handed out for every request, stored or not (n_edges counts requests).
//  - An ERE's compiled program (tree, automaton, fast engine) is written by ere_compile
//    only; matching reads it and writes only the handle's own scratch (gates, cache).
#ifndef ERE_INTERNAL_H
#define ERE_INTERNAL_H

#include <cstddef>
#include <cstdint>

#include "ere.h"

// ---- Error codes (the message table is in errors.cpp) -----------------------------

enum ERE_ERROR_CODE {
    ERE_OK = 0,
    ERE_ERR_NOMEM = 1,                // "out of memory"
    ERE_ERR_UNFINISHED_SUB = 2,       // "unfinished sub-expression"
    ERE_ERR_RANGE_START = 3,          // "unexpected range specifier '-'"
    ERE_ERR_RANGE_END = 4,            // "unfinished range specification"
    ERE_ERR_UNFINISHED_CCLASS = 5,    // "unfinished character class"
    ERE_ERR_BRACKET = 6,              // "unexpected ']'"
    ERE_ERR_PAREN = 7,                // "unexpected ')'"
    ERE_ERR_QUERY = 8,                // "unexpected '?'"
    ERE_ERR_PLUS = 9,                 // "unexpected '+'"
    ERE_ERR_STAR = 10,                // "unexpected '*'"
    ERE_ERR_BRACE_OPEN = 11,          // "unexpected '{'"
    ERE_ERR_BRACE_CLOSE = 12,         // "unexpected '}'"
    ERE_ERR_REPEAT_MIN = 13,          // "bad minimum in counted repetition"
    ERE_ERR_REPEAT_MAX = 14,          // "bad maximum in counted repetition"
    ERE_ERR_REPEAT_UNFINISHED = 15,   // "unfinished counted repetition"
    ERE_ERR_REPEAT_BAD = 16,          // "bad counted repetition"
    ERE_ERR_TOO_MANY_SUBS = 17,       // "too many sub-expressions"
    ERE_ERR_TOO_COMPLEX = 18,         // "too complex"
    ERE_ERR_COLLATING = 19,           // "POSIX collating symbols not supported"
    ERE_ERR_EQUIVALENCE = 20,         // "POSIX equivalence classes not supported"
    ERE_ERR_POSIX_CLASS = 21,         // "bad POSIX character class"
    ERE_ERR_SUBS_BACKSLASH = 22,      // "bad '\\' in substitution string"
    ERE_ERR_SUBS_BACKREF = 23,        // "bad backreference in substitution string"
    ERE_ERR_SUBS_TOO_LONG = 24,       // "substituted string is too long"
    ERE_ERR_EBCDIC = 25,              // "bad EBCDIC character class range" (never reported)
    ERE_N_ERRORS                      // size of the message table
};

// ---- Allocation (alloc.cpp) ------------------------------------------------------
// Every heap block of the library comes from ere_malloc and goes back through ere_free,
// so that tests can make any chosen allocation fail.

void *ere_malloc(size_t size);
void ere_free(void *block);

// Test-only: count allocations from this call on and make the one with the given 0-based
// number fail (and every one after it succeed); a negative number fails none.
void ere_testing_fail_allocation(long number);
// Test-only: allocations made since the last ere_testing_fail_allocation call.
long ere_testing_allocation_count(void);
// Test-only: stop counting and failing (the default state).
void ere_testing_allocations_off(void);

// ---- Parse tree (parse.cpp, tree.cpp) ----------------------------------------------

enum MATCH_KIND : unsigned char {
    MATCH_EMPTY = 0,         // nothing; only null_match has this kind
    MATCH_CHARACTER = 1,     // a literal byte: ch
    MATCH_NCHARACTER = 2,    // "~c", any byte but ch
    MATCH_STRING = 3,        // a run of literal bytes: str (counted string)
    MATCH_CCLASS = 4,        // "[...]": set (32 bytes)
    MATCH_WORD = 5,          // "\w"
    MATCH_NWORD = 6,         // "\W"
    MATCH_DIGIT = 7,         // "\d"
    MATCH_NDIGIT = 8,        // "\D"
    MATCH_SPACE = 9,         // "\s"
    MATCH_NSPACE = 10,       // "\S"
    MATCH_DOT = 11,          // "."
    MATCH_QUERY = 12,        // child "?"
    MATCH_PLUS = 13,         // child "+"
    MATCH_STAR = 14,         // child "*"
    MATCH_REPEAT = 15,       // body "{min,max}", max -1 for no maximum
    MATCH_OR = 16,           // left "|" right
    MATCH_CAT = 17,          // left right
    MATCH_SUB = 18,          // "(" child ")"
    MATCH_START = 19,        // "^"
    MATCH_END = 20,          // "$"
    MATCH_WORD_START = 21,   // "\<"
    MATCH_WORD_END = 22,     // "\>"
    MATCH_NBOUNDARY = 23,    // "\B"
    MATCH_BOUNDARY = 24,     // "\y"
    MATCH_BACK = 25,         // "\1".."\9": index 0..8
    MATCH_N_KINDS
};

// A counted string: byte 0 holds the length L (2 to 254), bytes 1..L the characters,
// no terminating NUL.
constexpr int ERE_MAX_STRING = 254;

struct MATCH {
    MATCH_KIND kind;
    union {                   // first operand, by kind
        int ch;               // MATCH_CHARACTER, MATCH_NCHARACTER: the byte 0..255
        unsigned char *str;   // MATCH_STRING: owned counted string
        unsigned char *set;   // MATCH_CCLASS: owned 32-byte set
        MATCH *child;         // MATCH_QUERY, MATCH_PLUS, MATCH_STAR, MATCH_SUB
        MATCH *left;          // MATCH_OR, MATCH_CAT
        int min;              // MATCH_REPEAT
        int index;            // MATCH_BACK
    };
    union {             // second operand, by kind
        MATCH *right;   // MATCH_OR, MATCH_CAT
        int max;        // MATCH_REPEAT: -1 for no maximum
    };
    MATCH *body;   // MATCH_REPEAT only
};

extern MATCH null_match;

// ---- Automaton (fsm.cpp, epsilon.cpp) -----------------------------------------------

#if defined(DOS16)
constexpr int FSM_MAX_STATES = 200;
constexpr int FSM_MAX_EDGES = 600;
#else
constexpr int FSM_MAX_STATES = 500;
constexpr int FSM_MAX_EDGES = 1500;
#endif

typedef int STATE;   // 0 .. FSM_MAX_STATES-1; -1 is no state

enum EDGE_KIND : unsigned char {
    EDGE_CHARACTER = 0,    // ch; consumes 1
    EDGE_NCHARACTER = 1,   // ch; consumes 1
    EDGE_STRING = 2,       // str; consumes its length
    EDGE_DOT = 3,          // consumes 1
    EDGE_CCLASS = 4,       // set; consumes 1
    EDGE_WORD = 5,         // consumes 1
    EDGE_NWORD = 6,        // consumes 1
    EDGE_DIGIT = 7,        // consumes 1
    EDGE_NDIGIT = 8,       // consumes 1
    EDGE_SPACE = 9,        // consumes 1
    EDGE_NSPACE = 10,      // consumes 1
    EDGE_EPSILON = 11,     // consumes 0; never in an epsilon-free automaton
    EDGE_START = 12,       // zero-width (gated), as are all kinds up to EDGE_BACK
    EDGE_END = 13,
    EDGE_WORD_START = 14,
    EDGE_WORD_END = 15,
    EDGE_NBOUNDARY = 16,
    EDGE_BOUNDARY = 17,
    EDGE_SUB_START = 18,
    EDGE_SUB_END = 19,
    EDGE_BACK = 20,   // index; consumes the length of the referenced text
    EDGE_N_KINDS
};

// Consumes no text: the anchors, the word tests and the sub-expression marks. (EDGE_BACK
// is gated like them but consumes the text it refers to; EDGE_EPSILON is never walked.)
inline bool edge_is_zero_width(EDGE_KIND kind) {
    return kind >= EDGE_START && kind <= EDGE_SUB_END;
}

struct EDGE {
    EDGE_KIND kind;
    union {                         // payload, by kind
        unsigned char ch;           // EDGE_CHARACTER, EDGE_NCHARACTER
        const unsigned char *str;   // EDGE_STRING: points into the parse tree
        const unsigned char *set;   // EDGE_CCLASS: points into the parse tree
        int index;                  // EDGE_BACK: 0-based sub-expression number
    };
    STATE to;
    int next;   // slot of the next edge of the same source, -1 at end
};

enum STATE_FLAG : unsigned char {
    STATE_FINISH = 1,      // reaching this state completes a match
    STATE_ON_PATH = 2,     // transient cycle guard of epsilon removal
    STATE_REACHABLE = 4,   // epsilon-free automaton: start state or target of an edge
};

struct FSM {
    int n_states;                                // states 0 .. n_states-1 handed out
    int first_edge[FSM_MAX_STATES];              // slot of the first edge, -1 if none
    unsigned char state_flags[FSM_MAX_STATES];   // STATE_FLAG bits
    int n_edges;                                 // edge requests so far (slots used)
    EDGE edges[FSM_MAX_EDGES];                   // a slot is written only when stored
};

// ---- What each edge tests (edge.cpp) ---------------------------------------------------

// The context of one side of a text position, all the zero-width tests look at: the
// text's bound (before text[0], or the NUL at its end), a word byte, or another byte.
enum TEXT_CONTEXT : unsigned char { TEXT_CTX_BOUND = 0, TEXT_CTX_WORD = 1, TEXT_CTX_OTHER = 2 };
constexpr int TEXT_N_CONTEXTS = 3;

// Whether the zero-width edge kind holds between a byte of context `before` and one of
// context `after` (the sub-expression marks always hold).
inline bool edge_zero_width_holds(EDGE_KIND kind, int before, int after) {
    switch (kind) {
    case EDGE_START: return before == TEXT_CTX_BOUND;
    case EDGE_END: return after == TEXT_CTX_BOUND;
    case EDGE_WORD_START: return after == TEXT_CTX_WORD && before != TEXT_CTX_WORD;
    case EDGE_WORD_END: return before == TEXT_CTX_WORD && after != TEXT_CTX_WORD;
    case EDGE_NBOUNDARY: return before == TEXT_CTX_WORD && after == TEXT_CTX_WORD;
    case EDGE_BOUNDARY: return (before == TEXT_CTX_WORD) != (after == TEXT_CTX_WORD);
    default: return true;   // sub-expression marks
    }
}

// Whether the one-byte consuming edge (EDGE_CHARACTER .. EDGE_NSPACE but EDGE_STRING)
// accepts byte b; no edge accepts the NUL that ends the text.
bool edge_accepts_byte(const EDGE *edge, unsigned b);

// The bytes `edge` consumes at pos when its test holds there (0 for the zero-width
// kinds), -1 when it does not; text is where EDGE_START holds. Not for EDGE_BACK.
int edge_advance(const EDGE *edge, const char *text, const char *pos);

// ---- The compiled pattern ------------------------------------------------------------

// The longest string that whole_literal_find (whole_literal.h) takes a pattern for.
constexpr int ERE_WHOLE_LITERAL_MAX = 255;

// The bytes one byte test accepts (byte_set.cpp): byte b is bit b % 64 of bits[b / 64];
// never the NUL.
struct ERE_BYTE_SET {
    uint64_t bits[4];
};
inline void ere_byte_set_add(ERE_BYTE_SET *set, unsigned b) {
    set->bits[b >> 6] |= uint64_t(1) << (b & 63);
}
inline bool ere_byte_set_has(const ERE_BYTE_SET &set, unsigned char b) {
    return (set.bits[b >> 6] >> (b & 63)) & 1;
}

// A one-byte test, alone or under "?", "*", "+" or "{m,n}" (byte_set.cpp).
struct ERE_REPEATED_BYTES {
    ERE_BYTE_SET bytes;
    int min, max;      // the bytes it takes; max -1 for no maximum
    bool most_first;   // "*" and "+": the walk tries the most bytes first, else the fewest
};

// A pattern that is a sequence of byte tests, each alone or repeated, and tests of
// position, with groups around runs of them and back-references to groups closed before
// them (class_group.cpp): its steps.
enum CLASS_GROUP_STEP_KIND : unsigned char {
    CLASS_GROUP_BYTES,      // the byte test `bytes`, repeated between its bounds
    CLASS_GROUP_POSITION,   // the zero-width test `test` ("^", "$", the word tests)
    CLASS_GROUP_OPEN,       // group `group` opens
    CLASS_GROUP_CLOSE,      // group `group` closes
    CLASS_GROUP_BACK,       // a back-reference to group `group`
};
struct CLASS_GROUP_STEP {
    CLASS_GROUP_STEP_KIND kind;
    EDGE_KIND test;   // CLASS_GROUP_POSITION
    int group;        // CLASS_GROUP_OPEN, CLASS_GROUP_CLOSE, CLASS_GROUP_BACK: 0-based
    // CLASS_GROUP_BYTES: the next step that consumes text needs a byte outside `bytes`,
    // so only the whole run of them can pass.
    bool whole_run_only;
    ERE_REPEATED_BYTES bytes;   // CLASS_GROUP_BYTES
};
constexpr int CLASS_GROUP_MAX_STEPS = 56;   // class_sequence.cpp's most tests and groups
struct CLASS_GROUP_SHAPE {
    bool found;   // the pattern has the shape and a back-reference; nothing else is set otherwise
    int n_steps, n_groups;
    int first;             // the first step that is not a group opening
    bool first_required;   // it tests at least one byte: a start must have one of them
    // It takes the whole run of an unbounded test: every start in one run of its set
    // leaves it at the same place.
    bool lead;
    CLASS_GROUP_STEP steps[CLASS_GROUP_MAX_STEPS];
};

// A pattern that is a sequence of byte tests, each alone or repeated, with groups around
// runs of them (class_sequence.cpp): its tests and groups.
struct CLASS_SEQUENCE_GROUP {
    int first, end;   // the group holds tests[first .. end-1]
};
constexpr int CLASS_SEQUENCE_MAX_TESTS = 16;
constexpr int CLASS_SEQUENCE_MAX_GROUPS = 20;
// A byte string that every match of such a sequence holds where one of its tests begins
// (sequence_first.cpp): the first test that takes at least one byte and has a single byte
// in its set, and, when it takes exactly one, the bytes of the tests right after it that
// take exactly one byte of a set of one; with what the tests around it allow there.
// A byte set as vector shuffles look it up (sequence_block.cpp): by a byte's low nibble,
// from `low` for the bytes below 0x80 and from `high` for the others, the bits of the
// high nibbles (mod 8) that go with it.
struct SEQUENCE_NIBBLES {
    unsigned char low[16], high[16];
};
struct SEQUENCE_KEY {
    int test;   // the test where the string begins; -1 when no test is a key
    int len;    // bytes of string
    unsigned char string[CLASS_SEQUENCE_MAX_TESTS];
    bool folded;           // the text is searched for it without regard to case
    ERE_BYTE_SET before;   // the bytes of the tests before it
    int least_before;      // the fewest bytes those tests take
    bool ends_runs;        // none of them takes a byte of the key test
    bool needs_next;       // the key test takes one byte, the test after the string
                           // at least one ...
    ERE_BYTE_SET next;     // ... of these
    // A one-byte key compared as it is, which those tests rule out where the byte before
    // it is not in `before` or the byte after it not in `next`: the block search tests
    // that for many keys at once, with these.
    bool by_neighbours;
    // ... and where those tests are one before the key and one after it, each taking one
    // byte at least, a key that they do not rule out has a match around it.
    bool neighbours_match;
    SEQUENCE_NIBBLES before_nibbles, next_nibbles;
};
struct CLASS_SEQUENCE_SHAPE {
    bool sequence;   // the pattern has the shape (the other fields hold nothing otherwise)
    bool found;      // ... and at least one group: its records come from class_sequence_record
    int n_tests, n_groups;
    ERE_REPEATED_BYTES tests[CLASS_SEQUENCE_MAX_TESTS];
    CLASS_SEQUENCE_GROUP groups[CLASS_SEQUENCE_MAX_GROUPS];   // in the order they close
    SEQUENCE_KEY key;                                         // of tests
    // The tests as the block search (sequence_block.cpp) applies them to the bytes of a
    // block, which hold the newlines between its lines: without the newline, and [1]
    // through the fold to lower case (folded text); the keys of those, whole strings.
    ERE_REPEATED_BYTES block_tests[2][CLASS_SEQUENCE_MAX_TESTS];
    SEQUENCE_KEY block_key[2];
};

struct FAST_ENGINE;   // the linear-time engine's program (fast engine files)
struct FAST_CACHE;    // its lazy DFA cache and scratch, one per handle

// A handle: the compiled program, owned by the handle ere_compile made and shared by
// every handle ere_share made from it, and the handle's own matching state.
struct ERE {
    // The program: read only once ere_compile has returned.
    MATCH *tree;               // parse tree; the automaton's edges point into it
    int min_len;               // no match spans fewer bytes
    const FSM *fsm;            // epsilon-free automaton
    STATE start;               // its start state
    const FAST_ENGINE *fast;   // null when the pattern is matched by the walk only
    // With back-references: the fast engine of the relaxed pattern (relaxed.cpp), which
    // tells where no match can start; null without them, or when it was too complex.
    const FAST_ENGINE *relaxed;
    CLASS_GROUP_SHAPE class_group;         // found only for patterns of that shape
    CLASS_SEQUENCE_SHAPE class_sequence;   // likewise
    bool owns_program;                     // false for a handle made by ere_share
    // The pattern is this string alone (whole_literal.h): whole_literal_len bytes, or 0
    // when it is anything else.
    int whole_literal_len;
    unsigned char whole_literal[ERE_WHOLE_LITERAL_MAX];
    // Scratch: written by the match calls on this handle only.
    const char **gates;   // the walk's gates, one per edge slot of fsm; all null between calls
    FAST_CACHE *cache;    // the fast engine's; null when fast is null
    FAST_CACHE *relaxed_cache;   // the relaxed engine's; null when relaxed is null
    int record_walk_skips;       // aimed_walk_record: calls left that skip the walk without table
    int match_error;             // the outcome of the last match call (ere_match_error)
};

// ---- Lexer (lex.cpp) -----------------------------------------------------------------

int thisch(const char *p);
const char *nextch(const char *p);
int escaped(const char *p);
const char *past_escaped(const char *p);
int val_of_hex(int c);
const char *scan_number(const char *p, int *value);
int boring_string(const char *p);

// ---- Bracket expressions (cclass.cpp) ---------------------------------------------------

unsigned char *compile_cclass(const char *p, const char **end, int flags, int *error);
int cclass_thisch(const char *p);
const char *cclass_nextch(const char *p);
void invert_cclass(unsigned char *set);
int my_isalnum(int c);
int my_isalpha(int c);
int my_isblank(int c);
int my_iscntrl(int c);
int my_isdigit(int c);
int my_islower(int c);
int my_isprint(int c);
int my_ispunct(int c);
int my_isspace(int c);
int my_isupper(int c);
int my_isxdigit(int c);

// Membership of byte c (0..255) in a 32-byte set: the most significant bit of each set
// byte stands for the lowest of its eight values.
inline bool cclass_has(const unsigned char *set, unsigned c) {
    return (set[c >> 3] & (0x80u >> (c & 7))) != 0;
}

// ---- Parser (parse.cpp) ---------------------------------------------------------------

MATCH *compile_match(const char *p, const char **end, int flags, int *error);
MATCH *create_match(int *error);
// A new node of kind over left and right; both are freed when the heap refuses it.
MATCH *join_match(MATCH_KIND kind, MATCH *left, MATCH *right, int *error);

// ---- Tree analyses (tree.cpp) -------------------------------------------------------

void delete_match(MATCH *node);
unsigned shortest_match(const MATCH *node);
int count_sub(const MATCH *node);
bool got_backrefs(const MATCH *node);
MATCH *remove_subs(MATCH *node);
// relaxed.cpp: a copy of the tree in which each back-reference stands for the contents
// of the groups it may refer to, loosened (or for ".*"), and no group marker is left: it
// matches at least every match of node, with the same start and end. Null, code
// ERE_ERR_NOMEM, when the heap refuses (nothing is left allocated).
MATCH *relaxed_tree(const MATCH *node, int *error);

// ---- Automaton construction (fsm.cpp) ---------------------------------------------------

FSM *create_fsm(int *error);
STATE malloc_state(FSM *fsm);
int malloc_edge(STATE from, const EDGE *proto, FSM *fsm);
int make_fsm_from_match(const MATCH *node, FSM *fsm, STATE *start, STATE *finish);

// ---- Epsilon removal (epsilon.cpp) ---------------------------------------------------

int remove_epsilons(STATE start, STATE finish, FSM *nfa, FSM *out);

// ---- The walk (walk.cpp, walk_path.h) -------------------------------------------------

// The end of the longest (or, with ERE_SHORTEST, shortest) match that starts at
// text + start and ends at or before text + end; null when there is none. subs, when
// not null, receives the chosen path's record on a match only.
// gates: one per edge slot of fsm, all null; they are null again when it returns.
// *incomplete is set when a path could not be followed for want of memory (the answer
// may then miss the true one); it is left alone otherwise.
const char *match_fsm(const FSM *fsm, const char **gates, int flags, const char *text, int start,
                      int end, STATE start_state, ERE_SUBS *subs, bool *incomplete);
// match_fsm allowed `steps` edges tried (negative: no bound). A walk that would take more
// returns null with *over set and the gates all null again; subs may then hold the record
// of a path it met on the way.
const char *match_fsm_bounded(const FSM *fsm, const char **gates, int flags, const char *text,
                              int start, int end, STATE start_state, ERE_SUBS *subs,
                              bool *incomplete, long steps, bool *over);

// ---- The aimed walk (aimed_walk.cpp) ---------------------------------------------------

// The record match_fsm(fsm, flags, text, start, end, start_state, subs) leaves, given the
// end it returns, text + target (target <= end): the same walk aimed at that end, which
// steps only where a path to it goes on (aim.cpp), in time polynomial in pattern and text.
// Not for automata with EDGE_BACK. False, subs unchanged, when its memory could not be
// had (also when the record might be another for want of it).
bool match_fsm_record(const FSM *fsm, const char **gates, int flags, const char *text, int start,
                      int target, STATE start_state, ERE_SUBS *subs);

// ---- One match call and the engines that answer it (strategy.cpp) ----------------------

enum ERE_OPERATION : unsigned char {
    ERE_OP_AT = 0,      // ere_match: the match that begins at start
    ERE_OP_FIRST = 1,   // ere_match_fwd: the leftmost match that begins at or after start
    ERE_OP_LAST = 2,    // ere_match_bwd: the match that ends furthest right, start 0
    ERE_OP_ANY = 3,     // ere_line_matches: only whether ERE_OP_FIRST finds a match
};

struct ERE_CALL {
    ERE_OPERATION op;
    int flags;          // ERE_SHORTEST, ERE_STOP_AT_FINISH
    const char *text;   // NUL-terminated; the base of every offset
    int start;          // the first offset a match may begin at
    int end;            // no match ends after this offset
    ERE_SUBS *subs;     // the record wanted, or null; always null for ERE_OP_ANY
    int literal;        // where the first required literal starts (ERE_OP_ANY, and
                        //   ERE_OP_FIRST from a line's start), or -1
};

struct ERE_ANSWER {
    bool found;
    int start, length;   // the match, when found (not set for ERE_OP_ANY)
};

// An engine answers a call (true: *answer holds the result and, on a match, call.subs
// the record when the engine gives records) or declines it (false: nothing written).
// strategy.cpp decides which engines are asked, in which order.
typedef bool ERE_ENGINE(ERE *ere, const ERE_CALL &call, ERE_ANSWER *answer);

// match.cpp: the match operations as loops of exhaustive walks; answers every call.
bool full_walk_answer(ERE *ere, const ERE_CALL &call, ERE_ANSWER *answer);
// match.cpp: the walk from offset at; true, with *answer (and *subs when not null) set,
// when a match begins there; sets ere->match_error when it was cut short for want of
// memory.
bool walk_attempt(ERE *ere, const ERE_CALL &call, int at, ERE_SUBS *subs, ERE_ANSWER *answer);
// relaxed.cpp: the full walk at the starts where the relaxed filter (ERE::relaxed) finds a
// match of the relaxed pattern; answers every call of a pattern that has one.
bool relaxed_walk_answer(ERE *ere, const ERE_CALL &call, ERE_ANSWER *answer);
// byte_set.cpp: the bytes the one-byte test node accepts, as its automaton edge tests
// them; false when node is not a one-byte test (a literal, a class, ".", "~c", "\\w"...).
bool byte_set_of_node(const MATCH *node, ERE_BYTE_SET *set);
// byte_set.cpp: node as a one-byte test, alone or repeated; false when it is not one.
bool repeated_byte_test(const MATCH *node, ERE_REPEATED_BYTES *test);
// class_sequence.cpp: the shape of tree into *shape (shape->found false when it has not).
void class_sequence_shape(const MATCH *tree, CLASS_SEQUENCE_SHAPE *shape);
// class_sequence.cpp: the record the walk gives for the match text[start, start + length)
// of a pattern of that shape into *subs; false, subs untouched, when it declines (the
// shape not found, ERE_STOP_AT_FINISH, a match too long for its tables).
bool class_sequence_record(const CLASS_SEQUENCE_SHAPE &shape, int flags, const char *text,
                           int start, int length, ERE_SUBS *subs);
// sequence_first.cpp: the first match from offset 0 and its record (or whether there is
// a match, ERE_OP_ANY), for a pattern of the class-sequence shape, in one pass over the
// text; declines every other call (and every pattern without groups), and a text that
// would take more than a few passes.
bool sequence_first_answer(ERE *ere, const ERE_CALL &call, ERE_ANSWER *answer);
// The search of sequence_first.cpp, shared with sequence_block.cpp: a text that the tests
// `tests` (the shape's, or a row of its block_tests) are applied to; no run passes its
// length.
struct SEQUENCE_TEXT {
    const unsigned char *bytes;
    int length;
    const ERE_REPEATED_BYTES *tests;
    long budget;   // bytes left to look at; negative: given up
};
enum SEQUENCE_SEARCH { SEQUENCE_FOUND, SEQUENCE_NONE, SEQUENCE_GAVE_UP };
// Where key's string first lies in text at or after from, or -1.
int sequence_find_key(const SEQUENCE_KEY &key, const SEQUENCE_TEXT &text, int from);
// The first match [*start, *end) (the walk's end; the shortest with `shortest`) that
// starts at or after *s and no later than k, an occurrence of key's string, among the
// starts of the run of the earlier tests' bytes before it; every match that starts from
// *s on and holds no occurrence before k starts there. *s is left past the starts that
// failed (at least past k).
SEQUENCE_SEARCH sequence_key_starts(const CLASS_SEQUENCE_SHAPE &shape, const SEQUENCE_KEY &key,
                                    int min_len, bool shortest, SEQUENCE_TEXT &text, int *s, int k,
                                    int *start, int *end);
// Whether the bytes next to k, an occurrence of key's string and the first at or after
// s, rule out every start from s to k (sequence_key_starts finds no match there): when
// the key byte ends the runs of the earlier tests, such a match has its key test at k,
// so the tests before it must have their bytes before k and the test after the string
// its byte. The test that rules out most keys in one look each.
inline bool sequence_key_ruled_out(const SEQUENCE_KEY &key, const SEQUENCE_TEXT &text, int s,
                                   int k) {
    if (!key.ends_runs) return false;
    if (key.least_before > 0 && (k == s || !ere_byte_set_has(key.before, text.bytes[k - 1])))
        return true;
    int after = k + key.len;
    return key.needs_next &&
           (after >= text.length || !ere_byte_set_has(key.next, text.bytes[after]));
}
// The first match of text, [*start, *end); first_key: where the caller saw key's string
// first in it, or -1.
SEQUENCE_SEARCH sequence_first_match(const CLASS_SEQUENCE_SHAPE &shape, const SEQUENCE_KEY &key,
                                     int min_len, bool shortest, SEQUENCE_TEXT &text, int first_key,
                                     int *start, int *end);
// sequence_block.cpp: ere_block_first_match (ere_block.h) for a pattern of the
// class-sequence shape with a key; ERE_BLOCK_DECLINED for the others.
int sequence_block_first_match(const ERE *ere, const char *block, size_t length, size_t piece_size,
                               bool folded, const char **piece);
// class_group.cpp: the shape of tree into *shape (shape->found false when it has not).
void class_group_shape(const MATCH *tree, CLASS_GROUP_SHAPE *shape);
// class_group.cpp: the walk's answer for a pattern of that shape, found by trying the
// tests' counts at each start in the walk's order (the walk itself at a start that takes
// too long); declines calls with ERE_STOP_AT_FINISH.
bool class_group_answer(ERE *ere, const ERE_CALL &call, ERE_ANSWER *answer);
// aimed_walk.cpp: given the match a fast engine found in *answer, writes its record to
// call.subs; declines (subs untouched) when its memory could not be had.
bool aimed_walk_record(ERE *ere, const ERE_CALL &call, ERE_ANSWER *answer);

// Test-only switches of the strategy.
enum ERE_TESTING_ENGINE {
    ERE_TESTING_ENGINE_ANY = 0,    // the fast engines take every call they can
    ERE_TESTING_ENGINE_WALK = 1,   // the full walk answers every call
};
void ere_testing_force_engine(int engine);
int ere_testing_engine(void);

// ---- The aimed walk's table (aim.cpp) ---------------------------------------------------

struct WALK_AIM {
    const FSM *fsm;
    const char *const *gates;   // the walk's: a gate at pos marks an edge on its path there
    int flags;
    const char *text;                 // as the walk's
    const char *origin;               // the walk's start: row 0 of live
    const char *target;               // the end the walk is aimed at
    size_t row_bytes;                 // one row of bits per position, a bit per state
    unsigned char *live;              // heap block: rows origin .. target
    int edge_from[FSM_MAX_EDGES];     // source state of each zero-width slot
    int into_first[FSM_MAX_STATES];   // zero-width slots by the state they lead to
    int into_next[FSM_MAX_EDGES];
    unsigned mark[FSM_MAX_STATES];   // search scratch
    unsigned generation;
    STATE stack[FSM_MAX_STATES];
};

// Fills the table for a walk of fsm from text + start aimed at text + target. False when
// its block could not be had.
bool aim_prepare(WALK_AIM *aim, const FSM *fsm, const char *const *gates, int flags,
                 const char *text, int start, int target);
void aim_release(WALK_AIM *aim);
// Whether a path of the walk from state at pos ends at the target, for a walk with no
// gate set at pos (it came to pos by consuming text): read from the table.
bool aim_reaches_ungated(const WALK_AIM *aim, STATE state, const char *pos);
// The same for a frame at pos entered by a zero-width edge, while the walk's gates mark
// the edges on its path at pos: searched at pos over the edges not on that path.
bool aim_reaches_gated(WALK_AIM *aim, STATE state, const char *pos);

// ASCII case, as in the "C" locale: only "A" to "Z" have a lower case.
constexpr int ere_lower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }
constexpr int ere_upper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// Byte classes of the walk's tests, in the "C" locale (bytes 128..255 in none).
inline bool ere_is_word(unsigned c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
inline bool ere_is_digit(unsigned c) { return c >= '0' && c <= '9'; }
inline bool ere_is_space(unsigned c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

#endif   // ERE_INTERNAL_H
