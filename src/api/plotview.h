/* plotview's engine for C callers: a plot file drawn page by page onto the
 * 640 x 400 screen of eight colours, exactly as the plotview program draws
 * it, or a page of its pen view as SVG. Standard C and C++ only, no I/O of its own: the caller hands the file
 * in as bytes or through a refill callback. Runs are independent values;
 * one thread at a time may use the engine. */
#ifndef PLOTVIEW_H
#define PLOTVIEW_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PV_WIDTH 640
#define PV_HEIGHT 400

typedef struct pv_run pv_run;

/* Fills buf with up to size bytes of the file; returns how many, 0 at its
 * end, or a negative number for a read error (the run then ends as the
 * program ends a file it cannot read further). */
typedef long (*pv_refill)(void* context, unsigned char* buf, size_t size);

/* A run over bytes the caller keeps alive until pv_close. NULL when out of
 * memory. */
pv_run* pv_open_bytes(const unsigned char* data, size_t size);
/* A run over a streaming source. */
pv_run* pv_open_stream(pv_refill refill, void* context);
void pv_close(pv_run* run);

/* Draws up to the next page break, or to the file's end. Returns 1 when a
 * page is complete (the screen shows it; the next step starts a new page),
 * 0 when the file has ended (the screen shows its last page). */
int pv_step(pv_run* run);
/* Draws to the file's end, through every page break. */
void pv_finish(pv_run* run);
/* 1 once the file has ended. */
int pv_ended(const pv_run* run);
/* 1 when a read error ended the file early. */
int pv_read_error(const pv_run* run);
/* Pages completed so far (page breaks passed, plus the last page once the
 * file has ended). */
int pv_pages(const pv_run* run);

/* The screen as the last step left it: PV_HEIGHT rows of PV_WIDTH colour
 * codes 0..7 (black, blue, green, cyan, red, magenta, yellow, white). */
const uint8_t* pv_screen(const pv_run* run);
/* The eight colours as 0xRRGGBB. */
const uint32_t* pv_palette(void);

/* Takes size bytes of an output; returns 0 when they could not be taken. */
typedef int (*pv_write)(void* context, const unsigned char* data, size_t size);

/* Page page (from 1) of a run not yet stepped, as the pen view's SVG: the
 * bytes `plotview -T svg -o NAME FILE` writes for that page (A4, printing
 * inks, 0.35 mm pens), titled title (the program's title is NAME without
 * its folders, "out/graph.svg" titled "graph.svg"). The file is drawn, its
 * screen left undrawn, to the end of that page, and the page's bytes handed
 * to write as they are made. Returns 1 when the page was written, 0 when the
 * file ended (or could not be read) before the page did, -1 when write
 * failed; the run is then used up (pv_step draws nothing more, pv_pages
 * tells the pages drawn). -1 as well, the run untouched, for a run already
 * stepped or a page below 1. */
int pv_pen_svg(pv_run* run, int page, const char* title, pv_write write, void* context);

#ifdef __cplusplus
}
#endif

#endif
