// skip.h: block-level rejection in the line search: before each piece is taken, the
// buffered bytes are searched once for the first place where a match of the pattern can
// touch them, and the complete pieces that end before it, which hold no match, are
// passed over without a match call. The pattern's automaton is run through the pieces
// (ere_block_first_match), which also says whether the piece it stops at matches, for a
// pattern without a required literal, and for one whose literals the library finds to
// come thick in the text; else the text is searched for the literal
// (ere_block_candidate).
// Inline: it runs once per line taken, where a call costs as much as the rest of it.
// Invariants: only complete pieces that end at or before the candidate (or before the
// end of the buffered bytes, when there is none) are passed over, so no piece that may
// hold a match is lost and the count of pieces passed over is exact; a piece is said to
// match only when the reader's next piece is the one the block scan found; the reader
// is moved only through its own calls.
// Tested by trawlex_skip_test.cpp and trawlex_cli_test.cpp.
#ifndef TRAWLEX_SKIP_H
#define TRAWLEX_SKIP_H

#include "ere.h"
#include "ere_block.h"
#include "reader.h"

// skip_to_candidate's answer when the next piece is known to hold a match.
constexpr int SKIP_PIECE_MATCHES = -2;

// Passes over the buffered pieces that end before the first candidate of ere; folded:
// the lines are folded to lower case before they are matched. With *skipped non-null
// the pieces passed over are counted there (added to it); with it null the reader only
// jumps to a piece start before the candidate, as callers that keep no line numbers may.
// Returns the required literal's offset in the next piece, which starts there even if
// taking it refills the block (the offset may lie past the piece, when the piece is cut
// before it); SKIP_PIECE_MATCHES when the next piece holds a match; -1 when nothing is
// known of the next piece (the buffered bytes hold no candidate, or the pattern has no
// literal and the piece has to be matched).
inline int skip_to_candidate(LINE_READER *reader, ERE *ere, bool folded, unsigned long *skipped) {
    const char *first = nullptr;
    size_t buffered = reader_buffered(reader, &first);
    const char *piece = nullptr;
    int scanned = ere_block_first_match(ere, first, buffered, PLATFORM_PIECE_SIZE, folded, &piece);
    const char *candidate = scanned == ERE_BLOCK_DECLINED
                                ? ere_block_candidate(ere, first, buffered, folded)
                                : (scanned == ERE_BLOCK_NONE ? nullptr : piece);
    const char *limit = candidate != nullptr ? candidate : first + buffered;
    if (skipped != nullptr) {
        *skipped += reader_skip_before(reader, limit);
    } else {
        reader_jump_before(reader, limit);
        // A jump may land pieces before a piece start that the block scan found; the
        // rest of the way is passed over exactly, so that its answer holds.
        if (scanned == ERE_BLOCK_MATCH && reader_buffered(reader, &first) > 0 && first != limit)
            reader_skip_before(reader, limit);
    }
    if (candidate == nullptr) return -1;
    reader_buffered(reader, &first);
    if (scanned == ERE_BLOCK_DECLINED) return static_cast<int>(candidate - first);
    return scanned == ERE_BLOCK_MATCH && first == candidate ? SKIP_PIECE_MATCHES : -1;
}

#endif   // TRAWLEX_SKIP_H
