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

// Whether the open descriptor is the regular file that the output goes to (the same
// device and inode): searching it would read what the search writes, without end.
bool output_is_file_of(int descriptor);

// Test-only: send the output to another descriptor, with or without flushing at
// every line end; output_init undoes it.
void output_testing_set_descriptor(int descriptor, bool flush_lines);

#endif   // TRAWLEX_OUTPUT_H
