/* main.c: a C program built against the installed rovel library; it lists the
 * directory given as its argument (which must hold "bin") and opens a missing one.
 * Prints "ok" and exits 0 on success. */
#include <stdio.h>
#include <string.h>

#include <rovel.h>

int main(int argc, char **argv) {
    int error = -1;
    if (argc != 2) return 2;
    ROVEL *rovel = rovel_open(argv[1], &error);
    if (!rovel || error != 0) {
        printf("open %s: code %d\n", argv[1], error);
        return 1;
    }
    int seen_bin = 0;
    for (const char *name; (name = rovel_next(rovel)) != NULL;)
        if (strcmp(name, "bin") == 0) seen_bin = 1;
    rovel_close(rovel);
    if (!seen_bin) {
        printf("no bin in %s\n", argv[1]);
        return 1;
    }
    if (rovel_open("/nonexistent-rovel-test", &error) != NULL || error != 3 ||
        strcmp(rovel_error(error), "not found") != 0) {
        printf("missing directory: code %d\n", error);
        return 1;
    }
    printf("ok\n");
    return 0;
}
