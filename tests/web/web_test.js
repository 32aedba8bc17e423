// The web page in headless Chromium, one case a run:
//   node web_test.js CASE DIR   (DIR as setup.sh filled it)
// corpus: examples and random files through the picker, every page's canvas
// equal to the program's PNG; edge_pixels: the same for the pixel-edge files;
// single_file: plotview.html from file://; drop: a file dropped on the page;
// stepping: keys and buttons forward and back, the counter, the fit;
// responsive: input answered while a 10-million-line file draws, and another
// file opened meanwhile; save: the saved PNG; svg: every page's saved SVG
// equal to the program's, the pen module loaded only then, on the hosted and
// the one-file page; unreadable: a file that cannot be read gives one line.
// Exit status 0 passed, 1 failed, 77 skipped (a tool missing).
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const [caseName, dir] = process.argv.slice(2);
const missing = path.join(dir, 'missing');
if (fs.existsSync(missing)) {
  console.log('skipped: ' + fs.readFileSync(missing, 'utf8').trim());
  process.exit(77);
}
const s = require('./support.js');
const pageDir = path.join(dir, 'build', 'page');
const corpus = path.join(dir, 'corpus');
const native = path.join(dir, 'native');
const svgCorpus = path.join(dir, 'svg-corpus');
const nativeSvg = path.join(dir, 'native-svg');
const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); };

// Every page of file, shown in page after run opened it, against the
// program's pages; steps with the Right arrow.
async function comparePages(page, run, file) {
  const name = path.basename(file);
  const expected = s.nativePages(native, name);
  let state = await s.waitShown(page, run, 1);
  for (let number = 1; ; ++number) {
    if (state.state === 'failed') { check(false, name + ': the page failed: ' + state.message); return; }
    if (number > expected.length) { check(false, name + ': more pages than the program\'s ' + expected.length); return; }
    const png = s.readPng(expected[number - 1]);
    if (await s.canvasDigest(page) !== s.digest(png.rgb)) {
      check(false, name + ' page ' + number + ': ' + await s.canvasDifference(page, png) + ' pixels differ');
    }
    if (state.ended === 'true' && state.pages === String(number)) break;
    await page.keyboard.press('ArrowRight');
    state = await s.waitShown(page, run, number + 1);
  }
  check(Number(state.pages) === expected.length,
        name + ': ' + state.pages + ' pages against the program\'s ' + expected.length);
}

