// The module's import that feeds a run: the worker sets Module.refill to a
// function (buffer address, size) -> bytes written, 0 at the end, < 0 on a
// read error, and the engine's refill callback calls it.
mergeInto(LibraryManager.library, {
  pv_web_refill: function (buf, size) {
    return Module['refill'](buf, size);
  },
});
