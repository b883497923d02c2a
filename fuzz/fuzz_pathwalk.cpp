// fuzz_pathwalk.cpp: libFuzzer target: the path walk of the trawlex command (trawlex,
// pathwalk.cpp, alone or handing files to the threads of parallel_walk.cpp) over a
// small tree that the input builds in a temporary directory,
// with the command's own line search and messages, checked against a plain recursive
// model of the walk written here.
// Input: byte 0: bit 0 set leaves -r off, bit 1 is -q, bit 2 -j, bit 3 ends the
// starting path with "/", bits 4-7 n pad the starting path with slashes so that 4n
// characters are left below the path limit (n = 0: no padding). Byte 1: two bits each
// for the include, file-exclude and directory-exclude patterns (1 an expression, 2 a
// glob, else none), bit 6 names a missing path after the tree, bit 7 takes byte 2:
// bit 3 lets the walk open only bits 0-2 more descriptors than the process holds, bits
// 4-5 n > 0 search with n + 1 threads (the parallel walk; no descriptor limit then,
// since the search threads hold descriptors of their own). Then the patterns, each
// ended by a NUL, then up to MAX_ENTRIES entries of four bytes: kind (bit 7: name the
// entry on the command line too), parent directory, name, and an argument.
// The tree: directories, files of 0 to 3 lines, a mode-000 file, mode-000 directories,
// directories that can be read but not searched (0600) or searched but not read
// (0100), symbolic links to any earlier entry (ancestors too, so loops that run to the
// path limit), dangling and self-referring links, a link to /dev/null, and sockets,
// whose type has the directory bit, so that listing them fails with "not a directory".
// Permissions bind root too: the walk and the model run without CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH in the effective set. No FIFOs: opening one blocks the walk.
// Standard error is the capture file while the walk runs: sanitizer reports are sent
// to the real one, but a timeout's report is lost there (replay the input to see it).
// Running out of descriptors makes listings fail with "out of resource" and files with
// "can't open".
// Checks: the walk's standard output (one count line per searched file, as -c with
// names) and its messages on standard error, captured together in order, are byte for
// byte the model's; the walk leaves no descriptor open. The model lists directories
// with opendir and readdir, in the order they give, as the walk must. Inputs whose
// walk would pass MAX_VISITS paths, and patterns with back-references, are skipped.
// Replayed on fuzz/corpus/fuzz_pathwalk and fuzz/regressions/fuzz_pathwalk by ctest.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "ere.h"
#include "fuzz_check.h"
#include "glob.h"
#include "options.h"
#include "output.h"
#include "parallel_walk.h"
#include "pathwalk.h"

// The sanitizers' report descriptor, where they are linked in: their reports go to the
// real standard error while the walk's goes to the capture file.
extern "C" void __sanitizer_set_report_fd(void *fd) __attribute__((weak));

namespace {

constexpr size_t MAX_ENTRIES = 12;
constexpr size_t MAX_PATTERN = 16;         // bytes of a path-name pattern
constexpr int MAX_VISITS = 400;            // paths the model may look at
constexpr size_t MESSAGE_CAPACITY = 256;   // characters of a message; info cuts it there

// Names of the entries: plain, folded, hidden, ending in a backslash (the joining rule
// tests both separators), glob and expression characters, a high byte, a newline,
// and one long enough to meet the path limit.
const char *const names[] = {
    "a",   "b",   "A",     "B",      "ab",  "a.c",    "b.h",   ".x",
    "x\\", "\\",  "-",     "[a]",    "a b", "\xe9",   "ab\n",  "*",
    "C.C", "...", "a.c.c", "bb.bbb", "aB",  "x y.h~", "(a|b)", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
};
constexpr size_t N_NAMES = sizeof names / sizeof names[0];

enum ENTRY_KIND {
    ENTRY_DIRECTORY,        // mode 0755
    ENTRY_FILE,             // argument % 4 lines of "x"
    ENTRY_FILE_LOCKED,      // a file of one line, mode 000
    ENTRY_DIR_LOCKED,       // mode 000
    ENTRY_DIR_UNSEARCHED,   // mode 0600: listed, but its entries cannot be looked at
    ENTRY_DIR_UNREAD,       // mode 0100: its entries can be looked at, not listed
    ENTRY_LINK,             // to the earlier entry argument % entries
    ENTRY_LINK_BROKEN,      // argument bit 0: to itself, else to a missing name
    ENTRY_SOCKET,           // made with mknod
    ENTRY_LINK_NULL,        // to /dev/null
    ENTRY_KINDS
};

// A directory whose mode is lowered once the tree is complete.
struct RESTRICTED {
    std::string path;   // below the temporary directory
    mode_t mode;
};

struct BYTES {
    const uint8_t *data;
    size_t size;
    size_t at;
};

int take(BYTES *in) { return in->at < in->size ? in->data[in->at++] : 0; }

// The text up to the next NUL (or the end); false when it is longer than limit.
bool take_text(BYTES *in, size_t limit, std::string *text) {
    text->clear();
    while (in->at < in->size && in->data[in->at] != 0) text->push_back(char(in->data[in->at++]));
    if (in->at < in->size) in->at++;
    return text->size() <= limit;
}

// Turns the permission-overriding capabilities of the effective set off or back on
// (from the permitted set); without them root meets permissions as any user does.
void set_overrides(bool on) {
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0) return;
    unsigned bits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    data[0].effective =
        on ? data[0].effective | (bits & data[0].permitted) : data[0].effective & ~bits;
    FUZZ_CHECK(syscall(SYS_capset, &header, data) == 0);
}

