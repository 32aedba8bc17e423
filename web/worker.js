// The page's drawing worker, after the engine module's glue (createPlotview)
// in the same script: draws the open file page by page through plotview.h,
// reading it piece by piece (FileReaderSync on File.slice) as the engine's
// refill callback asks, so that the file is never held whole, nor twice.
// A page's SVG is made on demand by the pen module (createPlotviewPen, in
// plotview-pen.js beside this script, loaded at the first SVG), which draws
// the file again up to that page: no page's SVG is kept. The one-file page's
// script has the pen module alone, which draws as well. Pieces are large
// (16 MiB): each read of a File costs about 2 ms on top of its bytes
// (bench/RESULTS.md).
// Messages in: open {run, file}, next {run}, svg {run, page, title}.
// Out: ready {palette}, progress {run, read, size}, page {run, screen, pages,
// ended, readError, drawMs, readMs}, failed {run, reason}, svg {run, page,
// blob (null when the page could not be made), reason}. Limits: one file at
// a time.
'use strict';
const PIECE_BYTES = 1 << 24;
const PROGRESS_EVERY_MS = 100;
const SCREEN_BYTES = 640 * 400;
const SVG_PART_BYTES = 1 << 24;  // the SVG's bytes gathered into Blobs of about this size
const DRAWING = 0;  // the sources: the drawing's run, the SVG's
const SVG = 1;

// Where a run reads the file: the bytes handed to its module and the piece
// being handed out.
function newSource(file, module) {
  return { file, module, offset: 0, piece: null, pieceStart: 0, readError: '' };
}

// The worker's one record: the module, the run and where the file is read.
const drawing = {
  module: null,
  pen: null,          // the pen module, once loaded (a promise)
  waiting: [],        // messages that came before the module was ready
  reader: new FileReaderSync(),
  run: 0,             // the page's id of the run
  handle: 0,          // the engine's pv_run pointer, 0 when none
  sources: [newSource(null, null), newSource(null, null)],
  stepStart: 0,
  lastProgress: 0,
  drawMs: 0,          // time spent in the engine's steps, reading included
  readMs: 0,          // of which in reading the file
  svg: null,          // the SVG being made: { parts (Blobs), pending (byte arrays), size }
};

function refill(source, buffer, size) {
  const start = performance.now();
  const count = refillFromFile(drawing.sources[source], buffer, size);
  if (source === DRAWING) drawing.readMs += performance.now() - start;
  return count;
}

function refillFromFile(s, buffer, size) {
  const d = drawing;
  if (s.readError) return -1;
  if (!s.piece || s.offset >= s.pieceStart + s.piece.length) {
    if (s.offset >= s.file.size) return 0;
    const end = Math.min(s.file.size, s.offset + Math.max(size, PIECE_BYTES));
    try {
      s.piece = new Uint8Array(d.reader.readAsArrayBuffer(s.file.slice(s.offset, end)));
    } catch (error) {
      s.readError = error.name || String(error);
      return -1;
    }
    s.pieceStart = s.offset;
    if (s.piece.length === 0) return 0;
  }
  const from = s.offset - s.pieceStart;
  const count = Math.min(size, s.piece.length - from);
  s.module.HEAPU8.set(s.piece.subarray(from, from + count), buffer);
  s.offset += count;
  const now = performance.now();
  if (now - Math.max(d.stepStart, d.lastProgress) >= PROGRESS_EVERY_MS) {
    d.lastProgress = now;
    postMessage({ type: 'progress', run: d.run, read: s.offset, size: s.file.size });
  }
  return count;
}

// The SVG's bytes as the engine makes them, gathered into Blobs as they
// grow, so that the worker's memory holds little of a large page.
function write(data, size) {
  const svg = drawing.svg;
  svg.pending.push(svg.module.HEAPU8.slice(data, data + size));
  svg.size += size;
  if (svg.size >= SVG_PART_BYTES) {
    svg.parts.push(new Blob(svg.pending));
    svg.pending = [];
    svg.size = 0;
  }
  return 1;
}

