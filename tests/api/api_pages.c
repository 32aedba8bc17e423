/* Draws plot files through the C interface and writes every page's screen,
 * PV_WIDTH x PV_HEIGHT colour codes, as OUTDIR/K-N.raw (file K from 0, page
 * N from 1). Modes: "bytes" hands each file in whole; "stream" through a
 * refill of a few bytes at a time; "interleaved" keeps every file's run open
 * at once and steps them in turn. Written in C, to show the interface is C. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "plotview.h"

static unsigned char* read_all(const char* path, size_t* size) {
    FILE* f = fopen(path, "rb");
    if (!f) return NULL;
    size_t cap = 1 << 16, n = 0;
    unsigned char* data = malloc(cap);
    size_t got;
    while (data && (got = fread(data + n, 1, cap - n, f)) > 0) {
        n += got;
        if (n == cap) {
            unsigned char* more = realloc(data, cap *= 2);
            if (!more) free(data);
            data = more;
        }
    }
    fclose(f);
    *size = n;
    return data;
}

/* A few bytes at a time, never more than asked: 1 to 13, by a fixed sequence. */
static long trickle(void* context, unsigned char* buf, size_t size) {
    FILE* f = context;
    static unsigned turn = 0;
    size_t want = 1 + (turn++ * 7u) % 13u;
    if (want > size) want = size;
    size_t n = fread(buf, 1, want, f);
    return n ? (long)n : (ferror(f) ? -1 : 0);
}

static int write_page(const char* dir, int file, const pv_run* run) {
    char path[4096];
    snprintf(path, sizeof path, "%s/%d-%d.raw", dir, file, pv_pages(run));
    FILE* out = fopen(path, "wb");
    if (!out) return 0;
    size_t n = fwrite(pv_screen(run), 1, (size_t)PV_WIDTH * PV_HEIGHT, out);
    return fclose(out) == 0 && n == (size_t)PV_WIDTH * PV_HEIGHT;
}

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: api_pages bytes|stream|interleaved OUTDIR FILE...\n");
        return 2;
    }
    const char* mode = argv[1];
    const char* dir = argv[2];
    int files = argc - 3;
    pv_run** runs = calloc((size_t)files, sizeof *runs);
    unsigned char** data = calloc((size_t)files, sizeof *data);
    FILE** streams = calloc((size_t)files, sizeof *streams);
    if (!runs || !data || !streams) return 1;
    for (int k = 0; k < files; ++k) {
        if (strcmp(mode, "stream") == 0) {
            streams[k] = fopen(argv[3 + k], "rb");
            if (!streams[k]) return 1;
            runs[k] = pv_open_stream(trickle, streams[k]);
        } else {
            size_t size = 0;
            data[k] = read_all(argv[3 + k], &size);
            if (!data[k]) return 1;
            runs[k] = pv_open_bytes(data[k], size);
        }
        if (!runs[k]) return 1;
    }
    int open = files;
    while (open > 0) {
        for (int k = 0; k < files; ++k) {
            if (!runs[k] || pv_ended(runs[k])) continue;
            pv_step(runs[k]);
            if (!write_page(dir, k, runs[k])) return 1;
            if (pv_ended(runs[k])) --open;
            /* Outside interleaved mode a file is drawn through before the next. */
            if (strcmp(mode, "interleaved") != 0) --k;
        }
    }
    for (int k = 0; k < files; ++k) {
        pv_close(runs[k]);
        free(data[k]);
        if (streams[k]) fclose(streams[k]);
    }
    free(runs);
    free(data);
    free(streams);
    return 0;
}
