// poll.h of the real Win32 console build, which the Windows runtime lacks: the
// pollfd record and its event bits, and poll. The command polls only a descriptor
// whose read or write said it would have to wait (io_wait.cpp); the runtime's
// descriptors are never non-blocking, so that does not happen there, and poll here
// waits a millisecond and reports every descriptor ready for what it was asked: the
// caller's next read or write then tells what is the case, and a caller that is told
// to wait again and again sleeps instead of spinning.
// On the include path of that build only (CMakeLists.txt); tested by its build and
// tests/wine/trawlex_wine_test.cpp, which run the command that includes it.
#ifndef TRAWLEX_WIN32_POLL_H
#define TRAWLEX_WIN32_POLL_H

// Sleep of kernel32, as <windows.h> declares it; that header itself is left out, as
// its macros (near, far, ...) would reach every source that includes this one.
extern "C" __declspec(dllimport) void __stdcall Sleep(unsigned long milliseconds);

struct pollfd {
    int fd;          // the descriptor
    short events;    // what to wait for: POLLIN, POLLOUT
    short revents;   // what was found
};

#define POLLIN 0x001
#define POLLOUT 0x004

static inline int poll(struct pollfd *fds, unsigned long count, int) {
    Sleep(1);
    for (unsigned long i = 0; i < count; ++i) fds[i].revents = fds[i].events;
    return static_cast<int>(count);
}

#endif   // TRAWLEX_WIN32_POLL_H
