// trawlex_match_memory_test.cpp: a match the library cannot complete for want of memory
// ends the command's run: what was written stays, "trawlex: out of memory" goes to
// standard error, the status is 1; never a wrong answer with status 0. The refusal is
// injected into the ere library's allocations (ere_testing_fail_allocation) while the
// line loop (trawlex_stream) runs, in a child process (a death test, forked, so that
// the child writes to the parent's output file).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "ere_internal.h"
#include "options.h"
#include "output.h"
#include "search.h"

namespace {

// A back-reference, so that the walk answers, and 200 zero-width edges between two
// letters, so that a line of 500 'a' takes the walk's stack to the heap; a line "b"
// matches on the stack alone.
const char *const pattern = "^(b|a)(\\B{200}a)*\\1?$";
const std::string input = "b\n" + std::string(500, 'a') + "\nb\n";

// A temporary file holding text, open for reading and writing from its start.
FILE *file_with(const std::string &text) {
    FILE *file = std::tmpfile();
    std::fputs(text.c_str(), file);
    std::rewind(file);
    return file;
}

std::string contents_of(FILE *file) {
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
    return text;
}

// Searches the input with the options of one row; the output goes to out. With fail
// set, the first allocation of the ere library from then on is refused.
void search_input(FILE *in, FILE *out, int counting, bool fail) {
    count_mode = counting;
    int error = 0;
    ere = ere_compile(pattern, 0, &error);
    if (ere == nullptr) std::abort();
    output_testing_set_descriptor(fileno(out), false);
    if (fail) ere_testing_fail_allocation(0);
    trawlex_stream(fileno(in), "input");
    output_flush();
    ere_testing_allocations_off();
    ere_discard(ere);
    ere = nullptr;
    count_mode = 0;
}

TEST(TrawlexMatchMemory, RefusedMemoryEndsTheRunKeepingWhatWasWritten) {
    const struct {
        int count_mode;
        std::string whole, kept;   // the output of a whole run, and before the failure
    } rows[] = {
        {0, input, "b\n"},
        {1, "      3\n", ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE("count mode " + std::to_string(row.count_mode));
        FILE *in = file_with(input), *out = std::tmpfile();
        search_input(in, out, row.count_mode, false);
        EXPECT_EQ(contents_of(out), row.whole);
        std::rewind(in);
        FILE *cut = std::tmpfile();
        EXPECT_EXIT(search_input(in, cut, row.count_mode, true);
                    std::exit(0), testing::ExitedWithCode(1), "^trawlex: out of memory\n$");
        EXPECT_EQ(contents_of(cut), row.kept);
        std::fclose(in);
        std::fclose(out);
        std::fclose(cut);
    }
}

}   // namespace
