// report.h: the three ways the trawlex command speaks on standard error.
// usage prints the usage text and ends the run with status 1; fatal and info print
// "trawlex: <message>\n", fatal then ends the run with status 1, info returns (in a
// parallel run its message may be held until its file's turn comes).
// Implemented in report.cpp.
#ifndef TRAWLEX_REPORT_H
#define TRAWLEX_REPORT_H

#include <cstddef>

[[noreturn]] void usage(void);
[[noreturn]] void fatal(const char *format, ...) __attribute__((format(printf, 1, 2)));
void info(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Writes one whole message line to standard error, after what standard output holds:
// the two streams keep the order of the run when they go to one place.
void report_line(const char *line, size_t length);

#endif   // TRAWLEX_REPORT_H
