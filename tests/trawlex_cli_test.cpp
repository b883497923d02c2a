// trawlex_cli_test.cpp: the trawlex command end to end, byte for byte: the usage
// text, option reading and its quirks, the four pattern messages, glob failures, the
// line search (pieces, NUL bytes, -v, -c, -m, -s, -i, -l, -S, headings, empty
// matches), colour bytes under -a, and the message buffer's bound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trawlex_run.h"

namespace {

// Runs the trawlex command on small inputs and compares standard output, standard error and exit
// status byte for byte. Most tests fill a table of CLI_CASE rows and hand it to run_rows, which
// turns each row into a RUN_SETUP and passes it through run_trawlex and same_run; the last two
// tests call those directly. Tests that search named files make a TEMP_TREE and run inside it, so
// the expected headings hold short relative names. The thread count is left at 0, so a row is also
// held to the same bytes at several thread counts.
const std::string USAGE =
    "usage: trawlex [-n ere|-N glob] [-x ere|-X glob] [-y ere|-Y glob] [-r]\n"
    "               [-j|-J] [-i] [-m] [-s] [-v] [-c]\n"
    "               [f|-F] [-l] [-S] [-a|-A] [-q] [--] ere {fn}\n"
    "flags: -n ere   search files whose base filenames match ere\n"
    "       -N glob  search files whose base filenames match UNIX style glob\n"
    "       -x ere   exclude files whose basenames match ere\n"
    "       -X glob  exclude files whose basenames match UNIX style glob\n"
    "       -y ere   exclude directories whose basenames match ere\n"
    "       -Y glob  exclude directories whose basenames match UNIX style glob\n"
    "       -r       recurse into directories\n"
    "       -j -J    case insensitive pathname match, or sensitive\n"
    "                (default: sensitive on UNIX)\n"
    "       -i       case insensitive search\n"
    "       -m       don't look for multiple matches on each line\n"
    "       -s       look for shortest match (default is longest)\n"
    "       -v       look for lines which don't match the ere\n"
    "       -c       display count of matches, not matches themselves\n"
    "       -f -F    display filenames with matches or counts, or don't\n"
    "                (default: show if more than one filename given, or -r)\n"
    "       -l       display line number before each match\n"
    "       -S       show submatches (implies no -c, no -v and -m)\n"
    "       -a -A    highlight output in colour, or don't\n"
    "                (default: use ANSI, if tty and recognised terminal type)\n"
    "       -q       don't show some error messages\n"
    "       ere      extended regular expression\n"
    "       fn       filename(s), no extension assumed (- for stdin)\n";

// Colour sequences as the command writes them under -a.
const std::string W = "\x1b[37m";   // white: colour_init and colour_normal
const std::string C = "\x1b[36m";   // cyan: file name in a heading
const std::string R = "\x1b[31m";   // red: line number
// The first match of a line counts as number 0, so three matches go green, yellow, green, each
// followed by W.
const std::string G = "\x1b[32m";   // green: even matches
const std::string Y = "\x1b[33m";   // yellow: odd matches and sub-expressions

// One command line with everything it must produce. Rows that succeed state an empty err and
// status 0, so a stray message fails them too.
struct CLI_CASE {
    const char *name;
    std::vector<std::string> arguments;   // "-" reads the row's input
    // Handed over with its length, so a NUL byte inside reaches the command.
    std::string input;
    std::string out;
    std::string err;
    int status;
};

// With an empty cwd the run stays in the test's own directory, which suits rows that need no file
// of their own.
void run_rows(const std::vector<CLI_CASE> &rows, const std::string &cwd = "") {
    for (const CLI_CASE &row : rows) {
        // Names the row in a failure of either comparison: the one below, or the one between
        // thread counts inside run_trawlex. Both are EXPECT checks, so the remaining rows still
        // run.
        SCOPED_TRACE(row.name);
        // A fresh setup per row keeps the defaults: TERM is "dumb" and output is captured in a
        // file, so colour appears only where a row asks for it with -a.
        RUN_SETUP setup;
        setup.cwd = cwd;
        setup.input = row.input;
        EXPECT_TRUE(same_run(run_trawlex(row.arguments, setup), row.out, row.err, row.status));
    }
}

TEST(TrawlexCli, UsageForEveryBadCommandLine) {
    // Each row lacks a pattern or has an argument that cannot be read as an option, and gets the
    // whole usage text on standard error with status 1. The row {"-x"} fails because -x is an
    // option that wants a value, so a pattern of that form needs "--" before it. -R fails although
    // -r exists: only some letters have an upper-case form.
    std::vector<CLI_CASE> rows = {
        {"no arguments", {}, "", "", USAGE, 1},
        {"options only", {"-r", "-i"}, "", "", USAGE, 1},
        {"a lone dash before the pattern", {"-", "x"}, "", "", USAGE, 1},
        {"unknown letter", {"-z", "x", "-"}, "", "", USAGE, 1},
        {"upper-case variant not in the table", {"-R", "x"}, "", "", USAGE, 1},
        {"option value missing", {"-n"}, "", "", USAGE, 1},
        {"glob value missing", {"-i", "-X"}, "", "", USAGE, 1},
        {"pattern starting with a dash, no --", {"-x"}, "", "", USAGE, 1},
        {"-- but no pattern", {"--"}, "", "", USAGE, 1},
    };
    run_rows(rows);
}

// The two length limits meet at 1000 characters of translated glob: 1000 letters fit and 1001 do
// not, while 501 stars already fail, which agrees with two characters for each star (1002). The
// row that fits expects no message at all, because the name x does not match its glob and so is
// not opened.
TEST(TrawlexCli, PatternAndGlobMessages) {
    // Rows with several bad patterns fix the order of the checks: search pattern, then include,
    // then excludes, whatever their order on the command line. Globs are translated earlier, while
    // the options are read, so a bad -N is reported ahead of a bad search pattern and even when a
    // later -n replaces it. A stray "]" passes the translation and is refused by the compiler,
    // hence the other wording.
    std::vector<CLI_CASE> rows = {
        {"search pattern",
         {"(a", "-"},
         "a\n",
         "",
         "trawlex: bad extended regular expression (unfinished sub-expression)\n",
         1},
        {"include pattern",
         {"-n", "a)", "x"},
         "",
         "",
         "trawlex: bad pathname extended regular expression (unexpected ')')\n",
         1},
        {"file-exclude pattern",
         {"-x", "*", "x"},
         "",
         "",
         "trawlex: bad exclude filename extended regular expression (unexpected '*')\n",
         1},
        {"directory-exclude pattern",
         {"-y", "[a", "x"},
         "",
         "",
         "trawlex: bad exclude directory extended regular expression (unfinished character "
         "class)\n",
         1},
        {"search pattern compiled first",
         {"-n", "(", "-y", "(", "+"},
         "",
         "",
         "trawlex: bad extended regular expression (unexpected '+')\n",
         1},
        {"include before excludes",
         {"-y", "(", "-x", "(", "-n", "(", "x"},
         "",
         "",
         "trawlex: bad pathname extended regular expression (unfinished sub-expression)\n",
         1},
        {"-N unclosed bracket",
         {"-N", "[ab", "x"},
         "",
         "",
         "trawlex: badly formed UNIX pattern glob\n",
         1},
        {"-N trailing backslash",
         {"-N", "ab\\", "x"},
         "",
         "",
         "trawlex: badly formed UNIX pattern glob\n",
         1},
        {"-X backslash ending a bracket",
         {"-X", "[a\\", "x"},
         "",
         "",
         "trawlex: badly formed UNIX exclude glob\n",
         1},
        {"-Y uses the -X words",
         {"-Y", "[", "x"},
         "",
         "",
         "trawlex: badly formed UNIX exclude glob\n",
         1},
        {"a bad glob fails even when replaced later",
         {"-N", "[", "-n", "a", "x"},
         "",
         "",
         "trawlex: badly formed UNIX pattern glob\n",
         1},
        {"a glob is translated before the pattern is read",
         {"-N", "[", "("},
         "",
         "",
         "trawlex: badly formed UNIX pattern glob\n",
         1},
        {"a stray ] in a glob is the compiler's error",
         {"-N", "a]", "x"},
         "",
         "",
         "trawlex: bad pathname extended regular expression (unexpected ']')\n",
         1},
        {"translation too long for its buffer",
         {"-N", std::string(501, '*'), "x"},
         "",
         "",
         "trawlex: badly formed UNIX pattern glob\n",
         1},
        {"a literal translation too long for its buffer",
         {"-X", std::string(1001, 'a'), "x"},
         "",
         "",
         "trawlex: badly formed UNIX exclude glob\n",
         1},
        {"the longest translation that fits", {"-N", std::string(1000, 'a'), "x"}, "", "", "", 0},
        {"too complex",
         {"x{300}", "-"},
         "",
         "",
         "trawlex: bad extended regular expression (too complex)\n",
         1},
        {"a pattern is never a format",
         {"%s%n%s(", "-"},
         "",
         "",
         "trawlex: bad extended regular expression (unfinished sub-expression)\n",
         1},
    };
    // No tree is needed: a bad pattern ends the run before any file is opened, so no message about
    // x is expected.
    run_rows(rows);
}

TEST(TrawlexCli, OptionReadingQuirks) {
    TEMP_TREE tree;
    // The two lines share no letter, so the output shows whether a pattern or its inversion chose
    // the line.
    tree.file("f", "abc\nxyz\n");
    // A file named like an option tells the readings apart: as an option's value or after the
    // pattern, "-v" is a plain word.
    tree.file("-v", "abc in a file named -v\n");
    // Only the first letter after a dash counts. "-rv" therefore gives a heading and no inversion,
    // and "-nfoo" drops foo: the next argument f is the include pattern, a the search pattern, and
    // the last f the file. In the row with "-i" after the pattern, three files are named; the one
    // that cannot be opened is reported, the other two are still searched, and the status stays 0.
    std::vector<CLI_CASE> rows = {
        {"-rv is -r alone", {"-rv", "a", "f"}, "", "\n--- f ---\n\nabc\n", "", 0},
        {"-vq is -v", {"-vq", "a", "f"}, "", "xyz\n", "", 0},
        {"-nfoo takes the next argument", {"-nfoo", "f", "a", "f"}, "", "abc\n", "", 0},
        {"-- makes a dash pattern",
         {"-a", "--", "-v", "-v"},
         "",
         W + "abc in a file named " + G + "-v" + W + "\n",
         "",
         0},
        {"any --word ends the options", {"--anything", "y", "f"}, "", "xyz\n", "", 0},
        {"options after the pattern are file names",
         {"a", "f", "-i", "-v"},
         "",
         "\n--- f ---\n\nabc\n\n--- -v ---\n\nabc in a file named -v\n",
         "trawlex: can't open -i for reading\n",
         0},
        {"a value is taken whatever it begins with",
         {"-n", "-v", "a", "-v", "f"},
         "",
         "\n--- -v ---\n\nabc in a file named -v\n",
         "",
         0},
        {"no file argument searches nothing", {"a"}, "abc\n", "", "", 0},
        {"no file argument with -a writes colour_init only", {"-a", "a"}, "abc\n", W, "", 0},
        {"-a then -A leaves colour off", {"-a", "-A", "b", "f"}, "", "abc\n", "", 0},
        {"-A then -a turns it on",
         {"-A", "-a", "b", "f"},
         "",
         W + "a" + G + "b" + W + "c\n",
         "",
         0},
    };
    // Two rows name no file but still have input, whose line must not appear: standard input is
    // searched only where "-" asks for it.
    run_rows(rows, tree.root);
}

TEST(TrawlexCli, HeadingDefaults) {
    TEMP_TREE tree;
    tree.file("one", "hit\n");
    tree.file("two", "hit\n");
    // The tree's file call also makes the directory d, which the row with -r and -F searches.
    tree.file("d/inside", "hit\n");
    // The default looks at the arguments, not at the files found: two arguments or -r turn
    // headings on, even for one file. Of -f and -F the last one wins, and -F also overrules -r. A
    // heading comes with the first output of a stream, so a file without a match has none; "-"
    // given twice shows one heading, since the first search has used up the input.
    std::vector<CLI_CASE> rows = {
        {"one file: no heading", {"hit", "one"}, "", "hit\n", "", 0},
        {"two files: headings",
         {"hit", "one", "two"},
         "",
         "\n--- one ---\n\nhit\n\n--- two ---\n\nhit\n",
         "",
         0},
        {"one file and -r", {"-r", "hit", "one"}, "", "\n--- one ---\n\nhit\n", "", 0},
        {"stdin counts as a file argument",
         {"hit", "one", "-"},
         "hit\n",
         "\n--- one ---\n\nhit\n\n--- stdin ---\n\nhit\n",
         "",
         0},
        {"-f with one file", {"-f", "hit", "-"}, "hit\n", "\n--- stdin ---\n\nhit\n", "", 0},
        {"-F after -f, even with -r", {"-f", "-r", "-F", "hit", "d"}, "", "hit\n", "", 0},
        {"-f after -F", {"-F", "-f", "hit", "one"}, "", "\n--- one ---\n\nhit\n", "", 0},
        {"stdin named twice", {"hit", "-", "-"}, "hit\n", "\n--- stdin ---\n\nhit\n", "", 0},
        {"a stream without output has no heading", {"-f", "zzz", "one"}, "", "", "", 0},
    };
    run_rows(rows, tree.root);
}

// Matching is judged on the whole line, not on what is left after a match: "^a" marks one a in
// "aaa", and "\<b" finds one word start in "ab b", as the first b follows a letter. With -s, "a+"
// stops at one byte, so "aa" holds two matches, green and yellow. In the carriage return row "a$"
// fails because the return stands between a and the line's end, while the b line is written with
// its return kept.
TEST(TrawlexCli, LineSearch) {
    // "a" occurs three times in the first line, three in the second and not in the third, so -c
    // gives 6 and -c -m gives 2. "ta" is in the first two lines, which leaves one for -v.
    const std::string text = "alpha beta\nGamma delta\nepsilon\n";
    // Counts and line numbers are padded to seven columns; a tab follows a number, a space and the
    // name follow a count. -S writes each group on its own line under the match and stops at \9,
    // so the tenth group is left out. A group that matched nothing still gets its line, with the
    // colour switched on and off around no text. The bytes 0xc4 and 0xe4 differ by 0x20 as A and a
    // do, yet -i keeps them apart.
    std::vector<CLI_CASE> rows = {
        {"matching lines", {"ta", "-"}, text, "alpha beta\nGamma delta\n", "", 0},
        {"last line without newline", {"ep", "-"}, "x\nepsilon", "epsilon\n", "", 0},
        {"a carriage return stays part of the line", {"a$|b", "-"}, "a\r\nb\r\n", "b\r\n", "", 0},
        {"-v", {"-v", "ta", "-"}, text, "epsilon\n", "", 0},
        {"-c counts every match", {"-c", "a", "-"}, text, "      6\n", "", 0},
        {"-c -m counts lines", {"-c", "-m", "a", "-"}, text, "      2\n", "", 0},
        {"-c -v counts lines without a match", {"-c", "-v", "ta", "-"}, text, "      1\n", "", 0},
        {"-c with no match still counts", {"-c", "zzz", "-"}, text, "      0\n", "", 0},
        {"-c with a heading name", {"-c", "-f", "a", "-"}, text, "      6 stdin\n", "", 0},
        {"-l", {"-l", "e", "-"}, "x\ne\nx\ne\n", "      2\te\n      4\te\n", "", 0},
        {"-l with -v", {"-l", "-v", "e", "-"}, "x\ne\n", "      1\tx\n", "", 0},
        {"-i folds the search, not the line", {"-i", "GAMMA", "-"}, text, "Gamma delta\n", "", 0},
        {"without -i case counts", {"GAMMA", "-"}, text, "", "", 0},
        {"-i with a bracket", {"-i", "[G]AM", "-"}, text, "Gamma delta\n", "", 0},
        {"longest match", {"-a", "a+b?", "-"}, "aab\n", W + G + "aab" + W + "\n", "", 0},
        {"-s shortest match",
         {"-a", "-s", "a+", "-"},
         "aa\n",
         W + G + "a" + W + Y + "a" + W + "\n",
         "",
         0},
        {"-m highlights the first match only",
         {"-a", "-m", "a", "-"},
         "aXa\n",
         W + G + "a" + W + "Xa\n",
         "",
         0},
        {"-S lists the groups",
         {"-S", "(a+)(b*)", "-"},
         "xaab\n",
         "xaab\n\t\\1=aa\n\t\\2=b\n",
         "",
         0},
        {"-S overrides -c, -v and -m",
         {"-c", "-v", "-S", "-m", "(a)", "-"},
         "aa\nb\n",
         "aa\n\t\\1=a\n",
         "",
         0},
        {"-S without groups", {"-S", "a", "-"}, "a\n", "a\n", "", 0},
        {"-S shows nine of ten groups",
         {"-S", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "-"},
         "abcdefghij\n",
         "abcdefghij\n\t\\1=a\n\t\\2=b\n\t\\3=c\n\t\\4=d\n\t\\5=e\n\t\\6=f\n\t\\7=g\n\t\\8="
         "h\n\t\\9=i\n",
         "",
         0},
        {"-S with -i keeps the line's case",
         {"-i", "-S", "(B+)", "-"},
         "aBbC\n",
         "aBbC\n\t\\1=Bb\n",
         "",
         0},
        {"-i folds only A to Z", {"-i", "\xe4", "-"}, "\xc4\n\xe4\n", "\xe4\n", "", 0},
        {"-S with an empty group",
         {"-a", "-S", "x(y*)", "-"},
         "x\n",
         W + G + "x" + W + "\n\t\\1=" + Y + W + "\n",
         "",
         0},
        {"-S colours",
         {"-a", "-S", "(b)", "-"},
         "abc\n",
         W + "a" + G + "b" + W + "c\n\t\\1=" + Y + "b" + W + "\n",
         "",
         0},
        {"anchors see the whole line", {"-a", "^a", "-"}, "aaa\n", W + G + "a" + W + "aa\n", "", 0},
        {"word start judged on the line", {"-c", "\\<b", "-"}, "ab b\n", "      1\n", "", 0},
    };
    run_rows(rows);
}

TEST(TrawlexCli, ColouredOutput) {
    // The leading W is colour_init, written once before all else, even when only a count follows.
    // An empty match shows as a colour directly followed by W: "x*" on "ab" gives one before a
    // (green), one before b (yellow) and one at the end (green). "a*" on "ab" takes the a first,
    // then matches empty before b and again at the end. The tab after a line number is inside the
    // red part.
    std::vector<CLI_CASE> rows = {
        {"three matches alternate",
         {"-a", "o", "-"},
         "foo bo\n",
         W + "f" + G + "o" + W + Y + "o" + W + " b" + G + "o" + W + "\n",
         "",
         0},
        {"heading, number and match",
         {"-a", "-f", "-l", "b", "-"},
         "a\nab\n",
         W + "\n--- " + C + "stdin" + W + " ---\n\n" + R + "      2\t" + W + "a" + G + "b" + W +
             "\n",
         "",
         0},
        {"-v lines carry no match colour",
         {"-a", "-l", "-v", "b", "-"},
         "a\n",
         W + R + "      1\t" + W + "a\n",
         "",
         0},
        {"count lines carry no colour",
         {"-a", "-c", "-f", "b", "-"},
         "b\n",
         W + "      1 stdin\n",
         "",
         0},
        {"empty matches are highlighted everywhere",
         {"-a", "x*", "-"},
         "ab\n",
         W + G + W + "a" + Y + W + "b" + G + W + "\n",
         "",
         0},
        {"empty match after a match",
         {"-a", "a*", "-"},
         "ab\n",
         W + G + "a" + W + Y + W + "b" + G + W + "\n",
         "",
         0},
        {"empty line, empty pattern", {"-a", "", "-"}, "\n", W + G + W + "\n", "", 0},
    };
    run_rows(rows);
}

TEST(TrawlexCli, EmptyMatchesCount) {
    // "abc" has three positions and its end, so "x*" matches four times. With -m a line counts
    // once at most, and the empty second line counts too, which gives 2.
    std::vector<CLI_CASE> rows = {
        {"one empty match per position and one at the end",
         {"-c", "x*", "-"},
         "abc\n",
         "      4\n",
         "",
         0},
        {"-m: one per line", {"-c", "-m", "x*", "-"}, "abc\n\n", "      2\n", "", 0},
    };
    run_rows(rows);
}

// Builds the line that -l must write: numbered(2, "z") is six spaces, "2", a tab, "z" and a
// newline.
std::string numbered(unsigned line, const std::string &text) {
    char prefix[16];
    // Even a ten-digit number needs only 12 of the 16 bytes, with the tab and the closing NUL.
    snprintf(prefix, sizeof prefix, "%7u\t", line);
    return prefix + text + "\n";
}

TEST(TrawlexCli, LinePiecesOf500Bytes) {
    // These lengths lie around the cut: 499 bytes and their newline fill one piece of 500, 500
    // bytes push the newline into a piece of its own, and 501 leave "a" and the newline for the
    // second piece.
    std::string a499(499, 'a'), a500(500, 'a'), a501(501, 'a');
    // Each piece takes a line number, so the z line is number 2, 3 and 3 in the first three rows.
    // In the lost match the first piece ends with a and the next starts with b, so neither holds
    // "ab". The last row has 1001 bytes before its newline: pieces of 500, 500 and 1, which -v
    // counts as 3.
    std::vector<CLI_CASE> rows = {
        {"499 bytes is one line",
         {"-l", "", "-"},
         a499 + "\nz\n",
         numbered(1, a499) + numbered(2, "z"),
         "",
         0},
        {"500 bytes and its newline are two lines",
         {"-l", "", "-"},
         a500 + "\nz\n",
         numbered(1, a500) + numbered(2, "") + numbered(3, "z"),
         "",
         0},
        {"501 bytes are two pieces",
         {"-l", "", "-"},
         a501 + "\nz\n",
         numbered(1, a500) + numbered(2, "a") + numbered(3, "z"),
         "",
         0},
        {"a match across the cut is lost", {"-c", "ab", "-"}, a500 + "b\n", "      0\n", "", 0},
        {"pieces are counted as lines by -v",
         {"-c", "-v", "zzz", "-"},
         a501 + a500 + "\n",
         "      3\n",
         "",
         0},
    };
    run_rows(rows);
}

TEST(TrawlexCli, NulBytesCutTheLine) {
    // The length is passed to std::string because its constructor from a plain literal would stop
    // at the NUL. "ab\0cb\n" is searched and shown as "ab", still takes one line number, and the
    // next line is 2. In the last row the input's newline lies behind the NUL and is dropped with
    // the rest, yet "x" ends in a newline: the command writes its own.
    std::vector<CLI_CASE> rows = {
        {"the rest of the piece after NUL is dropped",
         {"-l", "b", "-"},
         std::string("ab\0cb\nb\n", 8),
         numbered(1, "ab") + numbered(2, "b"),
         "",
         0},
        {"a match only after the NUL is not found",
         {"c", "-"},
         std::string("ab\0c\n", 5),
         "",
         "",
         0},
        {"the newline after a NUL stays dropped too",
         {"-v", "q", "-"},
         std::string("x\0\ny\n", 5),
         "x\ny\n",
         "",
         0},
    };
    run_rows(rows);
}

TEST(TrawlexCli, CountsOfSeveralFiles) {
    TEMP_TREE tree;
    // One match in the first line and two in the second, so -c gives 3. Both lines match, so -c -v
    // gives 0 here and 1 for the single line of b.
    tree.file("a", "x\nxx\n");
    tree.file("b", "y\n");
    std::vector<CLI_CASE> rows = {
        {"two count lines with names", {"-c", "x", "a", "b"}, "", "      3 a\n      0 b\n", "", 0},
        {"-F leaves the names out", {"-c", "-F", "x", "a", "b"}, "", "      3\n      0\n", "", 0},
        {"-c -v", {"-c", "-v", "x", "a", "b"}, "", "      0 a\n      1 b\n", "", 0},
    };
    run_rows(rows, tree.root);
}

TEST(TrawlexCli, LongMessagesAreCutAt256Characters) {
    TEMP_TREE tree;
    // The name is 608 characters long, so the message passes the bound wherever the name is cut,
    // and the open fails because the tree is empty.
    std::string path = "missing-" + std::string(600, 'p');
    RUN_SETUP setup;
    setup.cwd = tree.root;
    RUN_RESULT got = run_trawlex({"x", path}, setup);
    // "can't open " and "missing-" take 19 characters, which leaves room for 237 of the 600 p's
    // and none for " for reading". The "trawlex: " in front and the newline are not part of the
    // 256.
    std::string message = ("can't open " + path + " for reading").substr(0, 256);
    // A file that cannot be opened is reported but leaves the status at 0.
    EXPECT_TRUE(same_run(got, "", "trawlex: " + message + "\n", 0));
}

TEST(TrawlexCli, PathsAreNeverFormats) {
    TEMP_TREE tree;
    RUN_SETUP setup;
    setup.cwd = tree.root;
    // The name must come back unchanged in the message; used as a format, its "%s" and "%n" would
    // make printf take arguments that were not passed.
    EXPECT_TRUE(same_run(run_trawlex({"x", "%s%n%x"}, setup), "",
                         "trawlex: can't open %s%n%x for reading\n", 0));
}

}   // namespace
