// The module's imports that feed a run and take a page's SVG: the worker
// sets Module.refill to a function (source, buffer address, size) -> bytes
// written, 0 at the end, < 0 on a read error, and Module.write to one (data
// address, size) -> 1 when taken; the engine's callbacks call them.
mergeInto(LibraryManager.library, {
  pv_web_refill: function (source, buf, size) {
    return Module['refill'](source, buf, size);
  },
  pv_web_write: function (data, size) {
    return Module['write'](data, size);
  },
});
