/* The web page's entry points over plotview.h: runs whose file comes from
 * the worker's script, piece by piece, through pv_web_refill (web/refill.js),
 * and a page's pen view as SVG handed to the script through pv_web_write.
 * The rest of the page's calls are plotview.h's own, exported as they are.
 * Each run reads one of the script's sources (0 the drawing, 1 the SVG's). */
#include <stdint.h>

#include "plotview.h"

/* Given by refill.js: copies up to size bytes of the source's file into buf. */
extern long pv_web_refill(int source, unsigned char* buf, size_t size);
/* Given by refill.js: takes size bytes of the SVG being made; 0 refuses them. */
extern int pv_web_write(const unsigned char* data, size_t size);

static long refill_from_page(void* context, unsigned char* buf, size_t size) {
    return pv_web_refill((int)(intptr_t)context, buf, size);
}

static int write_to_page(void* context, const unsigned char* data, size_t size) {
    (void)context;
    return pv_web_write(data, size);
}

pv_run* pv_web_open(int source) { return pv_open_stream(refill_from_page, (void*)(intptr_t)source); }

/* Page page of source 1's file as SVG, through a run of its own; pv_pen_svg's
 * answer, or -1 when out of memory. */
int pv_web_pen_svg(int page, const char* title) {
    pv_run* run = pv_web_open(1);
    if (!run) return -1;
    const int written = pv_pen_svg(run, page, title, write_to_page, 0);
    pv_close(run);
    return written;
}
