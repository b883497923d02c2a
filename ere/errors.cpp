// errors.cpp: the one message table of the ere library and its lookup.
// Exported: ere_error (ere.h).
// Invariants: one entry per code of ERE_ERROR_CODE, in code order; code 0 has no
// message (a null pointer); a code outside the table gets a fixed text, never null.
// Tested by ere_compile_test.cpp.
#include <array>

#include "ere_internal.h"

namespace {

constexpr std::array<const char *, ERE_N_ERRORS> messages = {
    nullptr,
    "out of memory",
    "unfinished sub-expression",
    "unexpected range specifier '-'",
    "unfinished range specification",
    "unfinished character class",
    "unexpected ']'",
    "unexpected ')'",
    "unexpected '?'",
    "unexpected '+'",
    "unexpected '*'",
    "unexpected '{'",
    "unexpected '}'",
    "bad minimum in counted repetition",
    "bad maximum in counted repetition",
    "unfinished counted repetition",
    "bad counted repetition",
    "too many sub-expressions",
    "too complex",
    "POSIX collating symbols not supported",
    "POSIX equivalence classes not supported",
    "bad POSIX character class",
    "bad '\\' in substitution string",
    "bad backreference in substitution string",
    "substituted string is too long",
    "bad EBCDIC character class range",
};

// For codes no operation reports: safe to print, unlike a null pointer.
constexpr const char *unknown_error = "unknown error";

}   // namespace

const char *ere_error(int error) {
    if (error < 0 || error >= ERE_N_ERRORS) return unknown_error;
    return messages[size_t(error)];
}
