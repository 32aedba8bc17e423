// bench/web.sh's second part: node web_reads.js FILE WORK_MS ROUNDS
// Ways of reading FILE (a File from the file picker) into a worker in
// headless Chromium, each timed from the request to the last byte, alone
// and with WORK_MS of spinning spread over its pieces, as drawing would be:
// whether a way is faster than the page's FileReaderSync, and whether any
// overlaps reading with drawing. Rounds interleave the ways; medians.
'use strict';
const path = require('path');
const s = require('../tests/web/support.js');

const [file, workText, roundsText] = process.argv.slice(2);
const workMs = Number(workText), rounds = Number(roundsText);
const ways = {
  sync: 'FileReaderSync, 16 MiB pieces (the page\'s way)',
  sync4: 'FileReaderSync, 4 MiB pieces',
  stream: 'File.stream() in the worker',
  slices: 'File.slice().arrayBuffer() in the worker, 4 MiB pieces, two ahead',
  page: 'read in the page in 4 MiB pieces, each handed to the worker',
};
const median = (v) => [...v].sort((a, b) => a - b)[v.length >> 1];

(async () => {
  const browser = await s.launch();
  const { server, url } = await s.serve(path.join(__dirname, 'web_reads'));
  try {
    const page = await browser.newPage();
    await page.goto(url);
    await (await page.$('#file')).uploadFile(file);
    await page.waitForFunction(() => document.getElementById('file').files.length === 1);
    const times = {};
    for (const way of Object.keys(ways)) times[way] = { alone: [], work: [] };
    const once = async (way, work) => {
      const n = await page.evaluate(() => window.results.length);
      await page.evaluate((w, ms) => window.measure(w, ms), way, work);
      await page.waitForFunction((k) => window.results.length > k, { timeout: 60000 }, n);
      return page.evaluate(() => window.results[window.results.length - 1].ms);
    };
    for (const way of Object.keys(ways)) await once(way, 0);
    for (let round = 0; round < rounds; ++round)
      for (const way of Object.keys(ways)) {
        times[way].alone.push(await once(way, 0));
        times[way].work.push(await once(way, workMs));
      }
    for (const [way, text] of Object.entries(ways))
      console.log(`read ${way}: ${text}: median ${median(times[way].alone).toFixed(1)} ms alone, ` +
                  `${median(times[way].work).toFixed(1)} ms with ${workMs} ms of work`);
  } finally {
    await browser.close();
    server.close();
  }
})().catch((error) => { console.error(error); process.exit(1); });
