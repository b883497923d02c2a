// trawlex_main.cpp: the command's own main.cpp with main renamed trawlex_main, so that
// fuzz_options can run the command's start-up in its own process, once per input.
#define main trawlex_main
#include "main.cpp"
