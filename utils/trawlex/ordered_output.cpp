// ordered_output.cpp: held output records and how they are let out.
// Exported: record_add, record_emit (ordered_output.h).
// Invariants: a record belongs to one thread at a time (the thread searching its part,
// then the thread whose turn it is to write); standard-output bytes leave through
// output_bytes and messages through report_line, the same doors and the same order as
// in a one-thread run, so the two streams interleave as they would there.
// Tested by trawlex_parallel_test.cpp and trawlex_parallel_diff_test.cpp.
#include "ordered_output.h"

#include "output.h"
#include "report.h"

void record_add(OUTPUT_RECORD *record, RECORD_KIND kind, const char *bytes, size_t length) {
    if (length == 0) return;
    record->bytes.append(bytes, length);
    if (kind == RECORD_OUT && !record->segments.empty() &&
        record->segments.back().kind == RECORD_OUT) {
        record->segments.back().length += length;
        return;
    }
    record->segments.push_back(RECORD_SEGMENT{kind, length});
}

void record_emit(OUTPUT_RECORD *record) {
    const char *at = record->bytes.data();
    for (const RECORD_SEGMENT &segment : record->segments) {
        if (segment.kind == RECORD_OUT)
            output_bytes(at, segment.length);
        else
            report_line(at, segment.length);
        at += segment.length;
    }
    record->bytes.clear();
    record->segments.clear();
}
