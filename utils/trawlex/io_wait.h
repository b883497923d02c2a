// io_wait.h: waiting on a descriptor that another program left non-blocking, so that
// reading and writing it behave as on a blocking one. Implemented in io_wait.cpp.
#ifndef TRAWLEX_IO_WAIT_H
#define TRAWLEX_IO_WAIT_H

// Whether errno says the call would have had to wait (EAGAIN, EWOULDBLOCK).
bool io_would_block(int error);

// Waits until the descriptor is ready for events (POLLIN or POLLOUT), has reached its
// end or has failed; the next read or write tells which. Returns 0, or -1 with errno set
// when the wait itself fails. A signal does not end the wait.
int io_wait(int descriptor, short events);

#endif   // TRAWLEX_IO_WAIT_H
