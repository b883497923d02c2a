// trawlex_run.h: test support for running the real trawlex binary: a temporary
// tree of files, a run with a controlled environment (TERM and TRAWLEX_THREADS), standard input
// and standard output, and a byte-exact comparison that prints expected and got as
// two blocks with control bytes made visible. Implemented in trawlex_run.cpp.
#ifndef TRAWLEX_RUN_H
#define TRAWLEX_RUN_H

#include <string>
#include <vector>

#include <gtest/gtest.h>

// A temporary directory, removed with everything below it at the end of the test.
struct TEMP_TREE {
    std::string root;
    TEMP_TREE();
    ~TEMP_TREE();
    TEMP_TREE(const TEMP_TREE &) = delete;
    TEMP_TREE &operator=(const TEMP_TREE &) = delete;
    // Creates the file (and any missing parent directories), relative to root.
    void file(const std::string &path, const std::string &content) const;
    void dir(const std::string &path) const;
    std::string at(const std::string &path) const { return root + "/" + path; }
};

constexpr int RUN_STDIN_CLOSED = -2;   // RUN_SETUP::input_descriptor: no standard input

struct RUN_SETUP {
    std::string cwd;                     // working directory of the run ("" = unchanged)
    std::string input;                   // standard input
    int input_descriptor = -1;           // when >= 0: standard input instead of `input`
    const char *term = "dumb";           // TERM, or null to leave it unset
    const char *output_path = nullptr;   // standard output goes here instead of being captured
    bool as_nobody = false;              // give up root before the run, so permissions count
    int free_descriptors = -1;           // when >= 0: RLIMIT_NOFILE leaves the run this many
    long address_space_kib = 0;          // when > 0: the run's RLIMIT_AS, in KiB
    bool merged = false;   // standard error goes where standard output goes (err stays empty)
    int threads = 0;       // TRAWLEX_THREADS of the run; 0: at 1 thread, and again at several
                           // counts, each of which must write the same bytes
};

struct RUN_RESULT {
    std::string out;
    std::string err;
    int status;   // exit status, or 128 + signal number
};

// Runs trawlex; unless setup.threads is set (or input_descriptor, which is read once), at
// one thread and then at several thread counts, failing the test where any of them
// differs from the one-thread run, whose result it returns. The counts are 2, 5 and 16,
// or those of TRAWLEX_RUN_THREADS ("4", "2,8": counts separated by commas).
RUN_RESULT run_trawlex(const std::vector<std::string> &arguments, const RUN_SETUP &setup = {});

// Control bytes as \e, \t, \0, \xNN; newlines kept, so blocks read as the output.
std::string visible(const std::string &bytes);

// Compares all three parts of a run; a difference shows both blocks.
testing::AssertionResult same_run(const RUN_RESULT &got, const std::string &out,
                                  const std::string &err, int status);

#endif   // TRAWLEX_RUN_H
