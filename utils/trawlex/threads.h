// threads.h: how many threads the trawlex command searches with. Implemented in
// threads.cpp.
#ifndef TRAWLEX_THREADS_H
#define TRAWLEX_THREADS_H

// The environment variable that sets the count; 1 is the one-thread run.
inline constexpr const char *THREADS_VARIABLE = "TRAWLEX_THREADS";
inline constexpr int THREADS_MAX = 256;   // more are taken as this many
// Large files searched in parts that are open at once, at most, beside one file per
// search thread; a file found large beyond this is searched whole by one thread.
inline constexpr int SPLIT_FILES_OPEN = 4;

// TRAWLEX_THREADS when it is a decimal number from 1 (larger numbers count as
// THREADS_MAX), otherwise the number of CPUs this process may run on; fewer (down to 1)
// when the free descriptors would not cover the deepest walk, a file per thread and
// SPLIT_FILES_OPEN.
int search_thread_count(void);

#endif   // TRAWLEX_THREADS_H
