// platform_run.cpp: the child-process runner of platform_run.h.
// The child's environment holds only the setup's variables and the sanitizer
// options of the parent, so TERM and the like never leak into a run.
#include "platform_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

namespace {

// Reads both descriptors until each reports its end (EOF, or EIO on a terminal
// master whose slave side is closed).
void drain(int out_fd, int err_fd, std::string &out, std::string &err) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string *sinks[2] = {&out, &err};
    int open_count = 2;
    while (open_count > 0) {
        // Waiting on both at once keeps a child from blocking on one full pipe while the other is
        // being read. A silence of 10 seconds or a poll error ends the reading with what has come
        // so far.
        if (poll(fds, 2, 10000) <= 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char chunk[4096];
            const ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
            if (got > 0) {
                sinks[i]->append(chunk, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                // poll skips a negative descriptor, so the other one goes on alone; EINTR leaves
                // the slot open for another try.
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
}

}   // namespace

PLATFORM_RESULT run_platform(const std::string &binary, const std::vector<std::string> &arguments,
                             const PLATFORM_SETUP &setup) {
    // The status stays -1 when a pipe or the terminal cannot be made.
    PLATFORM_RESULT result{"", "", -1};
    int in[2], err[2], out[2];
    if (pipe(in) != 0 || pipe(err) != 0) return result;
    if (setup.terminal) {
        termios raw{};
        // Raw mode keeps the terminal from turning \n into \r\n in the output.
        cfmakeraw(&raw);
        if (openpty(&out[0], &out[1], nullptr, &raw, nullptr) != 0) return result;
    } else if (pipe(out) != 0) {
        return result;
    }

    std::vector<std::string> env = setup.env;
    for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char *value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    std::vector<char *> argv{const_cast<char *>(binary.c_str())};
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    // Pointers are taken only once env is complete, since a later push_back could move its
    // strings.
    std::vector<char *> envp;
    for (const std::string &entry : env) envp.push_back(const_cast<char *>(entry.c_str()));
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        // If in[1] stayed open here, the child would hold its own input open and never read its
        // end.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        // A failed chdir reaches the caller as status 126, a failed execve as 127.
        if (!setup.cwd.empty() && chdir(setup.cwd.c_str()) != 0) _exit(126);
        execve(binary.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(in[0]);
    // While the parent held a write end, drain would get no end of file from that pipe.
    close(out[1]);
    close(err[1]);
    if (!setup.input.empty() && write(in[1], setup.input.data(), setup.input.size()) < 0)
        result.err = "input not written";
    close(in[1]);
    drain(out[0], err[0], result.out, result.err);
    close(out[0]);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by signal 11 gives 139.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}