// Every page of file saved as SVG through download (which clicks Save SVG)
// against the program's SVG of that page, byte for byte; steps with the
// Right arrow.
let svgPagesCompared = 0;
async function compareSvgPages(page, download, folder, run, file) {
  const name = path.basename(file);
  const expected = s.nativePages(nativeSvg, name, '.svg');
  check(expected.length > 0, name + ': the program made no SVG');
  let state = await s.waitShown(page, run, 1);
  for (let number = 1; number <= expected.length; ++number) {
    if (state.state === 'failed') { check(false, name + ': the page failed: ' + state.message); return; }
    let saved;
    try {
      saved = await download(page, '#save-svg');
    } catch (error) {
      const shown = await page.evaluate(() => ({ disabled: document.getElementById('save-svg').disabled,
                                                 ...document.body.dataset,
                                                 message: document.getElementById('message').textContent }));
      check(false, name + ' page ' + number + ': ' + error.message + ' ' + JSON.stringify(shown));
      return;
    }
    const wanted = path.basename(expected[number - 1]);
    // The browser makes characters some systems refuse in names safe; the rest stay.
    if (!/[<>"]/.test(wanted)) check(saved.name === wanted, name + ' page ' + number + ': saved as ' + saved.name);
    check(saved.state === 'completed', name + ' page ' + number + ': download ' + saved.state);
    const bytes = fs.readFileSync(path.join(folder, saved.name));
    fs.rmSync(path.join(folder, saved.name));
    const program = fs.readFileSync(expected[number - 1]);
    check(bytes.equals(program), name + ' page ' + number + ': saved SVG of ' + bytes.length +
          ' bytes is not the program\'s (' + program.length + ' bytes)');
    svgPagesCompared += 1;
    if (number === expected.length) break;
    await page.keyboard.press('ArrowRight');
    state = await s.waitShown(page, run, number + 1);
  }
  check(state.pages === String(expected.length), name + ': ' + state.pages + ' pages shown against the program\'s ' +
        expected.length);
}

// The files in four pages at once, each taking every fourth file.
async function corpusCase(browser, url, filter) {
  const files = fs.readdirSync(corpus).filter(filter).sort();
  check(files.length > 0, 'no files in the corpus');
  await Promise.all([0, 1, 2, 3].map(async (lane) => {
    const { page, problems } = await s.openPage(browser, url);
    for (let i = lane; i < files.length; i += 4) {
      const file = path.join(corpus, files[i]);
      await comparePages(page, await s.pick(page, file), file);
    }
    check(problems.length === 0, 'page errors: ' + problems.join('; '));
  }));
  console.log(files.length + ' files compared');
}

const cases = {
  async corpus(browser, url) {
    await corpusCase(browser, url, (name) => !name.startsWith('edge-'));
  },
  async edge_pixels(browser, url) {
    await corpusCase(browser, url, (name) => name.startsWith('edge-'));
  },
  async single_file(browser) {
    const { page, problems } = await s.openPage(browser, 'file://' + path.join(pageDir, 'plotview.html'));
    for (const name of fs.readdirSync(corpus).filter((n) => !/^(random|edge)-/.test(n))) {
      await comparePages(page, await s.pick(page, path.join(corpus, name)), path.join(corpus, name));
    }
    const loaded = await page.evaluate(() => performance.getEntriesByType('resource').map((r) => r.name));
    check(loaded.length === 0, 'the single file loaded other files: ' + loaded.join(' '));
    check(problems.length === 0, 'page errors: ' + problems.join('; '));
  },
  async drop(browser, url) {
    const { page } = await s.openPage(browser, url);
    const file = path.join(corpus, 'graph.plt');
    const session = await page.createCDPSession();
    const data = { items: [], files: [file], dragOperationsMask: 1 };
    for (const type of ['dragEnter', 'dragOver', 'drop']) {
      await session.send('Input.dispatchDragEvent', { type, x: 300, y: 300, data });
    }
    await comparePages(page, 1, file);
    const where = await page.$eval('#where', (e) => e.textContent);
    check(where.startsWith('graph.plt'), 'the dropped file\'s name is not shown: ' + where);
  },
  async stepping(browser, url) {
    const { page } = await s.openPage(browser, url);
    await page.setViewport({ width: 1400, height: 960 });
    const file = path.join(corpus, 'graph.plt');
    const run = await s.pick(page, file);
    const pngs = s.nativePages(native, 'graph.plt').map(s.readPng);
    const showing = async (number, total) => {
      const state = await s.waitShown(page, run, number);
      check(await s.canvasDigest(page) === s.digest(pngs[number - 1].rgb), 'page ' + number + ' is not the program\'s');
      check(state.where === 'graph.plt \u2014 page ' + number + ' of ' + total, 'counter: ' + state.where);
      return state;
    };
    await showing(1, '1+');
    check(await page.$eval('#prev', (b) => b.disabled), 'back is offered on the first page');
    await page.keyboard.press('Enter');
    await showing(2, '2');
    check(await page.$eval('#next', (b) => b.disabled), 'next is offered after the last page');
    await page.keyboard.press('ArrowLeft');
    await showing(1, '2');
    await page.keyboard.press('ArrowRight');
    await showing(2, '2');
    await page.click('#prev');
    await showing(1, '2');
    await page.click('#next');
    await showing(2, '2');
    await page.keyboard.press('ArrowRight');     // past the end: stays
    await showing(2, '2');
    await page.keyboard.press('ArrowLeft');
    await showing(1, '2');
    // The largest whole factor of device pixels, drawn without smoothing.
    const fit = await page.evaluate(() => {
      const c = document.getElementById('screen');
      const box = document.getElementById('stage').getBoundingClientRect();
      return { width: c.getBoundingClientRect().width, height: c.getBoundingClientRect().height,
               stageWidth: box.width, stageHeight: box.height, ratio: devicePixelRatio,
               rendering: getComputedStyle(c).imageRendering };
    });
    const factor = Math.floor(Math.min(fit.stageWidth * fit.ratio / 640, fit.stageHeight * fit.ratio / 400));
    check(factor >= 2, 'the test window should fit factor 2, fits ' + factor);
    check(fit.width * fit.ratio === 640 * factor && fit.height * fit.ratio === 400 * factor,
          'canvas ' + fit.width + 'x' + fit.height + ' at factor ' + factor);
    check(fit.rendering === 'pixelated', 'image-rendering is ' + fit.rendering);
    await page.screenshot({ path: path.join(dir, 'web-page.png') });
  },
  async responsive(browser, url) {
    const { page } = await s.openPage(browser, url);
    const temp = fs.mkdtempSync(path.join(os.tmpdir(), 'plotview-web-'));
    try {
      // Ten million lines: long lines across the screen in turning colours.
      const file = path.join(temp, 'ten-million.plt');
      const out = fs.openSync(file, 'w');
      const block = [];
      for (let i = 0; i < 1000; ++i) block.push('D' + (i * 2) + ',0,' + (2500 - i * 2) + ',1800\nJ' + (1 + i % 8) + '\n');
      const text = Buffer.from(block.join(''));
      for (let i = 0; i < 5000; ++i) fs.writeSync(out, text);
      fs.closeSync(out);
      await s.pick(page, file);
      await page.waitForFunction(() => !document.getElementById('progress').hidden,
                                 { timeout: 60000, polling: 'mutation' });
      const answered = [];
      for (let i = 0; i < 5; ++i) {
        await page.mouse.click(5 + i, 300);
        const state = await page.evaluate(() => ({ state: document.body.dataset.state,
                                                   latency: plotviewPage.latencies.at(-1),
                                                   count: plotviewPage.latencies.length }));
        check(state.state === 'drawing', 'the file was drawn before input ' + (i + 1) + ' was measured');
        check(state.count === i + 1, 'input ' + (i + 1) + ' was not answered');
        answered.push(state.latency);
      }
      console.log('input answered after ' + answered.map((t) => t.toFixed(1)).join(', ') + ' ms');
      check(answered.every((t) => t >= 0 && t < 100), 'an input waited 100 ms or more');
      const bar = await page.$eval('#progress', (p) => ({ value: p.value, max: p.max }));
      check(bar.max === fs.statSync(file).size && bar.value > 0 && bar.value <= bar.max,
            'progress ' + bar.value + ' of ' + bar.max);
      // Another file chosen while it draws takes its place at once.
      const graph = path.join(corpus, 'graph.plt');
      const run = await s.pick(page, graph);
      const state = await s.waitShown(page, run, 1);
      check(state.where.startsWith('graph.plt'), 'the new file is not shown: ' + state.where);
      check(await s.canvasDigest(page) === s.digest(s.readPng(s.nativePages(native, 'graph.plt')[0]).rgb),
            'the new file\'s first page is not the program\'s');
    } finally {
      fs.rmSync(temp, { recursive: true, force: true });
    }
  },
  async save(browser, url) {
    const { page } = await s.openPage(browser, url);
    const temp = fs.mkdtempSync(path.join(os.tmpdir(), 'plotview-web-'));
    try {
      const downloadOf = await s.downloadsInto(browser, temp);
      const run = await s.pick(page, path.join(corpus, 'graph.plt'));
      const expected = s.nativePages(native, 'graph.plt');
      for (let number = 1; number <= 2; ++number) {
        await s.waitShown(page, run, number);
        const download = await downloadOf(page, '#save');
        check(download.state === 'completed' && download.name === 'graph-' + number + '.png',
              'download ' + JSON.stringify(download));
        const saved = s.readPng(path.join(temp, download.name));
        const png = s.readPng(expected[number - 1]);
        check(saved.width === 640 && saved.height === 400, 'saved ' + saved.width + 'x' + saved.height);
        check(s.digest(saved.rgb) === s.digest(png.rgb), 'saved page ' + number + ' is not the program\'s PNG');
        if (number === 1) await page.keyboard.press('ArrowRight');
      }
    } finally {
      fs.rmSync(temp, { recursive: true, force: true });
    }
  },
  async svg(browser, url, server) {
    const temp = fs.mkdtempSync(path.join(os.tmpdir(), 'plotview-web-'));
    try {
      const download = await s.downloadsInto(browser, temp);
      const files = fs.readdirSync(svgCorpus).sort();
      check(files.length >= 10, 'the SVG corpus has ' + files.length + ' files');
      // A page for each file: the browser takes at most about ten downloads
      // from one page in a while, and the files have six pages at most.
      for (const name of files) {
        const before = server.requested.length;
        const { page, problems } = await s.openPage(browser, url);
        const penFiles = () => server.requested.slice(before).filter((n) => /plotview-pen/.test(n)).sort();
        const run = await s.pick(page, path.join(svgCorpus, name));
        // The pen module is fetched at the first saved SVG, not before.
        await s.waitShown(page, run, 1);
        check(penFiles().length === 0, name + ': the pen module was loaded before it was asked for');
        await compareSvgPages(page, download, temp, run, path.join(svgCorpus, name));
        check(penFiles().join(' ') === '/plotview-pen.js /plotview-pen.wasm',
              name + ': pen module requests: ' + penFiles().join(' '));
        check(problems.length === 0, name + ': page errors: ' + problems.join('; '));
        await page.close();
      }
      console.log(files.length + ' files, ' + svgPagesCompared + ' pages saved as SVG from the hosted page');
      // The one-file page, whose one module draws and writes SVG.
      for (const name of files.filter((n) => !/^(random|edge|long)-/.test(n))) {
        const single = await s.openPage(browser, 'file://' + path.join(pageDir, 'plotview.html'));
        const run = await s.pick(single.page, path.join(svgCorpus, name));
        await compareSvgPages(single.page, download, temp, run, path.join(svgCorpus, name));
        check(single.problems.length === 0, name + ': one-file page errors: ' + single.problems.join('; '));
        await single.page.close();
      }
      console.log(svgPagesCompared + ' pages compared in all');
    } finally {
      fs.rmSync(temp, { recursive: true, force: true });
    }
  },
  async unreadable(browser, url) {
    const { page } = await s.openPage(browser, url);
    const temp = fs.mkdtempSync(path.join(os.tmpdir(), 'plotview-web-'));
    try {
      // Chosen, then changed on disk before the page reads it again: the
      // browser refuses to read a File whose file has changed.
      const changed = path.join(temp, 'changed.plt');
      fs.writeFileSync(changed, 'D0,0,2500,1800\n');
      await page.evaluate(() => document.addEventListener('change', (event) => {
        window.heldFile = event.target.files[0];
      }, true));
      await s.waitShown(page, await s.pick(page, changed), 1);
      fs.writeFileSync(changed, 'D0,0,2500,1800\nD0,1800,2500,0\n');
      await page.evaluate(() => {
        const data = new DataTransfer();
        data.items.add(window.heldFile);
        document.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
      });
      const state = await s.waitShown(page, 2, 1);
      check(state.state === 'failed', 'the changed file was drawn: ' + JSON.stringify(state));
      check(/^changed\.plt: could not be read \(NotReadableError\)$/.test(state.message), 'message: ' + state.message);
      // A large file changed after its first page: the drawn page stays, one line tells.
      const big = path.join(temp, 'big.plt');
      fs.writeFileSync(big, 'D0,0,2500,1800\n/\n' + 'D100,100,2400,1700\n'.repeat(1200000));
      const run = await s.pick(page, big);
      await s.waitShown(page, run, 1);
      fs.appendFileSync(big, 'D0,0\n');
      await page.keyboard.press('ArrowRight');
      const after = await s.waitShown(page, run, 2);
      check(after.state === 'shown' && after.ended === 'true', 'after the read error: ' + JSON.stringify(after));
      check(/^big\.plt: could not be read to its end \(NotReadableError\)$/.test(after.message), 'message: ' + after.message);
    } finally {
      fs.rmSync(temp, { recursive: true, force: true });
    }
  },
};

(async () => {
  if (!cases[caseName]) { console.error('web_test.js: no case ' + caseName); process.exit(2); }
  const browser = await s.launch();
  const { server, url } = await s.serve(pageDir);
  try {
    await cases[caseName](browser, url, server);
  } catch (error) {
    failures.push(String(error && error.stack || error));
  } finally {
    await browser.close();
    server.close();
  }
  for (const failure of failures.slice(0, 40)) console.log('FAILED: ' + failure);
  if (failures.length > 40) console.log('... and ' + (failures.length - 40) + ' more');
  console.log(failures.length ? caseName + ': ' + failures.length + ' failures' : caseName + ': passed');
  process.exit(failures.length ? 1 : 0);
})();
