// parallel_walk.h: the search spread over threads. The walk (on the thread that calls
// parallel_add_*) decides the order; search threads take the files in that order and
// search them; each file's output, messages included, leaves in that order: the file at
// the head writes straight out, the others hold theirs until it is their turn (up to a
// cap, then they wait). The threads start only when there is a second file to search or
// a file large enough to search in parts. Implemented in parallel_walk.cpp.
#ifndef TRAWLEX_PARALLEL_WALK_H
#define TRAWLEX_PARALLEL_WALK_H

#include <cstddef>

#include "ordered_output.h"
#include "search.h"

// Set by parallel_start, cleared by parallel_finish or when the run goes on alone, always
// on the walk's thread while no search thread runs; read by the output doors to know
// whether to ask parallel_hold.
inline bool parallel_running = false;

// Readies a run of `threads` search threads, each matching with its own share (ere_share)
// of the search pattern, which must outlive parallel_finish; the threads start with the
// second file added (or the first one searched in parts). When none can be started, or
// the run ends before, it goes on on the walk's thread, and parallel_running turns false.
void parallel_start(int threads);

// Called by the walk, in the order of a one-thread run: a file to be opened and searched,
// with what stat told of it (null: stat failed): a stream (not a regular file) is
// searched only at the head so that it keeps streaming; a regular file of known size may
// be searched in parts by several threads. And standard input.
void parallel_add_file(const char *path, const FILE_FACTS *facts);
void parallel_add_stdin(void);

// Waits until everything added has been searched and written, then ends the threads.
void parallel_finish(void);

// For the output doors: keeps the bytes (RECORD_OUT) or the message line (RECORD_ERR)
// for later when the calling thread may not write now, and returns true; returns false
// when the caller is to write them now. A zero length asks only whether the caller may
// write now (output_flush).
bool parallel_hold(RECORD_KIND kind, const char *bytes, size_t length);

// Waits until the calling thread may write: the turn of the part it searches, or, on the
// walk's thread, until everything added so far is written out. For a run that ends early.
void parallel_wait_for_turn(void);

// For output_number: keeps a line number or count of a later part of a file that is not
// yet at the head and returns true; else counts *value on from the parts before (when
// the calling thread searches such a part) and returns false.
bool parallel_hold_number(OUTPUT_NUMBER kind, unsigned long *value);

// For output_heading_begin (true) and output_heading_end (false): whether the heading is
// to be written now or held as a heading (true), or passed over (false).
bool parallel_heading(bool begin);

#endif   // TRAWLEX_PARALLEL_WALK_H
