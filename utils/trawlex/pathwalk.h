// pathwalk.h: trawlex, the walk over one path. Implemented in pathwalk.cpp.
#ifndef TRAWLEX_PATHWALK_H
#define TRAWLEX_PATHWALK_H

// Searches the path as a file, descends into it as a directory (with -r), or passes
// over it, by its type and its base name; reports through info unless -q.
void trawlex(const char *path);

// Opens the file for reading, or reports that it can't be opened and returns -1.
int open_to_search(const char *path);

#include "search.h"

// Opens the file and searches it, with what the walk learnt of it (null: nothing), or
// reports that it can't be opened; the search threads of a parallel run call it for the
// files the walk gives them.
void search_file(const char *path, const FILE_FACTS *facts);

#endif   // TRAWLEX_PATHWALK_H
