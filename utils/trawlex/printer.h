// printer.h: everything the line search writes for one stream: the heading before the
// stream's first output line, line numbers, lines with their matches highlighted, the
// sub-expression lines and the count line. The line search decides what is printed and
// hands it over here; the printer never sees the reader or the pattern. All of it goes
// through output.h and the colour calls of colour.h. Implemented in printer.cpp.
#ifndef TRAWLEX_PRINTER_H
#define TRAWLEX_PRINTER_H

#include "ere.h"
#include "ere_block.h"

// A match in a line: bytes [start, end), 0 <= start <= end <= the line's length, as the
// library gives it.
typedef ERE_SPAN PRINT_SPAN;

// The printing state of one stream.
struct PRINTER {
    const char *name;   // printed in the heading and on the count line
    bool headed;        // the heading (when show_file asks for one) has been written
};

void printer_start(PRINTER *printer, const char *name);

// A line printed whole, without highlights: the heading if it is the first, the line
// number (-l), the line and a newline.
void printer_plain_line(PRINTER *printer, unsigned long number, const char *line, int length);

// A line with its matches highlighted, spans[0, count) in order and not overlapping
// (count >= 1), then the lines of the sub-expression record when there is one.
void printer_matched_line(PRINTER *printer, unsigned long number, const char *line, int length,
                          const PRINT_SPAN *spans, int count, const ERE_SUBS *subs);

// The count line of -c: the count in 7 columns, the name when show_file is set.
void printer_count(const PRINTER *printer, unsigned long count);

#endif   // TRAWLEX_PRINTER_H
