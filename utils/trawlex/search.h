// search.h: the line search of one input stream, and case folding.
// Implemented in search.cpp.
#ifndef TRAWLEX_SEARCH_H
#define TRAWLEX_SEARCH_H

#include <cstddef>

#include "ere.h"

// Searches the open descriptor line piece by line piece and writes what the options
// ask for; name is printed in the heading and on the count line and names the stream
// in the message of a read error ("can't read <name>: <reason>", unless -q), which ends
// the stream as its end does. A stream that is the file standard output goes to is
// not read: "can't search <name>: it is the output" (unless -q). Does not close it.
void trawlex_stream(int descriptor, const char *name);

// What the walk learnt of a file before it opened it, by stat or from its directory's
// listing, so that the search need not ask the open file again.
struct FILE_FACTS {
    bool regular;     // a regular file, whose reads never wait; else a stream
    long long size;   // a regular file's size as stat saw it, or -1 when stat was not asked
};

// trawlex_stream for a file of which the facts are known (null: nothing is known).
void trawlex_stream_file(int descriptor, const char *name, const FILE_FACTS *facts);

// What the search of a stream or part found: the pieces read (exact under -l and -v,
// where they are numbered) and the count of -c, and whether a read error ended it.
struct STREAM_TALLY {
    unsigned long pieces;
    unsigned long count;
    bool read_failed;
};

// Searches the bytes [start, stop) of a regular file (stop -1: to its end), read with
// pread(2); start and stop are line starts, so the pieces are the file's own. At its end,
// or at a read error, which ends the file there, the count line of -c is written, with
// the count of all parts up to there.
STREAM_TALLY trawlex_stream_part(int descriptor, const char *name, long long start, long long stop);

// Whether the open descriptor is the file standard output goes to; if so, says "can't
// search <name>: it is the output" (unless -q).
bool stream_is_output(int descriptor, const char *name);

// Ends the run when the last match call on pattern could not be completed for want of
// memory (ere_match_error): what was written stays, "trawlex: out of memory" goes to
// standard error, the status is 1. A wrong answer is never given as a right one.
void match_must_be_complete(const ERE *pattern);

// Writes the length bytes from `from` to `to` with "A" to "Z" folded to lower case (to
// may be from itself).
void fold_copy(char *to, const char *from, size_t length);

// Folds "A" to "Z" to lower case in place, before the terminator; returns text.
char *tolower_str(char *text);

#endif   // TRAWLEX_SEARCH_H
