/* The web page's entry point over plotview.h: a run whose file comes from
 * the worker's script, piece by piece, through pv_web_refill (web/refill.js).
 * The rest of the page's calls are plotview.h's own, exported as they are.
 * One run at a time per module: the worker draws one file. */
#include "plotview.h"

/* Given by refill.js: copies up to size bytes of the file into buf. */
extern long pv_web_refill(unsigned char* buf, size_t size);

static long refill_from_page(void* context, unsigned char* buf, size_t size) {
    (void)context;
    return pv_web_refill(buf, size);
}

pv_run* pv_web_open(void) { return pv_open_stream(refill_from_page, 0); }
