// fuzz_options.cpp: libFuzzer target: the trawlex command's start-up (option reading,
// glob translation, the -S overrides, compiling the four patterns, the defaults) on
// arbitrary argument vectors, checked against a model of the command line written
// here.
// The command's own main.cpp is compiled into this target with main renamed to
// trawlex_main (a compile definition of this target only), and the functions it
// reaches beyond start-up are replaced at link time by recorders defined below:
// usage and fatal throw instead of ending the process, info records, trawlex and
// trawlex_stream only note the file arguments handed to them. Nothing is read from
// the file system and standard output goes to /dev/null.
// Input: the arguments after the program name, each ended by a NUL.
// Checks: usage, fatal (with its exact message) or a complete start-up exactly as
// the model says; on success every flag holds 0 or 1, the flags and the path-name
// patterns are the model's, and the file arguments are handed on in order ("-" to the
// line search of standard input under the name "stdin"); nothing is handed on before
// a failure; nothing leaks and nothing is written past a buffer (the sanitizers).
// Replayed on fuzz/corpus/fuzz_options and fuzz/regressions/fuzz_options by ctest.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "ere.h"
#include "fuzz_check.h"
#include "glob.h"
#include "options.h"
#include "parallel_walk.h"
#include "pathwalk.h"
#include "report.h"
#include "search.h"

int trawlex_main(int argc, char **argv);

namespace {

constexpr size_t MAX_ARGUMENTS = 16;

// How start-up ended.
enum OUTCOME_KIND { OUTCOME_RUN, OUTCOME_USAGE, OUTCOME_FATAL };

struct OUTCOME {
    OUTCOME_KIND kind = OUTCOME_RUN;
    std::string message;               // fatal's message
    std::vector<std::string> handed;   // "path:<arg>" or "stream:<name>", in order
    // The option state after a complete start-up.
    int shortest = 0, show_line = 0, show_subs = 0, insensitive = 0, negate = 0;
    int count_mode = 0, multiple = 1, insensitive_fn = PLATFORM_INSENSITIVE_FN, recurse = 0;
    int quiet = 0, show_file = 0;
    int colour = 0;   // standard output is not a terminal: off unless -a
    bool include = false, exclude = false, exclude_dir = false;
};

struct ENDED {};   // thrown by usage and fatal

OUTCOME recorded;   // what the command did, filled by the replacements below

// The command line as the model reads it.
OUTCOME model(const std::vector<std::string> &args) {
    OUTCOME m;
    if (args.empty()) return m.kind = OUTCOME_USAGE, m;
    size_t i = 0;
    bool heading_default = true;
    const std::string *texts[3] = {nullptr, nullptr, nullptr};   // include, exclude, dir
    std::string translations[3];
    while (i < args.size() && !args[i].empty() && args[i][0] == '-') {
        const std::string &option = args[i++];
        char letter = option.size() > 1 ? option[1] : '\0';
        if (letter == '-') break;
        const std::string *value = nullptr;
        if (letter != '\0' && std::strchr("nNxXyY", letter) != nullptr) {
            if (i >= args.size()) return m.kind = OUTCOME_USAGE, m;
            value = &args[i++];
        }
        if (letter == 'N' || letter == 'X' || letter == 'Y') {
            int slot = letter == 'N' ? 0 : letter == 'X' ? 1 : 2;
            std::vector<char> buffer(PLATFORM_GLOB_BUFFER);
            if (!glob_to_ere(value->c_str(), buffer.data(), buffer.size())) {
                m.kind = OUTCOME_FATAL;
                m.message =
                    slot == 0 ? "badly formed UNIX pattern glob" : "badly formed UNIX exclude glob";
                return m;
            }
            translations[slot] = buffer.data();
            texts[slot] = &translations[slot];
            continue;
        }
        switch (letter) {
        case 'n': texts[0] = value; break;
        case 'x': texts[1] = value; break;
        case 'y': texts[2] = value; break;
        case 'r': m.recurse = 1; break;
        case 'j': m.insensitive_fn = 1; break;
        case 'J': m.insensitive_fn = 0; break;
        case 'i': m.insensitive = 1; break;
        case 'm': m.multiple = 0; break;
        case 's': m.shortest = 1; break;
        case 'v': m.negate = 1; break;
        case 'c': m.count_mode = 1; break;
        case 'f': m.show_file = 1, heading_default = false; break;
        case 'F': m.show_file = 0, heading_default = false; break;
        case 'l': m.show_line = 1; break;
        case 'S': m.show_subs = 1; break;
        case 'a': m.colour = 1; break;
        case 'A': m.colour = 0; break;
        case 'q': m.quiet = 1; break;
        default: return m.kind = OUTCOME_USAGE, m;
        }
    }
    if (m.show_subs) m.count_mode = m.negate = m.multiple = 0;
    if (i >= args.size()) return m.kind = OUTCOME_USAGE, m;
    const std::string &pattern = args[i++];
    struct {
        const std::string *text;
        int flag;
        const char *message;
    } compiles[] = {
        {&pattern, m.insensitive, "bad extended regular expression (%s)"},
        {texts[0], m.insensitive_fn, "bad pathname extended regular expression (%s)"},
        {texts[1], m.insensitive_fn, "bad exclude filename extended regular expression (%s)"},
        {texts[2], m.insensitive_fn, "bad exclude directory extended regular expression (%s)"},
    };
    for (const auto &c : compiles) {
        if (c.text == nullptr) continue;
        int error = 0;
        ERE *compiled = ere_compile(c.text->c_str(), c.flag ? ERE_NOCASE : 0, &error);
        if (compiled == nullptr) {
            char message[512];
            std::snprintf(message, sizeof message, c.message, ere_error(error));
            m.kind = OUTCOME_FATAL;
            m.message = message;
            return m;
        }
        ere_discard(compiled);
    }
    m.include = texts[0] != nullptr;
    m.exclude = texts[1] != nullptr;
    m.exclude_dir = texts[2] != nullptr;
    if (heading_default) m.show_file = (args.size() - i >= 2 || m.recurse) ? 1 : 0;
    for (; i < args.size(); i++)
        m.handed.push_back(args[i] == "-" ? "stream:stdin" : "path:" + args[i]);
    return m;
}

void reset_options() {
    colour = shortest = show_line = show_subs = insensitive = negate = count_mode = 0;
    multiple = 1;
    insensitive_fn = PLATFORM_INSENSITIVE_FN;
    recurse = quiet = show_file = 0;
    ere = ere_pattern = ere_exclude = ere_exclude_dir = nullptr;
}

bool is_flag(int value) { return value == 0 || value == 1; }

}   // namespace

