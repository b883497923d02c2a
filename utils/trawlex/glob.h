// glob.h: translation of a UNIX-style glob into an extended regular expression.
// Implemented in glob.cpp.
#ifndef TRAWLEX_GLOB_H
#define TRAWLEX_GLOB_H

#include <cstddef>

// Writes the expression for glob, NUL-terminated, into out (size bytes). Returns 1
// on success; 0 when the glob is badly formed or its translation does not fit (the
// contents of out are then undefined, but nothing is written past out + size).
int glob_to_ere(const char *glob, char *out, size_t size);

#endif   // TRAWLEX_GLOB_H
