// ere_probe.cpp: a command-line driver for debugging the ere engine: compiles one
// pattern, applies one match operation to one text and prints the match and its
// sub-expression record.
//
// Usage: ere_probe [-i] [-s] [-x] [-n] OPERATION PATTERN TEXT [OFFSET]
//   OPERATION  match  ere_match at OFFSET (default 0): is there a match starting there?
//              fwd    ere_match_fwd from OFFSET (default 0): the leftmost match
//              bwd    ere_match_bwd over the first OFFSET bytes (default: all of TEXT):
//                     the match that ends furthest right
//   -i  compile with ERE_NOCASE and fold TEXT to lower case, as a caller must
//   -s  match flag ERE_SHORTEST       -x  match flag ERE_STOP_AT_FINISH
//   -n  ask for no sub-expression record (the call a search without records makes)
// Output, one item a line: "start S length L "TEXT"" (or "no match"), then, unless -n,
// "subs N" and one line "\K offset O length L "TEXT"" per recorded sub-expression.
// Exit status: 0 on a match, 1 on none, 2 for a bad command line or pattern.
// Example: ere_probe fwd '(a|ab)(b?)' 'xab'  prints  start 1 length 2 "ab" / subs 2 /
//          \1 offset 1 length 1 "a" / \2 offset 2 length 1 "b".
// Tested by the ere_probe.* smoke tests in tools/CMakeLists.txt; the library behind it
// by the ere test suites.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ere.h"

namespace {

int usage() {
    std::fputs("usage: ere_probe [-i] [-s] [-x] [-n] match|fwd|bwd PATTERN TEXT [OFFSET]\n",
               stderr);
    return 2;
}

void print_piece(const char *text, int offset, int length) {
    std::printf("offset %d length %d \"%.*s\"\n", offset, length, length, text + offset);
}

}   // namespace

int main(int argc, char **argv) {
    int compile_flags = 0, match_flags = 0;
    bool want_record = true;
    int arg = 1;
    for (; arg < argc && argv[arg][0] == '-' && argv[arg][1] != '\0'; arg++) {
        for (const char *o = argv[arg] + 1; *o != '\0'; o++) {
            switch (*o) {
            case 'i': compile_flags |= ERE_NOCASE; break;
            case 's': match_flags |= ERE_SHORTEST; break;
            case 'x': match_flags |= ERE_STOP_AT_FINISH; break;
            case 'n': want_record = false; break;
            default: return usage();
            }
        }
    }
    if (argc - arg != 3 && argc - arg != 4) return usage();
    std::string operation = argv[arg];
    const char *pattern = argv[arg + 1];
    std::string text = argv[arg + 2];
    if (compile_flags & ERE_NOCASE)
        for (char &c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    int text_length = int(text.size());
    int offset = operation == "bwd" ? text_length : 0;
    if (argc - arg == 4) {
        char *end = nullptr;
        long value = std::strtol(argv[arg + 3], &end, 10);
        if (*end != '\0' || value < 0 || value > text_length) {
            std::fprintf(stderr, "ere_probe: offset must lie between 0 and %d\n", text_length);
            return 2;
        }
        offset = int(value);
    }

    int error = 0;
    ERE *ere = ere_compile(pattern, compile_flags, &error);
    if (ere == nullptr) {
        std::fprintf(stderr, "ere_probe: %s (code %d)\n", ere_error(error), error);
        return 2;
    }
    ERE_SUBS subs{};
    ERE_SUBS *record = want_record ? &subs : nullptr;
    int start = 0, length = 0, found = 0;
    if (operation == "match") {
        length = ere_match(ere, match_flags, text.c_str(), offset, record);
        start = offset;
        found = length >= 0;
    } else if (operation == "fwd") {
        found = ere_match_fwd(ere, match_flags, text.c_str(), offset, &start, &length, record);
    } else if (operation == "bwd") {
        found = ere_match_bwd(ere, match_flags, text.c_str(), offset, &start, &length, record);
    } else {
        ere_discard(ere);
        return usage();
    }
    ere_discard(ere);

    if (!found) {
        std::puts("no match");
        return 1;
    }
    std::printf("start %d length %d \"%.*s\"\n", start, length, length, text.c_str() + start);
    if (want_record) {
        std::printf("subs %d\n", subs.count);
        for (int i = 0; i < subs.count; i++) {
            std::printf("\\%d ", i + 1);
            print_piece(text.c_str(), subs.sub[i].offset, subs.sub[i].length);
        }
    }
    return 0;
}
