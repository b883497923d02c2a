/* main.c: a C program built against the installed ere library; it compiles a good
 * and a bad pattern and checks the results. Prints "ok" and exits 0 on success. */
#include <stdio.h>
#include <string.h>

#include <ere.h>

int main(void) {
    int error = -1;
    ERE *ere = ere_compile("a(b|c)*d", 0, &error);
    if (!ere || error != 0 || ere_min_len(ere) != 2) {
        printf("good pattern: handle %p, code %d\n", (void *)ere, error);
        return 1;
    }
    ere_discard(ere);
    ere = ere_compile("a(", 0, &error);
    if (ere || error != 2 || strcmp(ere_error(error), "unfinished sub-expression") != 0) {
        printf("bad pattern: handle %p, code %d\n", (void *)ere, error);
        return 1;
    }
    if (ere_error(0) != NULL) {
        printf("code 0 has a message\n");
        return 1;
    }
    printf("ok\n");
    return 0;
}
