// search.cpp: trawlex_stream, the line search of one stream and everything it
// prints: headings, line numbers, lines with their matches highlighted, counts and
// sub-expression lines.
// Exported: trawlex_stream, tolower_str (search.h).
// Invariants: the reader (whose block holds each line in place), the folded copy and
// the sub-expression record live in the frame of trawlex_stream; offsets found in the
// folded copy are used on the line, since folding never changes a length. Every search
// is given the whole line and an offset into it, so anchors and word tests see the line
// as a whole. The option state is only read.
// Tested by trawlex_cli_test.cpp.
#include "search.h"

#include <cstdio>
#include <cstring>

#include "colour.h"
#include "ere_block.h"
#include "options.h"
#include "output.h"
#include "reader.h"

namespace {
constexpr size_t LINE_BUFFER_SIZE = PLATFORM_PIECE_SIZE + 1;

// One search of the line from offset position; sets start and end (one past the
// match) and returns 1 when there is a match, else returns 0 and leaves them alone.
int matches(const char *text, int position, int *start, int *end, ERE_SUBS *subs) {
    int match_start = 0;
    int match_length = 0;
    if (!ere_match_fwd(ere, shortest ? ERE_SHORTEST : 0, text, position, &match_start,
                       &match_length, subs))
        return 0;
    *start = match_start;
    *end = match_start + match_length;
    return 1;
}

void show(const char *bytes, int length) { output_bytes(bytes, static_cast<size_t>(length)); }

void file_prefix(const char *name) {
    if (!show_file) return;
    output_string("\n--- ");
    colour_file_prefix();
    output_string(name);
    colour_normal();
    output_string(" ---\n\n");
}

// The number right-aligned in 7 columns and a tab, as printf's "%7lu\t" (which costs
// more than the rest of a printed line).
void line_prefix(unsigned long number) {
    if (!show_line) return;
    char text[32];
    char *first = text + sizeof text - 1;
    *first = '\t';
    do {
        *--first = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    while (first > text + sizeof text - 8) *--first = ' ';
    colour_num_prefix();
    output_bytes(first, static_cast<size_t>(text + sizeof text - first));
    colour_normal();
}

void count_line(unsigned long count, const char *name) {
    char text[32];
    int length = snprintf(text, sizeof text, "%7lu", count);
    output_bytes(text, static_cast<size_t>(length));
    if (show_file) {
        output_string(" ");
        output_string(name);
    }
    output_string("\n");
}

void sub_lines(const char *line, const ERE_SUBS *subs) {
    for (int i = 0; i < subs->count; i++) {
        char text[32];
        int length = snprintf(text, sizeof text, "\t\\%u=", static_cast<unsigned>(i + 1));
        output_bytes(text, static_cast<size_t>(length));
        colour_match(1);
        show(line + subs->sub[i].offset, subs->sub[i].length);
        colour_normal();
        output_string("\n");
    }
}

// Whether the line has a match, for the cases where nothing more counts, which the
// library answers faster; literal: where the block search saw the first required literal
// start in the line, or -1.
bool line_matches(const char *text, int length, int literal) {
    return ere_line_matches_at_literal(ere, shortest ? ERE_SHORTEST : 0, text, length, literal);
}

// One line that is printed when it has no match (-v); returns the new count.
unsigned long search_negated(const char *line, const char *text, int length, int literal,
                             unsigned long line_number, unsigned long count, const char *name) {
    if (line_matches(text, length, literal)) return count;
    if (count_mode) return count + 1;
    if (count == 0) file_prefix(name);
    line_prefix(line_number);
    show(line, length);
    output_string("\n");
    return count + 1;
}

// One line searched for its matches; returns the new count.
unsigned long search_line(const char *line, const char *text, int length, int literal,
                          unsigned long line_number, unsigned long count, const char *name,
                          ERE_SUBS *subs) {
    // Counting one match per line, or printing a line without highlights or
    // sub-expressions, needs only whether the line matches.
    if (count_mode ? !multiple : !colour && subs == nullptr) {
        if (!line_matches(text, length, literal)) return count;
        if (!count_mode) {
            if (count == 0) file_prefix(name);
            line_prefix(line_number);
            show(line, length);
            output_string("\n");
        }
        return count + 1;
    }
    int start = 0;
    int end = 0;
    if (!matches(text, 0, &start, &end, subs)) return count;
    if (!count_mode) {
        if (count == 0) file_prefix(name);
        line_prefix(line_number);
        show(line, start);
        colour_match(0);
        show(line + start, end - start);
        colour_normal();
    }
    count++;
    if (multiple) {
        int highlight = 0;
        for (;;) {
            int previous_end = end;
            // After an empty match the next search starts one byte further, so the
            // search moves on; past the end of the line there is nothing to find.
            int position = start == end ? end + 1 : end;
            if (position > length) break;
            if (!matches(text, position, &start, &end, nullptr)) break;
            count++;
            if (count_mode) continue;
            show(line + previous_end, start - previous_end);
            colour_match(++highlight);
            show(line + start, end - start);
            colour_normal();
        }
    }
    if (!count_mode) {
        show(line + end, length - end);
        output_string("\n");
    }
    if (subs != nullptr) sub_lines(line, subs);
    return count;
}
}   // namespace

char *tolower_str(char *text) {
    for (char *p = text; *p != '\0'; p++)
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
    return text;
}

void trawlex_stream(int descriptor, const char *name) {
    char folded[LINE_BUFFER_SIZE];
    ERE_SUBS record;
    ERE_SUBS *subs = show_subs ? &record : nullptr;
    unsigned long line_number = 0;
    unsigned long count = 0;

    LINE_READER reader;
    reader_open(&reader, descriptor, output_flush);
    // Pieces that end before the first place where the pattern can touch the buffered
    // bytes hold no match: they are counted, not searched (not when -v prints them).
    // Without -l and -v nothing needs their number, and they are passed over uncounted
    // (line_number is then not kept).
    bool may_skip = !negate || count_mode;
    bool count_skipped = negate || show_line;
    for (;;) {
        // The candidate's offset in the next piece (which starts at the reader's start
        // even if the block is refilled), or -1.
        int literal = -1;
        if (may_skip) {
            const char *first = reader.block + reader.start;
            size_t buffered = reader.end - reader.start;
            const char *candidate = ere_block_candidate(ere, first, buffered, insensitive);
            const char *limit = candidate ? candidate : first + buffered;
            if (count_skipped) {
                unsigned long skipped = reader_skip_before(&reader, limit);
                line_number += skipped;
                if (negate) count += skipped;
            } else {
                reader_jump_before(&reader, limit);
            }
            if (candidate) literal = static_cast<int>(candidate - (reader.block + reader.start));
        }
        char *line = nullptr;
        int length = 0;
        if (!reader_next_line(&reader, &line, &length)) break;
        line_number++;
        const char *text = line;
        if (insensitive) {
            memcpy(folded, line, static_cast<size_t>(length) + 1);
            text = tolower_str(folded);
        }
        if (negate)
            count = search_negated(line, text, length, literal, line_number, count, name);
        else
            count = search_line(line, text, length, literal, line_number, count, name, subs);
    }
    if (count_mode) count_line(count, name);
}
