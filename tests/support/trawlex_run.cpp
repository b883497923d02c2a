// trawlex_run.cpp: runs the trawlex binary (its path is TRAWLEX_BINARY) for the
// command tests; see trawlex_run.h.
#include "trawlex_run.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts the trawlex binary in a child process and returns its output and status, for tests that
// compare bytes. run_trawlex chooses the thread counts and calls run_once for each, which
// redirects the standard streams, applies the limits in RUN_SETUP and then execs. same_run
// compares a result with what was expected and prints differences through visible. TEMP_TREE
// supplies the files to search.
TEMP_TREE::TEMP_TREE() {
    char name[] = "/tmp/trawlex_test_XXXXXX";
    root = mkdtemp(name);
    chmod(root.c_str(), 0755);   // runs as nobody must reach the tree
}

TEMP_TREE::~TEMP_TREE() {
    // Tests may take permissions away, so they are given back first, or rm could not enter the
    // directories. The ";" runs rm even after a failed chmod, and only the status of rm is
    // checked.
    std::string command = "chmod -R u+rwx '" + root + "' 2>/dev/null; rm -rf '" + root + "'";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "could not remove " << root;
}

void TEMP_TREE::dir(const std::string &path) const {
    std::string full = root;
    std::stringstream parts(path);
    for (std::string part; std::getline(parts, part, '/');) {
        full += "/" + part;
        // Makes each prefix in turn: "a/b" makes root/a, then root/a/b. mkdir fails on a directory
        // that exists, which is ignored so that files can share parents.
        mkdir(full.c_str(), 0755);
    }
}

void TEMP_TREE::file(const std::string &path, const std::string &content) const {
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) dir(path.substr(0, slash));
    std::ofstream stream(at(path), std::ios::binary);
    stream << content;
    if (!stream) ADD_FAILURE() << "could not write " << path;
}

namespace {
// Lowers the soft RLIMIT_NOFILE to just above the lowest `free` descriptors that are
// closed (or close on exec), so the program exec'd next has exactly that many.
bool leave_descriptors(int free) {
    int limit = 0;
    // Descriptors that stay open across exec are passed over, the others use up `left`, and the
    // loop stops one past the last allowed. With only 0 to 2 open and free = 2, it counts 3 and 4
    // and stops at limit 5.
    for (int left = free;; limit++) {
        int flags = fcntl(limit, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC)) continue;
        if (left-- == 0) break;
    }
    struct rlimit rlimit;
    if (getrlimit(RLIMIT_NOFILE, &rlimit) != 0) return false;
    rlimit.rlim_cur = static_cast<rlim_t>(limit);
    return setrlimit(RLIMIT_NOFILE, &rlimit) == 0;
}

