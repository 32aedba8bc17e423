// plotview's web page: opens a plot file (picker or drop), has the drawing
// worker (worker.js) draw it page by page, and shows each page's 640 x 400
// screen on a canvas at the largest whole factor that fits, pixels crisp;
// saves the shown page as PNG (the canvas) or as the pen view's SVG (made by
// the worker on demand). Relies on: the worker's messages (ready, progress,
// page, failed, svg).
// Limits: the drawn pages' screens are kept (256,000 bytes each) so that
// going back is immediate; a file of thousands of pages costs that memory.
'use strict';
(() => {
  const WIDTH = 640;
  const HEIGHT = 400;
  const el = (id) => document.getElementById(id);
  const canvas = el('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const picture = context.createImageData(WIDTH, HEIGHT);

  // The page's one record: the worker, the open file and its drawn pages.
  const view = {
    worker: null,
    ready: false,
    palette: null,       // eight colours as RGBA words of the canvas's byte order
    queued: null,        // a file chosen before the worker was ready
    run: 0,              // id of the current file's run; older messages are dropped
    fileName: '',
    pages: [],           // screens of the drawn pages, colour codes
    shown: -1,
    ended: false,
    drawing: false,
    savingSvg: false,    // the worker is making the shown page's SVG
    latencies: [],       // input events' delays, from their timestamps
  };
  window.plotviewPage = view;

  function setState(state) {
    document.body.dataset.state = state;
    document.body.dataset.page = String(view.shown + 1);
    document.body.dataset.pages = String(view.pages.length);
    document.body.dataset.ended = String(view.ended);
    document.body.dataset.run = String(view.run);
    document.body.dataset.savingSvg = String(view.savingSvg);
  }

  function say(line) { el('message').textContent = line; }

  function startWorker() {
    const inline = el('worker-source');
    const url = inline
      ? URL.createObjectURL(new Blob([inline.textContent], { type: 'text/javascript' }))
      : 'worker.js';
    view.worker = new Worker(url);
    view.ready = false;
    view.worker.onmessage = (event) => receive(event.data);
    view.worker.onerror = (event) => {
      event.preventDefault();
      fail('the drawing engine could not start (' + (event.message || 'worker error') + ')');
    };
  }

  function fail(line) {
    view.drawing = false;
    el('progress').hidden = true;
    say(line);
    updateControls();
    setState('failed');
  }

  function receive(message) {
    if (message.type === 'ready') {
      view.ready = true;
      view.palette = new Uint32Array(8);
      const bytes = new Uint8Array(view.palette.buffer);
      message.palette.forEach((rgb, code) => {
        bytes.set([(rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255, 255], code * 4);
      });
      if (view.queued) { const file = view.queued; view.queued = null; open(file); }
      else setState('ready');
      return;
    }
    if (message.run !== view.run) return;
    if (message.type === 'progress') {
      const bar = el('progress');
      bar.max = message.size;
      bar.value = message.read;
      bar.hidden = false;
    } else if (message.type === 'page') {
      view.drawing = false;
      el('progress').hidden = true;
      view.ended = message.ended;
      document.body.dataset.drawMs = message.drawMs.toFixed(2);
      document.body.dataset.readMs = message.readMs.toFixed(2);
      if (message.pages > view.pages.length) view.pages.push(message.screen);
      else if (view.pages.length) view.pages[view.pages.length - 1] = message.screen;
      if (message.readError) say(view.fileName + ': could not be read to its end (' + message.readError + ')');
      show(view.pages.length - 1);
      if (view.pages.length === 1 && !performance.getEntriesByName('first-page').length) {
        performance.mark('first-page');
      }
    } else if (message.type === 'svg') {
      view.savingSvg = false;
      el('progress').hidden = true;
      if (message.blob) download(message.blob, pageName('.svg', message.page));
      else say(view.fileName + ': page ' + message.page + ' could not be made as SVG (' + message.reason + ')');
      updateControls();
      setState(document.body.dataset.state);
    } else if (message.type === 'failed') {
      fail(view.fileName + ': could not be read (' + message.reason + ')');
    }
  }

  function show(index) {
    view.shown = index;
    const words = new Uint32Array(picture.data.buffer);
    const screen = view.pages[index];
    for (let i = 0; i < screen.length; ++i) words[i] = view.palette[screen[i] & 7];
    context.putImageData(picture, 0, 0);
    const total = view.pages.length + (view.ended ? '' : '+');
    el('where').textContent = view.fileName + ' \u2014 page ' + (index + 1) + ' of ' + total;
    updateControls();
    setState('shown');
  }

  function updateControls() {
    const some = view.shown >= 0;
    el('prev').disabled = !some || view.shown === 0;
    el('next').disabled = !some || view.drawing || (view.ended && view.shown === view.pages.length - 1);
    el('save').disabled = !some;
    el('save-svg').disabled = !some || view.savingSvg;
  }

  function open(file) {
    // A worker busy drawing cannot take a message: a new one takes its place.
    if (view.drawing || view.savingSvg) {
      view.worker.terminate();
      view.drawing = false;
      view.savingSvg = false;
      startWorker();
    }
    if (!view.ready) { view.queued = file; return; }
    view.run += 1;
    view.fileName = file.name;
    view.pages = [];
    view.shown = -1;
    view.ended = false;
    view.drawing = true;
    say('');
    el('where').textContent = file.name + ' \u2014 drawing';
    updateControls();
    setState('drawing');
    view.worker.postMessage({ type: 'open', run: view.run, file });
  }

  function next() {
    if (view.shown < 0 || view.drawing) return;
    if (view.shown < view.pages.length - 1) { show(view.shown + 1); return; }
    if (view.ended) return;
    view.drawing = true;
    updateControls();
    setState('drawing');
    view.worker.postMessage({ type: 'next', run: view.run });
  }

  function previous() {
    if (view.shown > 0) show(view.shown - 1);
  }

  // The saved files' names, as the convert mode names them for -o
  // NAME.EXT: NAME.EXT for a file of one page, else NAME-N.EXT.
  function baseName() { return view.fileName.replace(/\.[^.]*$/, '') || 'plot'; }
  function pageName(extension, number) {
    const single = view.ended && view.pages.length === 1;
    return single ? baseName() + extension : baseName() + '-' + number + extension;
  }

  function download(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  // The PNG of the shown page: the 1x canvas holds the screen's exact pixels.
  function save() {
    if (view.shown < 0) return;
    const name = pageName('.png', view.shown + 1);
    canvas.toBlob((blob) => download(blob, name), 'image/png');
  }

  // The shown page's pen view, the bytes of plotview -T svg -o NAME.svg:
  // the worker draws the file again up to that page, titled NAME.svg.
  function saveSvg() {
    if (view.shown < 0 || view.savingSvg) return;
    view.savingSvg = true;
    updateControls();
    setState(document.body.dataset.state);
    view.worker.postMessage({ type: 'svg', run: view.run, page: view.shown + 1, title: baseName() + '.svg' });
  }

  // The largest whole factor of device pixels that fits below the controls.
  function fit() {
    const stage = el('stage').getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    const factor = Math.max(1, Math.floor(Math.min(stage.width * ratio / WIDTH,
                                                   stage.height * ratio / HEIGHT)));
    canvas.style.width = (WIDTH * factor / ratio) + 'px';
    canvas.style.height = (HEIGHT * factor / ratio) + 'px';
    document.body.dataset.factor = String(factor);
  }

  function noteLatency(event) {
    view.latencies.push(performance.now() - event.timeStamp);
  }

  el('file').addEventListener('change', (event) => {
    const file = event.target.files[0];
    if (file) open(file);
    event.target.value = '';
  });
  el('next').addEventListener('click', next);
  el('prev').addEventListener('click', previous);
  el('save').addEventListener('click', save);
  el('save-svg').addEventListener('click', saveSvg);
  document.addEventListener('keydown', (event) => {
    noteLatency(event);
    if (event.key === 'Enter' || event.key === 'ArrowRight') { event.preventDefault(); next(); }
    else if (event.key === 'ArrowLeft') { event.preventDefault(); previous(); }
  });
  document.addEventListener('pointerdown', noteLatency);
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dropping');
    const file = event.dataTransfer.files[0];
    if (file) open(file);
  });
  window.addEventListener('resize', fit);

  startWorker();
  fit();
  setState('starting');
  // index.html?file=NAME opens a file from the same host.
  const wanted = new URLSearchParams(location.search).get('file');
  if (wanted) {
    const name = wanted.replace(/^.*\//, '');
    view.fileName = name;
    fetch(wanted).then((response) => {
      if (!response.ok) throw new Error('HTTP ' + response.status);
      return response.blob();
    }).then((blob) => open(new File([blob], name)), (error) => fail(name + ': could not be read (' + error.message + ')'));
  }
})();
