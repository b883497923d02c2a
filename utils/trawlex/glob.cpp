// glob.cpp: glob_to_ere, one left-to-right pass over a glob with no look-back, no
// anchoring and no case handling (the whole-name rule of the path walk anchors the
// result; ERE_NOCASE folds it).
// Exported: glob_to_ere (glob.h).
// Invariant: every write goes through GLOB_OUTPUT::put, which refuses to pass the
// end of the caller's buffer; a refusal makes the translation fail.
// Tested by trawlex_glob_test.cpp.
#include "glob.h"

#include <cstring>

namespace {
// The characters that the expression language reads as operators outside brackets,
// except those the glob itself uses ("*", "?", "[") and "]" and the backslash.
constexpr const char *GLOB_ESCAPED = "$()+.^{|}~";

struct GLOB_OUTPUT {
    char *next;   // where the next byte goes
    char *end;    // one past the last byte of the buffer
    bool put(char c) {
        if (next == end) return false;
        *next++ = c;
        return true;
    }
};

// Copies a bracket expression; glob points just after its "[". Returns the position
// after the closing "]", or null when the glob ends inside (also right after a
// backslash) or the output is full.
const char *copy_brackets(const char *glob, GLOB_OUTPUT *out) {
    if (!out->put('[')) return nullptr;
    for (;;) {
        char c = *glob++;
        if (c == '\0') return nullptr;
        if (!out->put(c)) return nullptr;
        if (c == ']') return glob;
        if (c == '\\') {   // an escaped "]" does not close the expression
            if (*glob == '\0' || !out->put(*glob)) return nullptr;
            glob++;
        }
    }
}
}   // namespace

int glob_to_ere(const char *glob, char *buffer, size_t size) {
    GLOB_OUTPUT out{buffer, buffer + size};
    while (*glob != '\0') {
        char c = *glob++;
        bool ok = true;
        if (c == '*') {
            ok = out.put('.') && out.put('*');
        } else if (c == '?') {
            ok = out.put('.');
        } else if (strchr(GLOB_ESCAPED, c) != nullptr) {
            ok = out.put('\\') && out.put(c);
        } else if (c == '[') {
            glob = copy_brackets(glob, &out);
            ok = glob != nullptr;
        } else if (c == '\\') {
            if (*glob == '\0') return 0;
            ok = out.put('\\') && out.put(*glob++);
        } else {
            ok = out.put(c);
        }
        if (!ok) return 0;
    }
    return out.put('\0') ? 1 : 0;
}
