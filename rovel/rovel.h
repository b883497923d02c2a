/* rovel.h: list the entries of one directory at a time, on every platform.
 *
 * rovel_open() opens a listing (code 0 on success, else the reason, see
 * rovel_error); rovel_next() hands out one entry name per call, "." and ".."
 * included, unsorted, until it returns a null pointer; rovel_close() ends it.
 * A name belongs to its handle until the next rovel_next() or rovel_close()
 * on that handle. Handles are independent: any number may be open at once.
 */
#ifndef ROVEL_H
#define ROVEL_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ROVEL ROVEL;

ROVEL *rovel_open(const char *path, int *error);
const char *rovel_next(ROVEL *rovel);
void rovel_close(ROVEL *rovel);
const char *rovel_error(int error);

#ifdef __cplusplus
}
#endif

#endif /* ROVEL_H */
