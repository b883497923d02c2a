// subs.cpp: substitution: the text with one match replaced by the expansion of a
// template in which \1 .. \9 stand for the match's sub-expressions.
// Exported: ere_subs_with (ere.h).
// Invariants: every piece is measured against dest_max before a byte of it is written,
// so dest never receives more than dest_max + 1 bytes, not even on failure;
// sub-expression text is always taken from `text`, never from the result.
// Tested by ere_subs_test.cpp.
#include <cstring>

#include "ere_internal.h"

namespace {

// Appends the k bytes at `bytes` when they fit within dest_max; false (writing
// nothing) when they do not. n <= dest_max holds throughout.
bool append_piece(char *dest, int dest_max, int *n, const char *bytes, size_t k) {
    if (dest_max < 0 || k > size_t(dest_max - *n)) return false;
    std::memcpy(dest + *n, bytes, k);
    *n += int(k);
    return true;
}

int fail(int *error, int code) {
    *error = code;
    return 0;
}

}   // namespace

int ere_subs_with(const char *text, int match_start, int match_length, const ERE_SUBS *subs,
                  const char *replacement, char *dest, int dest_max, int *error) {
    int n = 0;
    if (!append_piece(dest, dest_max, &n, text, size_t(match_start)))
        return fail(error, ERE_ERR_SUBS_TOO_LONG);
    for (const char *r = replacement; *r != '\0'; r++) {
        const char *piece = r;   // a plain byte, or the byte after a backslash
        size_t k = 1;
        if (*r == '\\') {
            r++;
            if (*r == '\0') return fail(error, ERE_ERR_SUBS_BACKSLASH);
            piece = r;   // "\\" gives one backslash, "\0" the digit 0
            if (*r >= '1' && *r <= '9') {
                int d = *r - '1';
                // A null record holds no entries: a reference is an error, not a crash.
                if (subs == nullptr || d >= subs->count) return fail(error, ERE_ERR_SUBS_BACKREF);
                piece = text + subs->sub[d].offset;
                k = size_t(subs->sub[d].length);
            }
        }
        if (!append_piece(dest, dest_max, &n, piece, k)) return fail(error, ERE_ERR_SUBS_TOO_LONG);
    }
    const char *rest = text + match_start + match_length;
    if (!append_piece(dest, dest_max, &n, rest, std::strlen(rest)))
        return fail(error, ERE_ERR_SUBS_TOO_LONG);
    dest[n] = '\0';
    return 1;
}