// ---- Link-time replacements of the command's functions beyond start-up -------------

void usage(void) {
    recorded.kind = OUTCOME_USAGE;
    throw ENDED{};
}

void fatal(const char *format, ...) {
    char message[4096];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    recorded.kind = OUTCOME_FATAL;
    recorded.message = message;
    throw ENDED{};
}

void info(const char *format, ...) {
    (void)format;
    FUZZ_CHECK(!"info is for the path walk only");
}

// The search threads are beyond start-up too: parallel_start leaves parallel_running
// false, so main hands every argument to trawlex or trawlex_stream as in a one-thread run.
void parallel_start(int) {}
void parallel_add_stdin(void) { FUZZ_CHECK(!"no search threads were started"); }
void parallel_finish(void) { FUZZ_CHECK(!"no search threads were started"); }
bool parallel_hold(RECORD_KIND, const char *, size_t) { return false; }
bool parallel_hold_number(OUTPUT_NUMBER, unsigned long *) { return false; }
bool parallel_heading(bool) { return true; }

void trawlex(const char *path) { recorded.handed.push_back(std::string("path:") + path); }

void trawlex_stream(int descriptor, const char *name) {
    FUZZ_CHECK(descriptor == STDIN_FILENO);
    recorded.handed.push_back(std::string("stream:") + name);
}

// ---- The target ------------------------------------------------------------------------

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<std::string> args;
    std::string current;
    for (size_t i = 0; i < size; i++) {
        if (data[i] != 0) {
            current += char(data[i]);
            continue;
        }
        args.push_back(current);
        current.clear();
    }
    if (!current.empty()) args.push_back(current);
    if (args.size() > MAX_ARGUMENTS) return 0;

    std::vector<std::string> copies = args;
    std::vector<char *> argv{const_cast<char *>("trawlex")};
    for (std::string &arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);

    reset_options();
    recorded = OUTCOME{};
    bool include = false, exclude = false, exclude_dir = false;
    try {
        FUZZ_CHECK(trawlex_main(int(argv.size()) - 1, argv.data()) == 0);
        // main has discarded the patterns; the variables still point at them.
        include = ere_pattern != nullptr;
        exclude = ere_exclude != nullptr;
        exclude_dir = ere_exclude_dir != nullptr;
        FUZZ_CHECK(ere != nullptr);
        ere = ere_pattern = ere_exclude = ere_exclude_dir = nullptr;
    } catch (const ENDED &) {
        // Start-up ended: what it compiled is still held (the process would exit now).
        for (ERE *held : {ere, ere_pattern, ere_exclude, ere_exclude_dir})
            if (held != nullptr) ere_discard(held);
        FUZZ_CHECK(recorded.handed.empty());
    }

    OUTCOME expected = model(args);
    FUZZ_CHECK(recorded.kind == expected.kind);
    FUZZ_CHECK(recorded.message == expected.message);
    if (expected.kind != OUTCOME_RUN) return 0;
    FUZZ_CHECK(recorded.handed == expected.handed);
    for (int flag : {colour, shortest, show_line, show_subs, insensitive, negate, count_mode,
                     multiple, insensitive_fn, recurse, quiet, show_file})
        FUZZ_CHECK(is_flag(flag));
    FUZZ_CHECK(colour == expected.colour);
    FUZZ_CHECK(shortest == expected.shortest && show_line == expected.show_line);
    FUZZ_CHECK(show_subs == expected.show_subs && insensitive == expected.insensitive);
    FUZZ_CHECK(negate == expected.negate && count_mode == expected.count_mode);
    FUZZ_CHECK(multiple == expected.multiple && insensitive_fn == expected.insensitive_fn);
    FUZZ_CHECK(recurse == expected.recurse && quiet == expected.quiet);
    FUZZ_CHECK(show_file == expected.show_file);
    FUZZ_CHECK(include == expected.include && exclude == expected.exclude);
    FUZZ_CHECK(exclude_dir == expected.exclude_dir);
    return 0;
}
