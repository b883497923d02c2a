// walk_only.cpp: linked only into trawlex_walk_only, a test build of the command in which
// every match goes to the reference walk of the ere library, so that the CLI tests can
// check that it writes exactly what the normal build writes.
// Tested by the trawlex_cli_walk_only ctest entry.
#include "ere_internal.h"

namespace {
// Set before main runs, so no match of the run reaches the fast engine.
const bool walk_only = (ere_testing_force_engine(ERE_TESTING_ENGINE_WALK), true);
}   // namespace
