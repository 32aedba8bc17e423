/* Times the engine through plotview.h on one file, as the web page's worker
 * runs it: a run over a refill callback reading the file in 1 MiB pieces,
 * stepped page by page to the end. Prints the milliseconds of the run
 * (reading included) and the pages. Usage: api_time FILE */
#include <stdio.h>
#include <time.h>

#include "plotview.h"

static long refill_from_file(void* context, unsigned char* buf, size_t size) {
    FILE* file = context;
    size_t got = fread(buf, 1, size, file);
    return got ? (long)got : (ferror(file) ? -1 : 0);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: api_time FILE\n");
        return 2;
    }
    FILE* file = fopen(argv[1], "rb");
    if (!file) {
        perror(argv[1]);
        return 1;
    }
    static char piece[1 << 20];
    setvbuf(file, piece, _IOFBF, sizeof piece);
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pv_run* run = pv_open_stream(refill_from_file, file);
    if (!run) return 1;
    while (pv_step(run)) {
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    printf("%.3f %d\n", (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6, pv_pages(run));
    pv_close(run);
    fclose(file);
    return 0;
}
