// single_thread.cpp: the search threads of the builds whose runtime has no std::thread
// (the real Win32 console build, whose MinGW-w64 runtime is of the win32 thread model):
// one thread searches, as it always did there. Linked in place of parallel_walk.cpp,
// ordered_output.cpp and threads.cpp (CMakeLists.txt); search_thread_count says 1, so
// main never calls parallel_start and parallel_running stays false, and the output doors
// never ask parallel_hold: the other functions exist for the link only.
// Exported: search_thread_count (threads.h) and the functions of parallel_walk.h.
// Tested by the Win32 build's own suite (tests/wine), which runs this command.
#include "parallel_walk.h"
#include "threads.h"

int search_thread_count(void) { return 1; }

void parallel_start(int) {}
void parallel_add_file(const char *, const FILE_FACTS *) {}
void parallel_add_stdin(void) {}
void parallel_finish(void) {}
void parallel_wait_for_turn(void) {}
bool parallel_hold(RECORD_KIND, const char *, size_t) { return false; }
bool parallel_hold_number(OUTPUT_NUMBER, unsigned long *) { return false; }
bool parallel_heading(bool) { return true; }
