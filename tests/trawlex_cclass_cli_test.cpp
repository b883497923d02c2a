// trawlex_cclass_cli_test.cpp: bracket expressions through the command: a range whose
// end is a "[.", "[=" or unknown "[:" item compiles, adds nothing beyond its start, and
// the pattern goes on after the item; a "-" right after such an end is still refused.
// Runs in trawlex_cli_tests and, against the walk-only build, in
// trawlex_cli_walk_only_tests, so both engines are held to the same bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trawlex_run.h"

namespace {

struct CCLASS_CLI_CASE {
    std::vector<std::string> arguments;   // the pattern's text is the row's name
    std::string input;
    std::string out;
    std::string err;
    int status;
};

TEST(TrawlexCclassCli, RangeEndsThatAreNoSingleByte) {
    const std::string W = "\x1b[37m";   // colour_init and colour_normal
    const std::string G = "\x1b[32m";   // the first match of a line
    const std::string refused =
        "trawlex: bad extended regular expression (unexpected range specifier '-')\n";
    const std::vector<CCLASS_CLI_CASE> rows = {
        {{"[a-[.]", "-"}, "a\n.\n[\n]\n", "a\n", "", 0},
        {{"[a-[=c=]]", "-"}, "a\nb\nc\n=\n]\n", "a\n", "", 0},
        {{"[a-[:foo:]]", "-"}, "a\nf\n:\n]\n", "a\n", "", 0},
        {{"-a", "[A-[.b.]]+", "-"}, "xAAy\nb\n.\n", W + "x" + G + "AA" + W + "y\n", "", 0},
        {{"-i", "[A-[.b.]]", "-"}, "a\nB\n", "a\n", "", 0},
        {{"-c", "^[a-[=x=]y-z]+$", "-"}, "ayz\nx\nb\n", "      1\n", "", 0},
        {{"[a-[.x.]-z]", "-"}, "a\n", "", refused, 1},
    };
    for (const CCLASS_CLI_CASE &row : rows) {
        SCOPED_TRACE(row.arguments[row.arguments.size() - 2]);
        RUN_SETUP setup;
        setup.input = row.input;
        EXPECT_TRUE(same_run(run_trawlex(row.arguments, setup), row.out, row.err, row.status));
    }
}

}   // namespace
