// printer.cpp: the bytes of the line search's output: headings, line numbers, lines
// with highlighted matches, sub-expression lines and count lines.
// Exported: printer_start, printer_plain_line, printer_matched_line, printer_count
// (printer.h).
// Invariants: the heading is written once per stream, before its first output line and
// never when nothing else is written; the k-th match of a line (from 0) is highlighted
// with colour_match(k); every byte of a printed line is written once, in order. The
// option state is only read.
// Tested by trawlex_cli_test.cpp (byte for byte, with and without colour).
#include "printer.h"

#include <cstring>

#include "colour.h"
#include "options.h"
#include "output.h"

namespace {
void show(const char *bytes, int length) { output_bytes(bytes, static_cast<size_t>(length)); }

void end_line() { output_bytes("\n", 1); }

// The heading, before the stream's first output line when show_file is set.
void file_prefix(PRINTER *printer) {
    if (printer->headed) return;
    printer->headed = true;
    if (!show_file || !output_heading_begin()) return;
    output_string("\n--- ");
    colour_file_prefix();
    output_string(printer->name);
    colour_normal();
    output_string(" ---\n\n");
    output_heading_end();
}

void line_prefix(unsigned long number) {
    if (!show_line) return;
    colour_num_prefix();
    output_number(OUTPUT_LINE_NUMBER, number);
    colour_normal();
}

// One line per recorded sub-expression: a tab, "\<n>=" (n is 1 to ERE_MAX_SUBS, one
// digit) and its text.
void sub_lines(const char *line, const ERE_SUBS *subs) {
    static_assert(ERE_MAX_SUBS <= 9, "sub-expression numbers are one digit");
    for (int i = 0; i < subs->count; i++) {
        const char text[4] = {'\t', '\\', static_cast<char>('1' + i), '='};
        output_bytes(text, sizeof text);
        colour_match(1);
        show(line + subs->sub[i].offset, subs->sub[i].length);
        colour_normal();
        end_line();
    }
}
// Without colour a matched line and its sub-expression lines are one run of bytes: they
// are gathered here and handed to the output at once. Each text is a piece of the line,
// which is at most one piece long.
constexpr size_t RECORD_CAPACITY = (ERE_MAX_SUBS + 1) * (PLATFORM_PIECE_SIZE + 5);

void plain_record(const char *line, int length, const ERE_SUBS *subs) {
    char record[RECORD_CAPACITY];
    size_t used = 0;
    auto append = [&](const char *bytes, int count) {
        memcpy(record + used, bytes, static_cast<size_t>(count));
        used += static_cast<size_t>(count);
    };
    append(line, length);
    record[used++] = '\n';
    for (int i = 0; i < subs->count; i++) {
        const char text[4] = {'\t', '\\', static_cast<char>('1' + i), '='};
        append(text, sizeof text);
        append(line + subs->sub[i].offset, subs->sub[i].length);
        record[used++] = '\n';
    }
    output_bytes(record, used);
}
}   // namespace

void printer_start(PRINTER *printer, const char *name) {
    printer->name = name;
    printer->headed = false;
}

void printer_plain_line(PRINTER *printer, unsigned long number, const char *line, int length) {
    file_prefix(printer);
    line_prefix(number);
    show(line, length);
    end_line();
}

void printer_matched_line(PRINTER *printer, unsigned long number, const char *line, int length,
                          const PRINT_SPAN *spans, int count, const ERE_SUBS *subs) {
    file_prefix(printer);
    line_prefix(number);
    if (!colour && subs != nullptr) {
        plain_record(line, length, subs);
        return;
    }
    int previous_end = 0;
    for (int k = 0; k < count; k++) {
        show(line + previous_end, spans[k].start - previous_end);
        colour_match(k);
        show(line + spans[k].start, spans[k].end - spans[k].start);
        colour_normal();
        previous_end = spans[k].end;
    }
    show(line + previous_end, length - previous_end);
    end_line();
    if (subs != nullptr) sub_lines(line, subs);
}

void printer_count(const PRINTER *printer, unsigned long count) {
    output_number(OUTPUT_COUNT, count);
    if (show_file) {
        output_string(" ");
        output_string(printer->name);
    }
    end_line();
}
