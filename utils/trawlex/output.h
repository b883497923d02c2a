// output.h: the one way the trawlex command writes to standard output.
// Bytes are gathered in a static buffer and leave in large write(2) calls; when
// standard output is a terminal the buffer is also emptied at every line end. A
// failed write ends the run: "trawlex: write error on standard output: <reason>",
// status 1. Implemented in output.cpp.
#ifndef TRAWLEX_OUTPUT_H
#define TRAWLEX_OUTPUT_H

#include <cstddef>

void output_init(void);   // looks once whether stdout is a terminal
void output_bytes(const char *bytes, size_t length);
void output_string(const char *text);
void output_flush(void);   // writes out everything gathered

// The two numbers of the line search: a line number, written as "%7lu\t", and the count
// of -c, written as "%7lu". A file searched in parts (parallel_walk.h) counts both from
// the start of its part; output_number counts on from the parts before, output_number_now
// writes exactly the value.
enum OUTPUT_NUMBER { OUTPUT_LINE_NUMBER, OUTPUT_COUNT };
void output_number(OUTPUT_NUMBER kind, unsigned long value);
void output_number_now(OUTPUT_NUMBER kind, unsigned long value);

// Around a stream's heading: false when the heading is not to be written (a later part of
// a file whose earlier parts wrote lines); what comes between the two is the heading.
bool output_heading_begin(void);
void output_heading_end(void);

// Whether the open descriptor is the regular file that the output goes to (the same
// device and inode): searching it would read what the search writes, without end.
bool output_is_file_of(int descriptor);

// Test-only: send the output to another descriptor, with or without flushing at
// every line end; output_init undoes it.
void output_testing_set_descriptor(int descriptor, bool flush_lines);

#endif   // TRAWLEX_OUTPUT_H
