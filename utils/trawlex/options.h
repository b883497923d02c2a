// options.h: the process-wide option state of the trawlex command.
// Written only by main during start-up (option reading, the -S overrides, pattern
// compilation, the colour and heading defaults); read-only once the first file
// argument is searched (ere, which each search thread sets for itself, aside). Flags
// hold 0 or 1.
// Read by search.cpp, pathwalk.cpp and colour.cpp; set by main.cpp.
#ifndef TRAWLEX_OPTIONS_H
#define TRAWLEX_OPTIONS_H

#include "ere.h"
#include "platform_settings.h"

inline constexpr const char *progname = "trawlex";   // fixed, never taken from argv

inline int colour = 0;        // highlight the output (-a, -A, else autodetected)
inline int shortest = 0;      // shortest match instead of longest (-s)
inline int show_line = 0;     // line numbers (-l)
inline int show_subs = 0;     // sub-expression lines (-S)
inline int insensitive = 0;   // case-insensitive search (-i)
inline int negate = 0;        // lines without a match (-v; cleared by -S)
inline int count_mode = 0;    // one count per stream (-c; cleared by -S)
inline int multiple = 1;      // further matches on a line (-m clears; cleared by -S)
inline int insensitive_fn = PLATFORM_INSENSITIVE_FN;   // fold base names (-j, -J)
inline int recurse = 0;                                // descend into directories (-r)
inline int quiet = 0;                                  // no path-walk messages (-q)
inline int show_file = 0;   // headings and names on count lines (-f, -F, else computed)

// The search pattern: main's thread holds the one main compiled and owns; each search
// thread of a parallel run holds its own share of it (ere_share, parallel_walk.cpp).
inline constinit thread_local ERE *ere = nullptr;
inline ERE *ere_pattern = nullptr;       // include pattern (-n, -N), or null
inline ERE *ere_exclude = nullptr;       // file-exclude pattern (-x, -X), or null
inline ERE *ere_exclude_dir = nullptr;   // directory-exclude pattern (-y, -Y), or null

#endif   // TRAWLEX_OPTIONS_H
