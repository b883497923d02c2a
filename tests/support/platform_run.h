// platform_run.h: test support for running one of the platform builds of trawlex
// (trawlex-win32, trawlex-os2, ...) as a child process: arguments passed as they
// are (no shell, so each is one word of the platform's command line), a working
// directory, extra environment variables, and standard output on a pipe or on a raw
// pseudo-terminal (a terminal, and so the Win32 stand-in's console).
// Implemented in platform_run.cpp.
#ifndef PLATFORM_RUN_H
#define PLATFORM_RUN_H

#include <string>
#include <vector>

struct PLATFORM_SETUP {
    std::string cwd;                // working directory ("" = unchanged)
    std::vector<std::string> env;   // "NAME=value" on top of a clean environment
    bool terminal = false;          // standard output on a pseudo-terminal
    std::string input;              // standard input
};

struct PLATFORM_RESULT {
    std::string out;
    std::string err;
    int status;   // exit status, or 128 + signal number
};

PLATFORM_RESULT run_platform(const std::string &binary, const std::vector<std::string> &arguments,
                             const PLATFORM_SETUP &setup = {});

#endif   // PLATFORM_RUN_H
