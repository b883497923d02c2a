// report.h: the three ways the trawlex command speaks on standard error.
// usage prints the usage text and ends the run with status 1; fatal and info print
// "trawlex: <message>\n", fatal then ends the run with status 1, info returns.
// Implemented in report.cpp.
#ifndef TRAWLEX_REPORT_H
#define TRAWLEX_REPORT_H

[[noreturn]] void usage(void);
[[noreturn]] void fatal(const char *format, ...) __attribute__((format(printf, 1, 2)));
void info(const char *format, ...) __attribute__((format(printf, 1, 2)));

#endif   // TRAWLEX_REPORT_H