std::string read_whole(FILE *file) {
    std::string bytes;
    // The child wrote through a duplicate that shares this file's offset, so reading has to go
    // back to the start.
    rewind(file);
    char chunk[8192];
    for (size_t got; (got = fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.append(chunk, got);
    return bytes;
}

// One run with TRAWLEX_THREADS set to `threads`.
RUN_RESULT run_once(const std::vector<std::string> &arguments, const RUN_SETUP &setup,
                    int threads) {
    FILE *input = tmpfile();
    FILE *out = tmpfile();
    FILE *err = tmpfile();
    fwrite(setup.input.data(), 1, setup.input.size(), input);
    fflush(input);
    rewind(input);
    std::vector<char *> argv;
    std::string program = TRAWLEX_BINARY;
    argv.push_back(program.data());
    // argv points into these strings, so they must stay alive and unchanged until execve.
    std::vector<std::string> copies = arguments;
    for (std::string &argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::string term = setup.term != nullptr ? std::string("TERM=") + setup.term : "";
    std::string threads_setting = "TRAWLEX_THREADS=" + std::to_string(threads);
    // The run inherits nothing from the test's own environment: it gets this setting and perhaps
    // TERM.
    std::vector<char *> environment{threads_setting.data()};
    if (setup.term != nullptr) environment.push_back(term.data());
    environment.push_back(nullptr);

    fflush(nullptr);
    pid_t child = fork();
    // The child leaves by _exit, so none of the test program's exit handlers run in it. A status
    // from 120 to 125 tells which step of the setup failed.
    if (child == 0) {
        if (!setup.cwd.empty() && chdir(setup.cwd.c_str()) != 0) _exit(120);
        int output = fileno(out);
        // Opened after chdir, so a relative path starts at setup.cwd. The file must exist, as
        // O_CREAT is not given; a failed open leaves -1, and dup2 then ends the child with 121.
        if (setup.output_path != nullptr) output = open(setup.output_path, O_WRONLY);
        int stdin_from = setup.input_descriptor >= 0 ? setup.input_descriptor : fileno(input);
        int error_output = setup.merged ? output : fileno(err);
        if (dup2(stdin_from, 0) < 0 || dup2(output, 1) < 0 || dup2(error_output, 2) < 0) _exit(121);
        if (setup.input_descriptor == RUN_STDIN_CLOSED) close(0);
        // The group goes first, because after setuid the process may no longer change it. A test
        // not run as root keeps its own user.
        if (setup.as_nobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(122);
        // Counted after the redirections and the close of descriptor 0, which change what is free.
        if (setup.free_descriptors >= 0 && !leave_descriptors(setup.free_descriptors)) _exit(124);
        if (setup.address_space_kib > 0) {
            rlim_t bytes = static_cast<rlim_t>(setup.address_space_kib) * 1024;
            struct rlimit limit {
                bytes, bytes
            };
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
        }
        execve(argv[0], argv.data(), environment.data());
        _exit(123);
    }
    int status = 0;
    waitpid(child, &status, 0);
    RUN_RESULT result{read_whole(out), read_whole(err),
                      WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
    fclose(input);
    fclose(out);
    fclose(err);
    return result;
}

// Thread counts every run is repeated at, beside the one-thread run: an odd count, and
// one above the number of files of any test tree (and above the CPUs of small machines).
// TRAWLEX_RUN_THREADS (counts separated by commas) replaces them, for the valgrind runs
// of the suites, where each run costs many times more.
std::vector<int> compared_threads() {
    const char *setting = getenv("TRAWLEX_RUN_THREADS");
    if (setting == nullptr) return {2, 5, 16};
    std::vector<int> counts;
    std::stringstream parts(setting);
    // atoi gives 0 for text that is no number, so "2,x,8" gives 2 and 8. With no positive count in
    // the setting, run_trawlex makes the one-thread run alone.
    for (std::string part; std::getline(parts, part, ',');)
        if (int count = atoi(part.c_str()); count > 0) counts.push_back(count);
    return counts;
}
}   // namespace

RUN_RESULT run_trawlex(const std::vector<std::string> &arguments, const RUN_SETUP &setup) {
    if (setup.threads > 0) return run_once(arguments, setup, setup.threads);
    // A descriptor of the test's own is read once: the run is not repeated.
    if (setup.input_descriptor >= 0) return run_once(arguments, setup, 1);
    RUN_RESULT one = run_once(arguments, setup, 1);
    for (int threads : compared_threads()) {
        RUN_RESULT many = run_once(arguments, setup, threads);
        EXPECT_TRUE(same_run(many, one.out, one.err, one.status))
            << "(expected: the one-thread run; got: the run at " << threads << " threads)";
    }
    return one;
}

std::string visible(const std::string &bytes) {
    std::string shown;
    // The unsigned type matters to %02x: as a negative char, byte 0xe4 would print as ffffffe4.
    for (unsigned char c : bytes) {
        char escape[8];
        if (c == 27)
            shown += "\\e";
        else if (c == '\t')
            shown += "\\t";
        else if (c == '\\')
            shown += "\\\\";
        else if (c == '\n' || (c >= 32 && c < 127))
            shown += static_cast<char>(c);
        else {
            snprintf(escape, sizeof escape, "\\x%02x", c);
            shown += escape;
        }
    }
    return shown;
}

testing::AssertionResult same_run(const RUN_RESULT &got, const std::string &out,
                                  const std::string &err, int status) {
    if (got.out == out && got.err == err && got.status == status)
        return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure();
    if (got.out != out)
        failure << "\n--- expected stdout ---\n"
                << visible(out) << "\n--- got stdout ---\n"
                << visible(got.out) << "\n--- end ---";
    if (got.err != err)
        failure << "\n--- expected stderr ---\n"
                << visible(err) << "\n--- got stderr ---\n"
                << visible(got.err) << "\n--- end ---";
    if (got.status != status) failure << "\nexpected status " << status << ", got " << got.status;
    return failure;
}
