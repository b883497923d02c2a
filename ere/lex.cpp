// lex.cpp: the pattern lexer. Pure functions of a position in a NUL-terminated
// pattern: thisch (the token there), nextch (where the next token starts), and the
// decoders escaped, past_escaped, val_of_hex, scan_number and boring_string.
// Exported to the library: those seven (ere_internal.h); token values in tokens.h.
// Invariants: no function reads past the terminating NUL or returns a position
// beyond it; the last byte of a run of plain bytes is never part of the run's token.
// Tested by ere_lex_test.cpp.
#include <climits>
#include <cstring>

#include "ere_internal.h"
#include "tokens.h"

namespace {

constexpr int MAX_RUN = 255;   // boring_string counts at most this many bytes

unsigned byte_at(const char *p) { return static_cast<unsigned char>(*p); }

// The bytes that end a run of plain bytes; "<" and ">" end a run but are literal.
bool is_stop_byte(unsigned b) { return b != 0 && std::strchr("\\.[](){}?+*|^$<>~", int(b)); }

// The single-byte operators, whose token is read from this table.
int operator_token(unsigned b) {
    switch (b) {
    case '(': return LEX_LPAREN;
    case ')': return LEX_RPAREN;
    case '*': return LEX_STAR;
    case '+': return LEX_PLUS;
    case '.': return LEX_DOT;
    case '?': return LEX_QUERY;
    case '[': return LEX_LBRACKET;
    case ']': return LEX_RBRACKET;
    case '^': return LEX_START;
    case '{': return LEX_LBRACE;
    case '|': return LEX_BAR;
    case '}': return LEX_RBRACE;
    case '$': return LEX_END_OF_TEXT;
    default: return LEX_END;   // not an operator
    }
}

// The token of a backslash followed by n, for the escapes that are not plain bytes.
int special_escape_token(unsigned n) {
    switch (n) {
    case '\'': return LEX_END_OF_TEXT;
    case '<': return LEX_WORD_START;
    case '>': return LEX_WORD_END;
    case 'B': return LEX_NBOUNDARY;
    case 'D': return LEX_NDIGIT;
    case 'S': return LEX_NSPACE;
    case 'W': return LEX_NWORD;
    case '`': return LEX_START;
    case 'd': return LEX_DIGIT;
    case 's': return LEX_SPACE;
    case 'w': return LEX_WORD;
    case 'y': return LEX_BOUNDARY;
    default: return LEX_END;   // not special
    }
}

bool is_hex(unsigned c) { return c != 0 && std::strchr("0123456789abcdefABCDEF", int(c)); }

// "~" then a backslash that ends the pattern: the trailing backslash is ignored, as
// everywhere else, so the "~" stands alone and is the literal byte "~".
bool tilde_before_trailing_backslash(const char *p) { return p[1] == '\\' && p[2] == 0; }

}   // namespace

int val_of_hex(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

int escaped(const char *p) {
    switch (byte_at(p)) {
    case 'b': return 8;
    case 'e': return 27;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'x':
        if (!is_hex(byte_at(p + 1))) return 'x';
        if (!is_hex(byte_at(p + 2))) return val_of_hex(byte_at(p + 1));
        return val_of_hex(byte_at(p + 1)) * 16 + val_of_hex(byte_at(p + 2));
    default: return int(byte_at(p));   // the byte itself; 0 at the end of the pattern
    }
}

const char *past_escaped(const char *p) {
    if (*p == 0) return p;   // never step over the terminator
    if (*p == 'x' && is_hex(byte_at(p + 1))) return is_hex(byte_at(p + 2)) ? p + 3 : p + 2;
    return p + 1;
}

// Counts saturate at INT_MAX: a count too large for an int stays too large to build
// (code 18) instead of wrapping round to a small one.
const char *scan_number(const char *p, int *value) {
    if (*p < '0' || *p > '9') return nullptr;
    int v = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        int digit = *p - '0';
        v = v > (INT_MAX - digit) / 10 ? INT_MAX : v * 10 + digit;
    }
    *value = v;
    return p;
}

int boring_string(const char *p) {
    int k = 0;
    while (k < MAX_RUN && byte_at(p + k) != 0 && !is_stop_byte(byte_at(p + k))) k++;
    return k;
}

int thisch(const char *p) {
    unsigned b = byte_at(p);
    if (int op = operator_token(b)) return op;
    if (b == '~') {
        if (p[1] == '\\') {
            if (tilde_before_trailing_backslash(p)) return '~';
            return LEX_NOT_BASE + escaped(p + 2);
        }
        return p[1] != 0 ? LEX_NOT_BASE + int(byte_at(p + 1)) : '~';
    }
    if (b == '\\') {
        unsigned n = byte_at(p + 1);
        if (n >= '1' && n <= '9') return LEX_BACK_BASE + int(n - '0');
        if (int special = special_escape_token(n)) return special;
        return escaped(p + 1);
    }
    int k = boring_string(p);
    return k >= 3 ? LEX_STRING_BASE + (k - 1) : int(b);
}

const char *nextch(const char *p) {
    unsigned b = byte_at(p);
    if (b == 0) return p;   // the end of the pattern has no successor
    if (operator_token(b)) return p + 1;
    if (b == '~') {
        if (p[1] == '\\') return tilde_before_trailing_backslash(p) ? p + 1 : past_escaped(p + 2);
        return p[1] != 0 ? p + 2 : p + 1;
    }
    if (b == '\\') {
        unsigned n = byte_at(p + 1);
        if (n != 0 && std::strchr("123456789'<>BW`wy", int(n))) return p + 2;
        return past_escaped(p + 1);
    }
    int k = boring_string(p);
    return k >= 3 ? p + k - 1 : p + 1;
}
