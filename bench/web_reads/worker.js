// bench/web_reads.js's worker: reads the File one way, and between pieces
// spins for its share of workMs (the engine's time for the whole file), as
// drawing would; reports the milliseconds from start to the last byte.
'use strict';
function spin(ms) {
  const until = performance.now() + ms;
  while (performance.now() < until) {}
}
let fed = null;  // the page's way: bytes so far, the size, the start

async function measure(way, file, size, workMs) {
  const start = performance.now();
  const share = (bytes) => spin(workMs * bytes / size);
  if (way === 'sync' || way === 'sync4') {
    const reader = new FileReaderSync();
    const piece = way === 'sync' ? 1 << 24 : 1 << 22;
    for (let at = 0; at < size; at += piece)
      share(reader.readAsArrayBuffer(file.slice(at, at + piece)).byteLength);
  } else if (way === 'stream') {
    const reader = file.stream().getReader();
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      share(value.length);
    }
  } else if (way === 'slices') {
    const piece = 1 << 22;
    const pending = [];
    let next = 0;
    const ask = () => { if (next < size) { pending.push(file.slice(next, next + piece).arrayBuffer()); next += piece; } };
    ask();
    ask();
    while (pending.length) {
      const bytes = await pending.shift();
      ask();
      share(bytes.byteLength);
    }
  }
  return performance.now() - start;
}

onmessage = async (event) => {
  const m = event.data;
  if (m.type === 'start' && m.way === 'page') {
    fed = { got: 0, size: m.size, workMs: m.workMs, start: performance.now() };
  } else if (m.type === 'start') {
    postMessage({ way: m.way, ms: await measure(m.way, m.file, m.size, m.workMs) });
  } else if (m.type === 'piece') {
    fed.got += m.bytes.byteLength;
    spin(fed.workMs * m.bytes.byteLength / fed.size);
    if (fed.got >= fed.size) postMessage({ way: 'page', ms: performance.now() - fed.start });
  }
};
