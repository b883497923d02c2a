/* rovel_posix.h: what the POSIX backend of rovel tells of a listing beyond rovel.h,
 * for a caller that looks entries up relative to the listed directory (openat,
 * fstatat, a listing opened from it) and uses the type that the listing already
 * gives. Only the POSIX backend (rovel_posix.cpp) has these calls.
 */
#ifndef ROVEL_POSIX_H
#define ROVEL_POSIX_H

#include "rovel.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Opens a listing of the directory `name` names relative to the directory whose
 * descriptor is `at` (any name openat takes: a link is followed), with the codes of
 * rovel_open; the listing does not hold on to `at`. */
ROVEL *rovel_posix_open_at(int at, const char *name, int *error);

/* The descriptor of the listed directory; it belongs to the handle. */
int rovel_posix_descriptor(const ROVEL *rovel);

/* The file-type bits (those of S_IFMT in st_mode) of the entry that rovel_next
 * returned last, as the listing gives them: the entry itself, a link not followed;
 * 0 when the file system does not say. */
unsigned rovel_posix_entry_type(const ROVEL *rovel);

#ifdef __cplusplus
}
#endif

#endif /* ROVEL_POSIX_H */
