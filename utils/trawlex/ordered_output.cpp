// ordered_output.cpp: held output records and how they are let out.
// Exported: record_add, record_add_number, record_drop, record_memory, record_emit
// (ordered_output.h).
// Invariants: a record belongs to one thread at a time (the thread searching its part,
// then the thread whose turn it is to write); standard-output bytes leave through
// output_bytes and messages through report_line, the same doors and the same order as
// in a one-thread run, so the two streams interleave as they would there.
// Tested by trawlex_parallel_test.cpp and trawlex_parallel_diff_test.cpp.
#include "ordered_output.h"

#include "report.h"

void record_add(OUTPUT_RECORD *record, RECORD_KIND kind, const char *bytes, size_t length) {
    if (length == 0) return;
    if (kind == RECORD_OUT && record->in_heading) kind = RECORD_HEADING;
    record->bytes.append(bytes, length);
    if (kind != RECORD_ERR && !record->segments.empty() && record->segments.back().kind == kind) {
        record->segments.back().length += length;
        return;
    }
    record->segments.push_back(RECORD_SEGMENT{kind, length, 0});
}

void record_add_number(OUTPUT_RECORD *record, OUTPUT_NUMBER kind, unsigned long value) {
    RECORD_KIND segment = kind == OUTPUT_LINE_NUMBER ? RECORD_LINE_NUMBER : RECORD_COUNT;
    record->segments.push_back(RECORD_SEGMENT{segment, 0, value});
}

void record_drop(OUTPUT_RECORD *record) {
    std::string().swap(record->bytes);
    std::vector<RECORD_SEGMENT>().swap(record->segments);
}

size_t record_memory(const OUTPUT_RECORD *record) {
    return record->bytes.capacity() + record->segments.capacity() * sizeof(RECORD_SEGMENT);
}

void record_emit(OUTPUT_RECORD *record, unsigned long line_base, unsigned long count_base) {
    const char *at = record->bytes.data();
    for (const RECORD_SEGMENT &segment : record->segments) {
        switch (segment.kind) {
        case RECORD_OUT: output_bytes(at, segment.length); break;
        case RECORD_ERR: report_line(at, segment.length); break;
        case RECORD_HEADING:
            if (count_base == 0) output_bytes(at, segment.length);
            break;
        case RECORD_LINE_NUMBER:
            output_number_now(OUTPUT_LINE_NUMBER, line_base + segment.value);
            break;
        case RECORD_COUNT: output_number_now(OUTPUT_COUNT, count_base + segment.value); break;
        }
        at += segment.length;
    }
    record_drop(record);
}