// ---- The model -----------------------------------------------------------------------

struct MODEL {
    ERE *include, *exclude, *exclude_dir;
    bool recurse, quiet, fold;
    std::string out;   // count lines and messages, in order
    int visits = 0;
};

// A pattern selects a name when its longest match from the first byte is all of it.
bool selects(ERE *pattern, const std::string &name) {
    int length = ere_match(pattern, 0, name.c_str(), 0, nullptr);
    return length >= 0 && size_t(length) == name.size();
}

void say(MODEL *m, std::string message) {
    if (m->quiet) return;
    if (message.size() > MESSAGE_CAPACITY) message.resize(MESSAGE_CAPACITY);
    m->out += "trawlex: " + message + "\n";
}

// The listing failure's message, from opendir's errno.
const char *listing_failure(int error) {
    switch (error) {
    case ENOENT: return "not found";
    case ENOMEM: return "out of memory";
    case EACCES: return "access denied";
    case ENOTDIR: return "not a directory";
    case EMFILE:
    case ENFILE: return "out of resource";
    default: return "general error";
    }
}

void model_walk(MODEL *m, const std::string &path) {
    if (++m->visits > MAX_VISITS) return;
    size_t separator = path.rfind(PLATFORM_SEPARATOR);
    std::string base = separator == std::string::npos ? path : path.substr(separator + 1);
    if (m->fold)
        for (char &c : base)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    struct stat status;
    if (stat(path.c_str(), &status) == 0 && (status.st_mode & 040000) != 0) {
        if (m->exclude_dir != nullptr && selects(m->exclude_dir, base)) return;
        if (!m->recurse) return;
        DIR *listing = opendir(path.c_str());
        if (listing == nullptr) {
            say(m, "can't open " + path + ": " + listing_failure(errno));
            return;
        }
        bool ends_in_separator = !path.empty() && (path.back() == '/' || path.back() == '\\');
        while (const dirent *entry = readdir(listing)) {
            std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            if (path.size() + 1 + name.size() > PLATFORM_PATH_LIMIT) {
                say(m, "pathname too long");
                continue;
            }
            model_walk(m, path + (ends_in_separator ? "" : "/") + name);
        }
        closedir(listing);
        return;
    }
    if (m->exclude != nullptr && selects(m->exclude, base)) return;
    if (m->include != nullptr && !selects(m->include, base)) return;
    int file = open(path.c_str(), O_RDONLY);
    if (file < 0) {
        say(m, "can't open " + path + " for reading");
        return;
    }
    unsigned long lines = 0;   // every line of a file here is "x": one match each
    char block[256];
    ssize_t got;
    while ((got = read(file, block, sizeof block)) > 0)
        for (ssize_t i = 0; i < got; i++) lines += block[i] == '\n';
    close(file);
    char count[32];
    std::snprintf(count, sizeof count, "%7lu ", lines);
    m->out += count + path + "\n";
}

// ---- The tree --------------------------------------------------------------------------

std::string temporary;     // the directory of this process, holding tree/ and out
int capture = -1;          // standard output and standard error of the walk
rlimit descriptor_limit;   // the process's own

void remove_temporary() {
    std::error_code ignored;
    std::filesystem::remove_all(temporary, ignored);
}

