/* Draws plot files through the C interface and writes every page's screen,
 * PV_WIDTH x PV_HEIGHT colour codes, as OUTDIR/K-N.raw (file K from 0, page
 * N from 1). Modes: "bytes" hands each file in whole; "stream" through a
 * refill of a few bytes at a time; "interleaved" keeps every file's run open
 * at once and steps them in turn; "svg" writes each page's pen view as
 * OUTDIR/K-N.svg, titled K.svg, a fresh run over the trickled file for each
 * page. Written in C, to show the interface is C. */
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

static int to_file(void* context, const unsigned char* data, size_t size) {
    return fwrite(data, 1, size, context) == size;
}

/* Every page of file k as SVG, until the file has no such page. */
static int write_svg_pages(const char* dir, int k, const char* file) {
    char path[4096], title[32];
    snprintf(title, sizeof title, "%d.svg", k);
    for (int page = 1;; ++page) {
        FILE* in = fopen(file, "rb");
        if (!in) return 0;
        pv_run* run = pv_open_stream(trickle, in);
        snprintf(path, sizeof path, "%s/%d-%d.svg", dir, k, page);
        FILE* out = fopen(path, "wb");
        int written = run && out ? pv_pen_svg(run, page, title, to_file, out) : -1;
        int closed = out ? fclose(out) == 0 : 0;
        pv_close(run);
        fclose(in);
        if (written == 0) return remove(path) == 0;
        if (written < 0 || !closed) return 0;
    }
}

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: api_pages bytes|stream|interleaved|svg OUTDIR FILE...\n");
        return 2;
    }
    const char* mode = argv[1];
    const char* dir = argv[2];
    int files = argc - 3;
    if (strcmp(mode, "svg") == 0) {
        for (int k = 0; k < files; ++k)
            if (!write_svg_pages(dir, k, argv[3 + k])) return 1;
        return 0;
    }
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
