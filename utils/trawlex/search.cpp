// search.cpp: trawlex_stream, the line loop of one stream: takes each piece from the
// reader as a line, passes over the pieces that cannot match, folds a copy under -i,
// finds the matches, counts them, and hands what is to be printed to the printer; a
// read error is reported when the stream ends. A stream that is the output file is
// not searched.
// Exported: trawlex_stream, trawlex_stream_file, trawlex_stream_part, stream_is_output, match_must_be_complete,
// fold_copy, tolower_str (search.h).
// Invariants: the reader (whose block holds each line in place), the folded copy, the
// spans and the sub-expression record live in the frame of trawlex_stream; offsets found
// in the folded copy are used on the line, since folding never changes a length. Every
// search is given the whole line and an offset into it, so anchors and word tests see the
// line as a whole. The option state is only read. A part of a file is searched as if it
// were the whole stream: its line numbers and count start from 0 (output_number counts
// them on from the parts before).
// Tested by trawlex_cli_test.cpp, trawlex_input_test.cpp and trawlex_parallel_test.cpp.
#include "search.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ere_block.h"
#include "options.h"
#include "output.h"
#include "parallel_walk.h"
#include "printer.h"
#include "reader.h"
#include "report.h"
#include "skip.h"

namespace {
constexpr size_t LINE_BUFFER_SIZE = PLATFORM_PIECE_SIZE + 1;
// Each search starts past the start of the match before, so a line of n bytes has at
// most n + 1 matches (an empty one at every place).
constexpr size_t SPAN_CAPACITY = PLATFORM_PIECE_SIZE + 1;

// The first match of the line, with its record when subs is not null; fills span and
// returns true when there is one, else returns false and leaves it alone. literal: as
// for line_matches.
bool first_match(const char *text, int length, int literal, PRINT_SPAN *span, ERE_SUBS *subs) {
    int match_start = 0;
    int match_length = 0;
    int found = ere_line_first_match(ere, shortest ? ERE_SHORTEST : 0, text, length, literal,
                                     &match_start, &match_length, subs);
    match_must_be_complete(ere);
    if (!found) return false;
    span->start = match_start;
    span->end = match_start + match_length;
    return true;
}

// Whether the line has a match, for the cases where nothing more counts, which the
// library answers faster; literal: where the block search saw the first required literal
// start in the line, SKIP_PIECE_MATCHES when it found the line to match, or -1.
bool line_matches(const char *text, int length, int literal) {
    if (literal == SKIP_PIECE_MATCHES) return true;
    int found =
        ere_line_matches_at_literal(ere, shortest ? ERE_SHORTEST : 0, text, length, literal);
    match_must_be_complete(ere);
    return found != 0;
}

// One line searched for its matches and printed unless -c; returns how many count.
unsigned long search_line(PRINTER *printer, const char *line, const char *text, int length,
                          int literal, unsigned long line_number, ERE_SUBS *subs,
                          PRINT_SPAN *spans) {
    // Counting one match per line, or printing a line without highlights or
    // sub-expressions, needs only whether the line matches.
    if (count_mode ? !multiple : !colour && subs == nullptr) {
        if (!line_matches(text, length, literal)) return 0;
        if (!count_mode) printer_plain_line(printer, line_number, line, length);
        return 1;
    }
    // Every match of the line (not under -S, which clears multiple): the search starts
    // again at the end of each match, or one byte further after an empty one, until it
    // finds none or passes the line's end; the library finds them all in one pass.
    int count = 0;
    if (multiple) {
        count = ere_line_matches_all(ere, shortest ? ERE_SHORTEST : 0, text, length, spans,
                                     static_cast<int>(SPAN_CAPACITY));
        match_must_be_complete(ere);
    } else {
        count = first_match(text, length, literal, &spans[0], subs) ? 1 : 0;
    }
    if (count == 0) return 0;
    if (!count_mode) printer_matched_line(printer, line_number, line, length, spans, count, subs);
    return static_cast<unsigned long>(count);
}
}   // namespace

void match_must_be_complete(const ERE *pattern) {
    int code = ere_match_error(pattern);
    if (code == 0) return;
    if (parallel_running) parallel_wait_for_turn();   // what comes before is written first
    output_flush();
    fatal("%s", ere_error(code));
}

