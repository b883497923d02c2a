// search.h: the line search of one input stream, and case folding.
// Implemented in search.cpp.
#ifndef TRAWLEX_SEARCH_H
#define TRAWLEX_SEARCH_H

// Searches the open descriptor line piece by line piece and writes what the options
// ask for; name is printed in the heading and on the count line. Does not close it.
void trawlex_stream(int descriptor, const char *name);

// What the search of a stream or part found: the pieces read (exact under -l and -v,
// where they are numbered) and the count of -c.
struct STREAM_TALLY {
    unsigned long pieces;
    unsigned long count;
};

// Searches the bytes [start, stop) of a regular file (stop -1: to its end, and then the
// count line of -c is written, with the count of all parts), read with pread(2); start
// and stop are line starts, so the pieces are the file's own.
STREAM_TALLY trawlex_stream_part(int descriptor, const char *name, long long start, long long stop);

// Folds "A" to "Z" to lower case in place, before the terminator; returns text.
char *tolower_str(char *text);

#endif   // TRAWLEX_SEARCH_H
