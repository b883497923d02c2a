// cclass.cpp: bracket expressions. Reads the text between "[" and "]" with its own
// token reader and compiles it into a 32-byte set of 256 bits.
// Exported to the library: compile_cclass, cclass_thisch, cclass_nextch, find_posix,
// invert_cclass and the "C"-locale class tests my_isalnum .. my_isxdigit.
// Invariants: byte 0 is never in a compiled set; bit (0x80 >> (v & 7)) of byte v / 8
// stands for value v; under ERE_NOCASE every member is added in its lower-case form,
// ranges running over the values as written; negation comes after folding. A range
// end that is no single byte adds nothing to the range; "[." "[=" and a bad "[:" fail
// only where they are no range end.
// Tested by ere_cclass_test.cpp.
#include <cstring>

#include "ere_internal.h"
#include "tokens.h"

int my_isupper(int c) { return c >= 'A' && c <= 'Z'; }
int my_islower(int c) { return c >= 'a' && c <= 'z'; }
int my_isalpha(int c) { return my_isupper(c) || my_islower(c); }
int my_isdigit(int c) { return ere_is_digit(unsigned(c)); }
int my_isalnum(int c) { return my_isalpha(c) || my_isdigit(c); }
int my_isblank(int c) { return c == ' ' || c == '\t'; }
int my_iscntrl(int c) { return (c >= 0 && c < 32) || c == 127; }
int my_isprint(int c) { return c >= 32 && c < 127; }
int my_ispunct(int c) { return my_isprint(c) && c != ' ' && !my_isalnum(c); }
int my_isspace(int c) { return ere_is_space(unsigned(c)); }
int my_isxdigit(int c) { return my_isdigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

namespace {

constexpr int CCLASS_SET_BYTES = 32;

struct POSIX_CCLASS {
    const char *name;
    int length;
    int (*test)(int c);
};

// Row order fixes the token of each name (CCLASS_NAMED_BASE + row).
constexpr POSIX_CCLASS posix_cclass[CCLASS_N_NAMED] = {
    {"alnum", 5, my_isalnum}, {"alpha", 5, my_isalpha},   {"blank", 5, my_isblank},
    {"cntrl", 5, my_iscntrl}, {"digit", 5, my_isdigit},   {"lower", 5, my_islower},
    {"print", 5, my_isprint}, {"punct", 5, my_ispunct},   {"space", 5, my_isspace},
    {"upper", 5, my_isupper}, {"xdigit", 6, my_isxdigit},
};

const POSIX_CCLASS &named_class(int token) { return posix_cclass[token - CCLASS_NAMED_BASE]; }

void add_member(unsigned char *set, int v, int flags) {
    unsigned c = unsigned(ere_fold(v, flags));
    set[c >> 3] |= static_cast<unsigned char>(0x80u >> (c & 7));
}

// The byte that a token stands for when it ends a range: a literal byte, or "^" and
// "-" read as themselves; -1 when the token is no single character (a named class or
// a "[." "[=" "[:" item), which ends the range with nothing beyond its start.
int range_end_byte(int token) {
    if (token > 0) return token;
    if (token == CCLASS_CARET) return '^';
    if (token == CCLASS_DASH) return '-';
    return -1;
}

// Past a "[." "[=" or "[:" item that ends a range: through the first ".]", "=]" or
// ":]" after its two opening bytes ("]" included, as in "[.].]"), or past the two
// opening bytes alone when no such closer follows.
const char *past_range_end_item(const char *p) {
    for (const char *q = p + 2; *q != 0; q++)
        if (q[0] == p[1] && q[1] == ']') return q + 2;
    return p + 2;
}

}   // namespace

int find_posix(const char *p) {
    if (p[1] == '.') return CCLASS_COLLATING;
    if (p[1] == '=') return CCLASS_EQUIVALENCE;
    if (p[1] != ':') return static_cast<unsigned char>(*p);
    for (int row = 0; row < CCLASS_N_NAMED; row++) {
        const POSIX_CCLASS &c = posix_cclass[row];
        const char *after = p + 2 + c.length;
        if (std::strncmp(p + 2, c.name, size_t(c.length)) == 0 && after[0] == ':' &&
            after[1] == ']')
            return CCLASS_NAMED_BASE + row;
    }
    return CCLASS_BAD_POSIX;
}

int cclass_thisch(const char *p) {
    switch (*p) {
    case 0: return CCLASS_END;
    case ']': return CCLASS_CLOSE;
    case '^': return CCLASS_CARET;
    case '-': return CCLASS_DASH;
    case '[': return find_posix(p);
    case '\\': return escaped(p + 1);
    default: return static_cast<unsigned char>(*p);
    }
}

const char *cclass_nextch(const char *p) {
    if (*p == 0) return p;
    if (*p == '\\') return past_escaped(p + 1);
    int t = cclass_thisch(p);
    if (cclass_is_named(t)) return p + named_class(t).length + 4;
    return p + 1;
}

void invert_cclass(unsigned char *set) {
    for (int i = 0; i < CCLASS_SET_BYTES; i++) set[i] = static_cast<unsigned char>(~set[i]);
}

unsigned char *compile_cclass(const char *p, const char **end, int flags, int *error) {
    auto *set = static_cast<unsigned char *>(ere_malloc(CCLASS_SET_BYTES));
    if (!set) {
        *error = ERE_ERR_NOMEM;
        return nullptr;
    }
    std::memset(set, 0, CCLASS_SET_BYTES);
    bool negated = cclass_thisch(p) == CCLASS_CARET;
    if (negated) p = cclass_nextch(p);

    int previous = -1;   // the last single member, -1 for none
    int code = ERE_OK;
    for (;;) {
        int t = cclass_thisch(p);
        if (t == CCLASS_END) {
            code = ERE_ERR_UNFINISHED_CCLASS;
            break;
        }
        if (t == CCLASS_CLOSE) break;
        if (cclass_is_named(t)) {
            for (int v = 0; v < 256; v++)
                if (named_class(t).test(v)) add_member(set, v, flags);
            previous = -1;
        } else if (t == CCLASS_BAD_POSIX) {
            code = ERE_ERR_POSIX_CLASS;
            break;
        } else if (t == CCLASS_EQUIVALENCE) {
            code = ERE_ERR_EQUIVALENCE;
            break;
        } else if (t == CCLASS_COLLATING) {
            code = ERE_ERR_COLLATING;
            break;
        } else if (t == CCLASS_DASH) {
            if (previous < 0) {
                code = ERE_ERR_RANGE_START;
                break;
            }
            p = cclass_nextch(p);
            int u = cclass_thisch(p);
            if (u == CCLASS_END || u == CCLASS_CLOSE) {
                code = ERE_ERR_RANGE_END;
                break;
            }
            int last = range_end_byte(u);
            if (last < 0) {
                previous = -1;   // so a "-" right after it has no start
                // A named class is then read as an item of its own and adds its
                // class; the items that fail on their own add nothing here.
                if (!cclass_is_named(u)) p = past_range_end_item(p);
                continue;
            }
            for (int v = previous; v <= last; v++)
                add_member(set, v, flags);   // none when backwards
            previous = last;
        } else {
            int b = t == CCLASS_CARET ? '^' : t;   // "^" after the first place is literal
            add_member(set, b, flags);
            previous = b;
        }
        p = cclass_nextch(p);
    }
    if (code != ERE_OK) {
        ere_free(set);
        *error = code;
        return nullptr;
    }
    if (negated) invert_cclass(set);
    set[0] &= 0x7f;   // NUL ends every text, so it is never a member
    *end = p + 1;
    return set;
}
