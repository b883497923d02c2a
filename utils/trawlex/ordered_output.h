// ordered_output.h: the output that a search thread holds while its part is not yet at
// the head of the order: standard-output bytes and standard-error messages, in the order
// they were written, to be let out later by the thread whose turn it is. Implemented in
// ordered_output.cpp.
#ifndef TRAWLEX_ORDERED_OUTPUT_H
#define TRAWLEX_ORDERED_OUTPUT_H

#include <cstddef>
#include <string>
#include <vector>

enum RECORD_KIND {
    RECORD_OUT,   // bytes for standard output
    RECORD_ERR,   // one whole message line for standard error
};

struct RECORD_SEGMENT {
    RECORD_KIND kind;
    size_t length;   // bytes of this segment in OUTPUT_RECORD::bytes
};

// Segments in output order; consecutive standard-output bytes share one segment.
struct OUTPUT_RECORD {
    std::string bytes;   // the segments' bytes, one after another
    std::vector<RECORD_SEGMENT> segments;
};

void record_add(OUTPUT_RECORD *record, RECORD_KIND kind, const char *bytes, size_t length);

// Writes the record out, as the one-thread run would have written it, and empties it.
// Only the thread whose turn it is to write may call it.
void record_emit(OUTPUT_RECORD *record);

#endif   // TRAWLEX_ORDERED_OUTPUT_H
