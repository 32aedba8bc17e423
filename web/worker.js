// The page's drawing worker, after the engine module's glue (createPlotview)
// in the same script: draws the open file page by page through plotview.h,
// reading it piece by piece (FileReaderSync on File.slice) as the engine's
// refill callback asks, so that the file is never held whole, nor twice.
// Pieces are large (16 MiB): each read of a File costs about 2 ms on top of
// its bytes (bench/RESULTS.md). Messages in: open {run, file}, next {run}.
// Out: ready {palette}, progress {run, read, size}, page {run, screen, pages,
// ended, readError, drawMs, readMs}, failed {run, reason}. Limits: one file
// at a time.
'use strict';
const PIECE_BYTES = 1 << 24;
const PROGRESS_EVERY_MS = 100;
const SCREEN_BYTES = 640 * 400;

// The worker's one record: the module, the run and where the file is read.
const drawing = {
  module: null,
  waiting: [],        // messages that came before the module was ready
  reader: new FileReaderSync(),
  run: 0,             // the page's id of the run
  handle: 0,          // the engine's pv_run pointer, 0 when none
  file: null,
  offset: 0,          // bytes of the file handed to the engine
  piece: null,        // the piece being handed out, and where it starts
  pieceStart: 0,
  readError: '',
  stepStart: 0,
  lastProgress: 0,
  drawMs: 0,          // time spent in the engine's steps, reading included
  readMs: 0,          // of which in reading the file
};

function refill(buffer, size) {
  const start = performance.now();
  const count = refillFromFile(buffer, size);
  drawing.readMs += performance.now() - start;
  return count;
}

function refillFromFile(buffer, size) {
  const d = drawing;
  if (d.readError) return -1;
  if (!d.piece || d.offset >= d.pieceStart + d.piece.length) {
    if (d.offset >= d.file.size) return 0;
    const end = Math.min(d.file.size, d.offset + Math.max(size, PIECE_BYTES));
    try {
      d.piece = new Uint8Array(d.reader.readAsArrayBuffer(d.file.slice(d.offset, end)));
    } catch (error) {
      d.readError = error.name || String(error);
      return -1;
    }
    d.pieceStart = d.offset;
    if (d.piece.length === 0) return 0;
  }
  const from = d.offset - d.pieceStart;
  const count = Math.min(size, d.piece.length - from);
  d.module.HEAPU8.set(d.piece.subarray(from, from + count), buffer);
  d.offset += count;
  const now = performance.now();
  if (now - Math.max(d.stepStart, d.lastProgress) >= PROGRESS_EVERY_MS) {
    d.lastProgress = now;
    postMessage({ type: 'progress', run: d.run, read: d.offset, size: d.file.size });
  }
  return count;
}

function closeRun() {
  if (drawing.handle) drawing.module._pv_close(drawing.handle);
  drawing.handle = 0;
  drawing.piece = null;
}

function step() {
  const d = drawing;
  const m = d.module;
  d.stepStart = performance.now();
  const more = m._pv_step(d.handle);
  d.drawMs += performance.now() - d.stepStart;
  const address = m._pv_screen(d.handle);
  const screen = m.HEAPU8.slice(address, address + SCREEN_BYTES);
  const pages = m._pv_pages(d.handle);
  const ended = !more || m._pv_ended(d.handle) !== 0;
  const readError = m._pv_read_error(d.handle) ? d.readError || 'read error' : '';
  if (ended) closeRun();
  if (readError && d.offset === 0) {
    postMessage({ type: 'failed', run: d.run, reason: readError });
    return;
  }
  postMessage({ type: 'page', run: d.run, screen, pages, ended, readError, drawMs: d.drawMs,
                readMs: d.readMs },
              [screen.buffer]);
}

function handle(message) {
  const d = drawing;
  if (message.type === 'open') {
    closeRun();
    d.run = message.run;
    d.file = message.file;
    d.offset = 0;
    d.readError = '';
    d.drawMs = 0;
    d.readMs = 0;
    d.lastProgress = 0;
    d.handle = d.module._pv_web_open();
    if (!d.handle) { postMessage({ type: 'failed', run: d.run, reason: 'out of memory' }); return; }
    step();
  } else if (message.type === 'next' && message.run === d.run && d.handle) {
    step();
  }
}

onmessage = (event) => {
  if (drawing.module) handle(event.data);
  else drawing.waiting.push(event.data);
};

createPlotview({ refill }).then((module) => {
  drawing.module = module;
  const palette = Array.from(new Uint32Array(module.HEAPU8.buffer, module._pv_palette(), 8));
  postMessage({ type: 'ready', palette });
  for (const message of drawing.waiting.splice(0)) handle(message);
});