function closeRun() {
  if (drawing.handle) drawing.module._pv_close(drawing.handle);
  drawing.handle = 0;
  drawing.sources[DRAWING].piece = null;
}

function step() {
  const d = drawing;
  const m = d.module;
  const source = d.sources[DRAWING];
  d.stepStart = performance.now();
  const more = m._pv_step(d.handle);
  d.drawMs += performance.now() - d.stepStart;
  const address = m._pv_screen(d.handle);
  const screen = m.HEAPU8.slice(address, address + SCREEN_BYTES);
  const pages = m._pv_pages(d.handle);
  const ended = !more || m._pv_ended(d.handle) !== 0;
  const readError = m._pv_read_error(d.handle) ? source.readError || 'read error' : '';
  if (ended) closeRun();
  if (readError && source.offset === 0) {
    postMessage({ type: 'failed', run: d.run, reason: readError });
    return;
  }
  postMessage({ type: 'page', run: d.run, screen, pages, ended, readError, drawMs: d.drawMs,
                readMs: d.readMs },
              [screen.buffer]);
}

// The one-file page's worker has the pen module only.
const PEN_ONLY = typeof createPlotview === 'undefined';

function penModule() {
  if (!drawing.pen) {
    if (typeof createPlotviewPen === 'undefined') importScripts('plotview-pen.js');
    drawing.pen = createPlotviewPen({ refill, write });
  }
  return drawing.pen;
}

// Page page's pen view as SVG, the file drawn again from its start.
async function makeSvg(run, file, page, title) {
  const d = drawing;
  let m;
  try {
    m = await penModule();
  } catch (error) {
    drawing.pen = null;
    postMessage({ type: 'svg', run, page, blob: null, reason: 'the SVG writer could not load' });
    return;
  }
  const source = newSource(file, m);
  d.sources[SVG] = source;
  d.svg = { module: m, parts: [], pending: [], size: 0 };
  const utf8 = new TextEncoder().encode(title);
  const address = m._malloc(utf8.length + 1);
  let written = -1;
  if (address) {
    m.HEAPU8.set(utf8, address);
    m.HEAPU8[address + utf8.length] = 0;
    d.stepStart = performance.now();
    written = m._pv_web_pen_svg(page, address);
    m._free(address);
  }
  const blob = written === 1 ? new Blob(d.svg.parts.concat([new Blob(d.svg.pending)]),
                                        { type: 'image/svg+xml' }) : null;
  const reason = written === 1 ? '' : source.readError || (written < 0 ? 'out of memory' : 'no such page');
  d.svg = null;
  d.sources[SVG] = newSource(null, null);
  postMessage({ type: 'svg', run, page, blob, reason });
}

function handle(message) {
  const d = drawing;
  if (message.type === 'open') {
    closeRun();
    d.run = message.run;
    d.sources[DRAWING] = newSource(message.file, d.module);
    d.drawMs = 0;
    d.readMs = 0;
    d.lastProgress = 0;
    d.handle = d.module._pv_web_open(DRAWING);
    if (!d.handle) { postMessage({ type: 'failed', run: d.run, reason: 'out of memory' }); return; }
    step();
  } else if (message.type === 'next' && message.run === d.run && d.handle) {
    step();
  } else if (message.type === 'svg' && message.run === d.run) {
    makeSvg(d.run, d.sources[DRAWING].file, message.page, message.title);
  }
}

onmessage = (event) => {
  if (drawing.module) handle(event.data);
  else drawing.waiting.push(event.data);
};

(PEN_ONLY ? penModule() : createPlotview({ refill })).then((module) => {
  drawing.module = module;
  const palette = Array.from(new Uint32Array(module.HEAPU8.buffer, module._pv_palette(), 8));
  postMessage({ type: 'ready', palette });
  for (const message of drawing.waiting.splice(0)) handle(message);
});
