// What the browser tests share: Debian's headless Chromium driven through
// puppeteer-core, a static server over the built page, the program's PNG
// pages read back, and the page's canvas read as the same RGB bytes.
// Relies on: NODE_PATH holding puppeteer-core (setup.sh's npm ci), the
// folder setup.sh fills (page/, corpus/, native/). Waits are on the page's
// own state (data attributes), each bounded.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');
const crypto = require('crypto');
const puppeteer = require('puppeteer-core');

const WIDTH = 640;
const HEIGHT = 400;

async function launch() {
  const args = ['--disable-dev-shm-usage', '--no-first-run', '--allow-file-access-from-files'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args });
}

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.plt': 'application/octet-stream', '.css': 'text/css' };

// Serves folder over http on a free port of localhost, and the files of
// extras ({'/name': path}) beside it; server.requested lists the paths asked for.
function serve(folder, extras = {}) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    server.requested.push(name);
    const file = extras[name] || path.join(folder, path.normalize(name === '/' ? '/index.html' : name));
    fs.readFile(file, (error, data) => {
      if (error) { response.writeHead(404); response.end(); return; }
      response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                                'Cache-Control': 'no-store' });
      response.end(data);
    });
  });
  server.requested = [];
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () =>
    resolve({ server, url: 'http://127.0.0.1:' + server.address().port + '/' })));
}

// A PNG (palette, RGB or RGBA, 8 bits or fewer a sample, not interlaced) as
// RGB bytes.
function readPng(file) {
  const data = fs.readFileSync(file);
  let at = 8;
  let width = 0, height = 0, depth = 0, type = 0, palette = null;
  const idat = [];
  while (at < data.length) {
    const length = data.readUInt32BE(at);
    const kind = data.toString('latin1', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4); depth = body[8]; type = body[9];
      if (body[12] !== 0) throw new Error(file + ': interlaced PNG');
    } else if (kind === 'PLTE') palette = body;
    else if (kind === 'IDAT') idat.push(body);
    at += 12 + length;
  }
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[type];
  const bitsPerPixel = channels * depth;
  const stride = Math.ceil(width * bitsPerPixel / 8);
  const step = Math.max(1, bitsPerPixel / 8);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const rows = Buffer.alloc(stride * height);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = rows.subarray(y * stride, (y + 1) * stride);
    for (let i = 0; i < stride; ++i) {
      const a = i >= step ? out[i - step] : 0, b = previous[i], c = i >= step ? previous[i - step] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[i] = (line[i] + predicted) & 255;
    }
    previous = out;
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const o = (y * width + x) * 3;
      if (type === 3) {
        const bit = x * depth;
        const index = (rows[y * stride + (bit >> 3)] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
        palette.copy(rgb, o, index * 3, index * 3 + 3);
      } else if (type === 2 || type === 6) {
        rows.copy(rgb, o, y * stride + x * channels, y * stride + x * channels + 3);
      } else throw new Error(file + ': PNG colour type ' + type);
    }
  }
  return { width, height, rgb };
}

const digest = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

// The program's pages of NAME.plt in folder: NAME.png, or NAME-1.png, ...
// (or of another extension).
function nativePages(folder, plotName, extension = '.png') {
  const base = plotName.replace(/\.plt$/, '');
  const single = path.join(folder, base + extension);
  if (fs.existsSync(single)) return [single];
  const pages = [];
  for (let n = 1; fs.existsSync(path.join(folder, base + '-' + n + extension)); ++n) {
    pages.push(path.join(folder, base + '-' + n + extension));
  }
  return pages;
}

// Lets the browser save downloads into folder; returns a function that
// clicks selector in page and waits for its download: { name, state }.
async function downloadsInto(browser, folder) {
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder, eventsEnabled: true });
  return async (page, selector, timeout = 120000) => {
    let timer = null;
    const done = new Promise((resolve, reject) => {
      let name = '';
      session.on('Browser.downloadWillBegin', (e) => { name = e.suggestedFilename; });
      session.on('Browser.downloadProgress', (e) => { if (e.state !== 'inProgress') resolve({ name, state: e.state }); });
      timer = setTimeout(() => reject(new Error('no download from ' + selector)), timeout);
    });
    try {
      await page.click(selector);
      return await done;
    } finally {
      clearTimeout(timer);
      session.removeAllListeners('Browser.downloadWillBegin');
      session.removeAllListeners('Browser.downloadProgress');
    }
  };
}

// The shown canvas's pixels as RGB bytes, digested in the page (or whole).
async function canvasDigest(page, whole) {
  return page.evaluate(async (whole) => {
    const canvas = document.getElementById('screen');
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const rgb = new Uint8Array(rgba.length / 4 * 3);
    for (let i = 0, o = 0; i < rgba.length; i += 4, o += 3) rgb.set(rgba.subarray(i, i + 3), o);
    if (whole) {
      let text = '';
      for (let i = 0; i < rgb.length; i += 8192) text += String.fromCharCode.apply(null, rgb.subarray(i, i + 8192));
      return btoa(text);
    }
    const hash = new Uint8Array(await crypto.subtle.digest('SHA-256', rgb));
    return Array.from(hash, (b) => b.toString(16).padStart(2, '0')).join('');
  }, whole);
}

// How many pixels of the shown canvas differ from the PNG's.
async function canvasDifference(page, png) {
  const shown = Buffer.from(await canvasDigest(page, true), 'base64');
  let differing = 0;
  for (let i = 0; i < shown.length; i += 3) {
    if (shown[i] !== png.rgb[i] || shown[i + 1] !== png.rgb[i + 1] || shown[i + 2] !== png.rgb[i + 2]) ++differing;
  }
  return differing;
}

// Waits until the page shows page number of run run (bounded).
async function waitShown(page, run, number, timeout = 60000) {
  await page.waitForFunction((run, number) => {
    const d = document.body.dataset;
    return (d.state === 'shown' && d.run === String(run) && d.page === String(number)) || d.state === 'failed';
  }, { timeout, polling: 'mutation' }, run, number);
  return page.evaluate(() => ({ ...document.body.dataset, where: document.getElementById('where').textContent,
                                message: document.getElementById('message').textContent }));
}

async function openPage(browser, url) {
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  page.on('console', (message) => { if (message.type() === 'error') problems.push(message.text()); });
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.state === 'ready', { timeout: 30000, polling: 'mutation' });
  return { page, problems };
}

// Chooses file through the page's file picker; returns the run it opened.
async function pick(page, file) {
  const run = Number(await page.evaluate(() => document.body.dataset.run || '0')) + 1;
  const input = await page.$('#file');
  await input.uploadFile(file);
  return run;
}

module.exports = { WIDTH, HEIGHT, launch, serve, readPng, digest, nativePages, downloadsInto,
                   canvasDigest, canvasDifference, waitShown, openPage, pick };