void fold_copy(char *to, const char *from, size_t length) {
    size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: 0x20 is added where a byte lies in "A" to "Z" (compared as
    // signed bytes, so bytes from 128 up, negative, never do).
    const __m128i below_a = _mm_set1_epi8('A' - 1), above_z = _mm_set1_epi8('Z' + 1);
    const __m128i case_bit = _mm_set1_epi8(0x20);
    for (; length - i >= 16; i += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i));
        __m128i upper =
            _mm_and_si128(_mm_cmpgt_epi8(bytes, below_a), _mm_cmpgt_epi8(above_z, bytes));
        bytes = _mm_add_epi8(bytes, _mm_and_si128(upper, case_bit));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i), bytes);
    }
#endif
    for (; i < length; i++)
        to[i] = from[i] >= 'A' && from[i] <= 'Z' ? static_cast<char>(from[i] - 'A' + 'a') : from[i];
}

char *tolower_str(char *text) {
    fold_copy(text, text, strlen(text));
    return text;
}

bool stream_is_output(int descriptor, const char *name) {
    if (!output_is_file_of(descriptor)) return false;
    if (!quiet) info("can't search %s: it is the output", name);
    return true;
}

namespace {
// The line loop over what the reader hands out, the message of a read error, and the
// count line of -c when `last` (the stream's end) or after a read error (which ends the
// file there); returns the pieces read (kept under -l and -v), the count and whether a
// read error ended it.
STREAM_TALLY search_lines(LINE_READER &reader, const char *name, bool last) {
    char folded[LINE_BUFFER_SIZE];
    PRINT_SPAN spans[SPAN_CAPACITY];
    ERE_SUBS record;
    ERE_SUBS *subs = show_subs ? &record : nullptr;
    unsigned long line_number = 0;
    unsigned long count = 0;
    PRINTER printer;
    printer_start(&printer, name);

    // Pieces that end before the first place where the pattern can touch the buffered
    // bytes hold no match: they are counted, not searched (not when -v prints them).
    // Without -l and -v nothing needs their number, and they are passed over uncounted
    // (line_number is then not kept).
    bool may_skip = !negate || count_mode;
    bool count_skipped = negate || show_line;
    for (;;) {
        int literal = -1;   // what skip_to_candidate knows of the next piece
        if (may_skip) {
            unsigned long skipped = 0;
            literal =
                skip_to_candidate(&reader, ere, insensitive, count_skipped ? &skipped : nullptr);
            line_number += skipped;
            if (negate) count += skipped;
        }
        char *line = nullptr;
        int length = 0;
        if (!reader_next_line(&reader, &line, &length)) break;
        line_number++;
        const char *text = line;
        if (insensitive) {
            fold_copy(folded, line, static_cast<size_t>(length));
            folded[length] = '\0';
            text = folded;
        }
        if (!negate) {
            count += search_line(&printer, line, text, length, literal, line_number, subs, spans);
        } else if (!line_matches(text, length, literal)) {
            count++;
            if (!count_mode) printer_plain_line(&printer, line_number, line, length);
        }
    }
    // A read error ends the stream as its end does, and is reported as a file that cannot
    // be opened is; what was read before it has been searched and counted.
    if (reader_error(&reader) != 0 && !quiet)
        info("can't read %s: %s", name, strerror(reader_error(&reader)));
    bool failed = reader_error(&reader) != 0;
    if (count_mode && (last || failed)) printer_count(&printer, count);
    return STREAM_TALLY{line_number, count, failed};
}
}   // namespace

void trawlex_stream(int descriptor, const char *name) {
    trawlex_stream_file(descriptor, name, nullptr);
}

void trawlex_stream_file(int descriptor, const char *name, const FILE_FACTS *facts) {
    if (stream_is_output(descriptor, name)) return;
    LINE_READER reader;
    if (facts != nullptr)
        reader_open_known(&reader, descriptor, output_flush, facts->regular, facts->size);
    else
        reader_open(&reader, descriptor, output_flush);
    search_lines(reader, name, true);
}

STREAM_TALLY trawlex_stream_part(int descriptor, const char *name, long long start,
                                 long long stop) {
    LINE_READER reader;
    reader_open_range(&reader, descriptor, start, stop);
    return search_lines(reader, name, stop < 0);
}
