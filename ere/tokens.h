// tokens.h: the token values of the pattern lexer (lex.cpp) and of the bracket
// expression reader (cclass.cpp), shared with the parser (parse.cpp) and the tests.
// Invariants: a token is an int; 0 is always the end of the pattern; the ranges of
// the families below do not overlap (literal bytes are 1..255).
// Tested by ere_lex_test.cpp and ere_cclass_test.cpp.
#ifndef ERE_TOKENS_H
#define ERE_TOKENS_H

#include "ere_internal.h"

// Tokens outside bracket expressions (thisch).
enum LEX_TOKEN : int {
    LEX_END = 0,               // end of the pattern (also a trailing backslash)
    LEX_DOT = -1,              // "."
    LEX_WORD = -2,             // "\w"
    LEX_NWORD = -3,            // "\W"
    LEX_DIGIT = -4,            // "\d"
    LEX_NDIGIT = -5,           // "\D"
    LEX_SPACE = -6,            // "\s"
    LEX_NSPACE = -7,           // "\S"
    LEX_LBRACKET = -8,         // "["
    LEX_RBRACKET = -9,         // "]"
    LEX_LPAREN = -10,          // "("
    LEX_RPAREN = -11,          // ")"
    LEX_LBRACE = -12,          // "{"
    LEX_RBRACE = -13,          // "}"
    LEX_QUERY = -14,           // "?"
    LEX_PLUS = -15,            // "+"
    LEX_STAR = -16,            // "*"
    LEX_BAR = -17,             // "|"
    LEX_START = -18,           // "^" and "\`"
    LEX_END_OF_TEXT = -19,     // "$" and "\'"
    LEX_WORD_START = -20,      // "\<"
    LEX_WORD_END = -21,        // "\>"
    LEX_NBOUNDARY = -22,       // "\B"
    LEX_BOUNDARY = -23,        // "\y"
    LEX_STRING_BASE = -1000,   // a run of L literal bytes (2..254) is LEX_STRING_BASE + L
    LEX_NOT_BASE = 1000,       // "~c" is LEX_NOT_BASE + c (c 0..255)
    LEX_BACK_BASE = -2001,     // "\d" with d in 1..9 is LEX_BACK_BASE + d
};

constexpr int LEX_STRING_MIN = 2;   // shorter runs are single bytes
constexpr int LEX_BACK_MAX = 9;     // "\1" .. "\9"

inline bool lex_is_string(int token) {
    return token >= LEX_STRING_BASE + LEX_STRING_MIN && token <= LEX_STRING_BASE + ERE_MAX_STRING;
}
inline int lex_string_length(int token) { return token - LEX_STRING_BASE; }
inline bool lex_is_not(int token) { return token >= LEX_NOT_BASE && token <= LEX_NOT_BASE + 255; }
inline int lex_not_byte(int token) { return token - LEX_NOT_BASE; }
inline bool lex_is_back(int token) {
    return token >= LEX_BACK_BASE + 1 && token <= LEX_BACK_BASE + LEX_BACK_MAX;
}
// The 0-based sub-expression number of a back-reference token ("\1" is 0).
inline int lex_back_index(int token) { return token - LEX_BACK_BASE - 1; }

// Tokens inside bracket expressions (cclass_thisch); literal bytes are 1..255.
enum CCLASS_TOKEN : int {
    CCLASS_END = 0,            // end of the pattern
    CCLASS_CLOSE = -1,         // "]"
    CCLASS_CARET = -2,         // "^"
    CCLASS_DASH = -3,          // "-"
    CCLASS_COLLATING = -4,     // "[."
    CCLASS_EQUIVALENCE = -5,   // "[="
    CCLASS_BAD_POSIX = -6,     // "[:" without a known name and ":]"
    CCLASS_NAMED_BASE = -30,   // "[:name:]" is CCLASS_NAMED_BASE + its row (0..10)
};

constexpr int CCLASS_N_NAMED = 11;
inline bool cclass_is_named(int token) {
    return token >= CCLASS_NAMED_BASE && token < CCLASS_NAMED_BASE + CCLASS_N_NAMED;
}

// A pattern's flags: only bit 0 (ERE_NOCASE) is read.
inline int ere_fold(int c, int flags) { return flags & ERE_NOCASE ? ere_lower(c) : c; }

int find_posix(const char *p);

#endif   // ERE_TOKENS_H
