// wine_run.h: test support for running the real Win32 build of trawlex (trawlex.exe)
// under Wine. wine_start makes one Wine prefix in a new temporary directory (never
// the user's own) and keeps one wineserver running for it until wine_stop, so the
// cases of a suite pay Wine's start-up once. Test trees made with make_tree after
// wine_start lie on the prefix's drive C:, which then is the drive of every run's
// working directory, so "C:name" names a file of the tree.
// Implemented in wine_run.cpp, on platform_run.h.
#ifndef WINE_RUN_H
#define WINE_RUN_H

#include <string>
#include <vector>

#include "platform_run.h"

// Makes the prefix and starts its wineserver. False, with the reason, when Wine is
// missing or the prefix cannot be made.
bool wine_start(std::string &reason);
void wine_stop();

struct WINE_SETUP {
    std::string cwd;             // working directory (a host path under the tree)
    std::string input;           // standard input
    bool console = false;        // standard output on Wine's console, drawn on a terminal;
                                 // after the run the console shows "end" on a line of its own
    int console_attribute = 0;   // with console: the attribute the console starts in (0: Wine's)
};

// Runs trawlex.exe (the path in the environment variable TRAWLEX_EXE) with the words
// of a Windows command line, as typed: a word that holds a double quote, and every
// console run, go through a batch file run by Wine's cmd, which hands the command
// line over as written; other words are passed as they are.
PLATFORM_RESULT wine_trawlex(const std::vector<std::string> &words, const WINE_SETUP &setup);

#endif   // WINE_RUN_H
