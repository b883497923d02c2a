// ordered_output.h: the output that a search thread holds while its part is not yet at
// the head of the order: standard-output bytes, standard-error messages, and the pieces
// that depend on the parts of the same file before it (its heading, line numbers, the
// count), in the order they were written, to be let out later by the thread whose turn
// it is. Implemented in ordered_output.cpp.
#ifndef TRAWLEX_ORDERED_OUTPUT_H
#define TRAWLEX_ORDERED_OUTPUT_H

#include <cstddef>
#include <string>
#include <vector>

#include "output.h"

enum RECORD_KIND {
    RECORD_OUT,           // bytes for standard output
    RECORD_ERR,           // one whole message line for standard error
    RECORD_HEADING,       // bytes of the heading: written only when no part before wrote lines
    RECORD_LINE_NUMBER,   // a line number counted from the start of the part (no bytes)
    RECORD_COUNT,         // the count of -c counted from the start of the part (no bytes)
};

struct RECORD_SEGMENT {
    RECORD_KIND kind;
    size_t length;         // bytes of this segment in OUTPUT_RECORD::bytes
    unsigned long value;   // the number of RECORD_LINE_NUMBER and RECORD_COUNT
};

// Segments in output order; consecutive bytes of one kind share one segment.
struct OUTPUT_RECORD {
    std::string bytes;   // the segments' bytes, one after another
    std::vector<RECORD_SEGMENT> segments;
    bool in_heading = false;   // RECORD_OUT bytes are added as RECORD_HEADING
};

void record_add(OUTPUT_RECORD *record, RECORD_KIND kind, const char *bytes, size_t length);
void record_add_number(OUTPUT_RECORD *record, OUTPUT_NUMBER kind, unsigned long value);

// Empties the record without writing it, and gives its memory back.
void record_drop(OUTPUT_RECORD *record);

// The memory the record takes, its segments' included (a held line number costs a
// segment and no bytes).
size_t record_memory(const OUTPUT_RECORD *record);

// Writes the record out, as the one-thread run would have written it, and empties it:
// line numbers and the count are counted on from line_base and count_base (what the
// parts before of the same file read and counted); the heading is written only when
// count_base is 0, and gives its memory back. Only the thread whose turn it is to write
// may call it.
void record_emit(OUTPUT_RECORD *record, unsigned long line_base, unsigned long count_base);

#endif   // TRAWLEX_ORDERED_OUTPUT_H
