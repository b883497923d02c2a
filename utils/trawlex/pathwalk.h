// pathwalk.h: trawlex, the walk over one path. Implemented in pathwalk.cpp.
#ifndef TRAWLEX_PATHWALK_H
#define TRAWLEX_PATHWALK_H

// Searches the path as a file, descends into it as a directory (with -r), or passes
// over it, by its type and its base name; reports through info unless -q.
void trawlex(const char *path);

#endif   // TRAWLEX_PATHWALK_H
