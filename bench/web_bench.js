// bench/web.sh's browser side: node web_bench.js PAGE_DIR GRAPH CURVE API_TIME ROUNDS
// Prints the page's gzipped sizes, the load-to-first-page times of GRAPH
// (index.html?file=..., from navigation start to the first page on the
// canvas), and CURVE drawn in the worker (its steps' time, reading
// included) against API_TIME, the native engine, in interleaved rounds whose
// order alternates; medians, and the median of the per-round ratios.
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { execFileSync } = require('child_process');
const s = require('../tests/web/support.js');

const [pageDir, graph, curve, apiTime, roundsText] = process.argv.slice(2);
const rounds = Number(roundsText);
const median = (values) => { const v = [...values].sort((a, b) => a - b); const h = v.length >> 1;
                             return v.length % 2 ? v[h] : (v[h - 1] + v[h]) / 2; };
const gz = (file) => zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;

(async () => {
  const hosted = ['index.html', 'page.js', 'worker.js', 'plotview.wasm'];
  const sizes = hosted.map((name) => [name, fs.statSync(path.join(pageDir, name)).size, gz(path.join(pageDir, name))]);
  for (const [name, raw, packed] of sizes) console.log(`size ${name}: ${raw} bytes, ${packed} gzipped`);
  console.log(`size hosted page (the four files): ${sizes.reduce((a, x) => a + x[2], 0)} bytes gzipped`);
  // The pen module, fetched by the worker at the first saved SVG only.
  const pen = ['plotview-pen.js', 'plotview-pen.wasm'].map((name) => [name, fs.statSync(path.join(pageDir, name)).size,
                                                                      gz(path.join(pageDir, name))]);
  for (const [name, raw, packed] of pen) console.log(`size ${name}: ${raw} bytes, ${packed} gzipped`);
  console.log(`size pen module (loaded at the first SVG): ${pen.reduce((a, x) => a + x[2], 0)} bytes gzipped`);
  const single = path.join(pageDir, 'plotview.html');
  console.log(`size plotview.html (one file): ${fs.statSync(single).size} bytes, ${gz(single)} gzipped`);

  const browser = await s.launch();
  const { server, url } = await s.serve(pageDir, { '/graph.plt': graph, '/curve.plt': curve });
  try {
    const loads = [];
    for (let i = 0; i < rounds; ++i) {
      const page = await browser.newPage();
      await page.goto(url + '?file=graph.plt');
      await page.waitForFunction(() => performance.getEntriesByName('first-page').length > 0,
                                 { timeout: 30000, polling: 'raf' });
      loads.push(await page.evaluate(() => performance.getEntriesByName('first-page')[0].startTime));
      await page.close();
    }
    console.log(`load to first page of graph.plt: median ${median(loads).toFixed(1)} ms ` +
                `(min ${Math.min(...loads).toFixed(1)}, max ${Math.max(...loads).toFixed(1)}, ${rounds} loads)`);

    const { page } = await s.openPage(browser, url);
    const browserDraw = async () => {
      const run = await s.pick(page, curve);
      const state = await s.waitShown(page, run, 1, 120000);
      if (state.ended !== 'true') throw new Error('the curve has more than one page');
      return { all: Number(state.drawMs), engine: Number(state.drawMs) - Number(state.readMs) };
    };
    const nativeDraw = () => Number(execFileSync(apiTime, [curve]).toString().split(' ')[0]);
    const first = await browserDraw();
    nativeDraw();
    const web = [], engine = [], native = [], ratios = [], engineRatios = [];
    for (let i = 0; i < rounds; ++i) {
      let w, n;
      if (i % 2) { n = nativeDraw(); w = await browserDraw(); } else { w = await browserDraw(); n = nativeDraw(); }
      web.push(w.all); engine.push(w.engine); native.push(n);
      ratios.push(w.all / n); engineRatios.push(w.engine / n);
    }
    const spread = (r) => `median of ${rounds} rounds ${median(r).toFixed(2)}x (min ${Math.min(...r).toFixed(2)}, ` +
                          `max ${Math.max(...r).toFixed(2)})`;
    console.log(`curve, first draw in a fresh page: ${first.all.toFixed(1)} ms`);
    console.log(`curve, native engine (reading included): median ${median(native).toFixed(1)} ms`);
    console.log(`curve in the browser, reading included: median ${median(web).toFixed(1)} ms, ${spread(ratios)}`);
    console.log(`curve in the browser, its steps less the File reads: median ${median(engine).toFixed(1)} ms, ` +
                spread(engineRatios));
  } finally {
    await browser.close();
    server.close();
  }
})().catch((error) => { console.error(error); process.exit(1); });
