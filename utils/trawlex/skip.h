// skip.h: block-level rejection in the line search: before each piece is taken, the
// buffered bytes are searched once for the first place where a match of the pattern can
// touch them (ere_block_candidate), and the complete pieces that end before it, which
// hold no match, are passed over without a match call. Inline: it runs once per line
// taken, where a call costs as much as the rest of it.
// Invariants: only complete pieces that end at or before the candidate (or before the
// end of the buffered bytes, when there is none) are passed over, so no piece that may
// hold a match is lost and the count of pieces passed over is exact; the reader is moved
// only through its own calls.
// Tested by trawlex_skip_test.cpp and trawlex_cli_test.cpp.
#ifndef TRAWLEX_SKIP_H
#define TRAWLEX_SKIP_H

#include "ere.h"
#include "ere_block.h"
#include "reader.h"

// Passes over the buffered pieces that end before the first candidate of ere; folded:
// the lines are folded to lower case before they are matched. With *skipped non-null
// the pieces passed over are counted there (added to it); with it null the reader only
// jumps to a piece start before the candidate, as callers that keep no line numbers may.
// Returns the candidate's offset in the next piece, which starts there even if taking it
// refills the block (the offset may lie past the piece, when the piece is cut before
// it), or -1 when the buffered bytes hold no candidate.
inline int skip_to_candidate(LINE_READER *reader, const ERE *ere, bool folded,
                             unsigned long *skipped) {
    const char *first = nullptr;
    size_t buffered = reader_buffered(reader, &first);
    const char *candidate = ere_block_candidate(ere, first, buffered, folded);
    const char *limit = candidate != nullptr ? candidate : first + buffered;
    if (skipped != nullptr)
        *skipped += reader_skip_before(reader, limit);
    else
        reader_jump_before(reader, limit);
    if (candidate == nullptr) return -1;
    reader_buffered(reader, &first);
    return static_cast<int>(candidate - first);
}

#endif   // TRAWLEX_SKIP_H