void start_up() {
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/fuzz_pathwalk.XXXXXX";
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
    temporary = pattern;
    std::atexit(remove_temporary);
    capture = open((temporary + "/out").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    FUZZ_CHECK(capture >= 0);
    FUZZ_CHECK(getrlimit(RLIMIT_NOFILE, &descriptor_limit) == 0);
    int error = 0;
    ere = ere_compile("x", 0, &error);
    FUZZ_CHECK(ere != nullptr);
}

bool is_directory_kind(int kind) {
    return kind == ENTRY_DIRECTORY || kind == ENTRY_DIR_LOCKED || kind == ENTRY_DIR_UNSEARCHED ||
           kind == ENTRY_DIR_UNREAD;
}

// Builds the entry at `at` (below the temporary directory); false when it cannot be
// made (a name taken twice in one directory).
bool make_entry(int kind, const std::string &at, int argument,
                const std::vector<std::string> &entries, std::vector<RESTRICTED> *restricted) {
    std::string full = temporary + "/" + at;
    switch (kind) {
    case ENTRY_DIRECTORY: return mkdir(full.c_str(), 0755) == 0;
    case ENTRY_DIR_LOCKED:
    case ENTRY_DIR_UNSEARCHED:
    case ENTRY_DIR_UNREAD:
        if (mkdir(full.c_str(), 0755) != 0) return false;
        restricted->push_back({at, mode_t(kind == ENTRY_DIR_LOCKED       ? 0
                                          : kind == ENTRY_DIR_UNSEARCHED ? 0600
                                                                         : 0100)});
        return true;
    case ENTRY_FILE:
    case ENTRY_FILE_LOCKED: {
        int file =
            open(full.c_str(), O_WRONLY | O_CREAT | O_EXCL, kind == ENTRY_FILE_LOCKED ? 0 : 0644);
        if (file < 0) return false;
        int lines = kind == ENTRY_FILE_LOCKED ? 1 : argument % 4;
        for (int i = 0; i < lines; i++) FUZZ_CHECK(write(file, "x\n", 2) == 2);
        close(file);
        return true;
    }
    case ENTRY_LINK: {
        const std::string &target = entries[size_t(argument) % entries.size()];
        return symlink((temporary + "/" + target).c_str(), full.c_str()) == 0;
    }
    case ENTRY_LINK_BROKEN: {
        std::string name = at.substr(at.rfind('/') + 1);
        return symlink(argument & 1 ? name.c_str() : "missing", full.c_str()) == 0;
    }
    case ENTRY_SOCKET: return mknod(full.c_str(), S_IFSOCK | 0644, 0) == 0;
    case ENTRY_LINK_NULL: return symlink("/dev/null", full.c_str()) == 0;
    }
    return false;
}

// Whether the expression may hold a back-reference: those are matched by the
// exhaustive walk of the library, whose time on '.*.*.*.*\1' and a name of thirty
// bytes is out of all proportion to the path walk this target is about.
bool has_back_reference(const std::string &text) {
    for (size_t i = 0; i + 1 < text.size(); i++) {
        if (text[i] != '\\') continue;
        if (text[i + 1] >= '1' && text[i + 1] <= '9') return true;
        i++;
    }
    return false;
}

// A compiled path-name pattern of the given kind, or null for none; false when the
// text is no pattern (the command would have ended with a message) or is skipped.
bool path_pattern(int kind, BYTES *in, bool fold, ERE **pattern) {
    *pattern = nullptr;
    if (kind != 1 && kind != 2) return true;
    std::string text;
    if (!take_text(in, MAX_PATTERN, &text)) return false;
    std::vector<char> translation(PLATFORM_GLOB_BUFFER);
    if (kind == 2) {
        if (!glob_to_ere(text.c_str(), translation.data(), translation.size())) return false;
        text = translation.data();
    }
    if (has_back_reference(text)) return false;
    int error = 0;
    *pattern = ere_compile(text.c_str(), fold ? ERE_NOCASE : 0, &error);
    return *pattern != nullptr;
}

// The lowest descriptor not in use.
int lowest_free_descriptor() {
    int probe = fcntl(capture, F_DUPFD, 0);
    FUZZ_CHECK(probe >= 0);
    close(probe);
    return probe;
}

// Leaves room for `room` more descriptors (none taken above the lowest free one), or,
// with room < 0, gives the process its own limit back.
void limit_descriptors(int room) {
    rlimit limit = descriptor_limit;
    if (room >= 0) limit.rlim_cur = rlim_t(lowest_free_descriptor() + room);
    FUZZ_CHECK(setrlimit(RLIMIT_NOFILE, &limit) == 0);
}

void report_to(int descriptor) {
    if (__sanitizer_set_report_fd != nullptr)
        __sanitizer_set_report_fd(reinterpret_cast<void *>(intptr_t(descriptor)));
}

// Everything written to the capture file since it was emptied.
std::string captured() {
    std::string got;
    char block[4096];
    ssize_t length;
    FUZZ_CHECK(lseek(capture, 0, SEEK_SET) == 0);
    while ((length = read(capture, block, sizeof block)) > 0) got.append(block, size_t(length));
    return got;
}

void discard(ERE *pattern) {
    if (pattern != nullptr) ere_discard(pattern);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (temporary.empty()) start_up();
    BYTES in = {data, size, 0};
    int options = take(&in);
    int patterns = take(&in);
    int extra = patterns & 0x80 ? take(&in) : 0;
    int threads = (extra >> 4) & 3 ? ((extra >> 4) & 3) + 1 : 1;
    int descriptor_room = threads == 1 && (extra & 8) ? extra & 7 : -1;   // what it may open
    MODEL m = {};
    m.recurse = (options & 1) == 0;
    m.quiet = (options & 2) != 0;
    m.fold = (options & 4) != 0;
    bool include_ok = path_pattern(patterns & 3, &in, m.fold, &m.include);
    bool exclude_ok = include_ok && path_pattern((patterns >> 2) & 3, &in, m.fold, &m.exclude);
    bool dir_ok = exclude_ok && path_pattern((patterns >> 4) & 3, &in, m.fold, &m.exclude_dir);
    if (!dir_ok) {
        discard(m.include), discard(m.exclude), discard(m.exclude_dir);
        return 0;
    }

    // The tree, below the temporary directory as "tree".
    std::vector<std::string> entries = {"tree"};   // paths below the temporary directory
    std::vector<size_t> directories = {0};
    std::vector<RESTRICTED> restricted;
    std::vector<std::string> starts;
    FUZZ_CHECK(mkdir((temporary + "/tree").c_str(), 0755) == 0);
    for (size_t i = 0; i < MAX_ENTRIES && in.at < in.size; i++) {
        int kind_byte = take(&in);
        const std::string &parent = entries[directories[size_t(take(&in)) % directories.size()]];
        std::string at = parent + "/" + names[size_t(take(&in)) % N_NAMES];
        int argument = take(&in);
        int kind = (kind_byte & 0x7f) % ENTRY_KINDS;
        if (!make_entry(kind, at, argument, entries, &restricted)) continue;
        entries.push_back(at);
        if (is_directory_kind(kind)) directories.push_back(entries.size() - 1);
        if (kind_byte & 0x80) starts.push_back(temporary + "/" + at);
    }
    // Deepest first, so that each directory is still searchable when its mode is set.
    for (size_t i = restricted.size(); i-- > 0;)
        FUZZ_CHECK(chmod((temporary + "/" + restricted[i].path).c_str(), restricted[i].mode) == 0);

    // The first path: the tree, padded with slashes to leave 4n characters.
    std::string root = temporary + "/tree";
    if (options & 8) root += "/";
    size_t path_room = size_t(options >> 4) * 4;
    if (path_room > 0 && root.size() + path_room < PLATFORM_PATH_LIMIT)
        root.insert(temporary.size(), PLATFORM_PATH_LIMIT - path_room - root.size(), '/');
    starts.insert(starts.begin(), root);
    if (patterns & 0x40) starts.push_back(temporary + "/missing");

    // The model, then the walk, under the same permissions, descriptor limit and
    // standard error (the capture file, as standard output is).
    FUZZ_CHECK(ftruncate(capture, 0) == 0 && lseek(capture, 0, SEEK_SET) == 0);
    int free_before = lowest_free_descriptor();
    int saved_stderr = dup(STDERR_FILENO);
    FUZZ_CHECK(saved_stderr >= 0);
    FUZZ_CHECK(dup2(capture, STDERR_FILENO) == STDERR_FILENO);
    report_to(saved_stderr);
    set_overrides(false);
    if (descriptor_room >= 0) limit_descriptors(descriptor_room);
    for (const std::string &start : starts) model_walk(&m, start);
    bool walked = m.visits <= MAX_VISITS;
    if (walked) {
        recurse = m.recurse, quiet = m.quiet, insensitive_fn = m.fold;
        ere_pattern = m.include, ere_exclude = m.exclude, ere_exclude_dir = m.exclude_dir;
        count_mode = show_file = 1;
        output_testing_set_descriptor(capture, true);
        if (threads > 1) parallel_start(threads);
        for (const std::string &start : starts) trawlex(start.c_str());
        if (parallel_running) parallel_finish();
        output_flush();
        ere_pattern = ere_exclude = ere_exclude_dir = nullptr;
    }
    limit_descriptors(-1);
    set_overrides(true);
    dup2(saved_stderr, STDERR_FILENO);
    report_to(STDERR_FILENO);
    close(saved_stderr);
    if (walked) {
        std::string got = captured();
        if (got != m.out)
            std::fprintf(stderr, "walk:\n%s\nmodel:\n%s\n", got.c_str(), m.out.c_str());
        FUZZ_CHECK(got == m.out);
        FUZZ_CHECK(lowest_free_descriptor() == free_before);
    }

    for (const RESTRICTED &r : restricted) chmod((temporary + "/" + r.path).c_str(), 0700);
    std::error_code ignored;
    std::filesystem::remove_all(temporary + "/tree", ignored);
    FUZZ_CHECK(!ignored);
    discard(m.include), discard(m.exclude), discard(m.exclude_dir);
    return 0;
}
