/* A stand-in copier that keeps the name it was started under (argv[0],
 * which a script cannot see: its $0 is its path) in $SANDBOX/argv0. */
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    (void)argc;
    const char* dir = getenv("SANDBOX");
    if (!dir) return 3;
    char tmp[4096], name[4096];
    snprintf(tmp, sizeof tmp, "%s/.argv0", dir);
    snprintf(name, sizeof name, "%s/argv0", dir);
    FILE* f = fopen(tmp, "w");
    if (!f || fputs(argv[0], f) < 0 || fclose(f) != 0) return 3;
    return rename(tmp, name) == 0 ? 0 : 3;
}
