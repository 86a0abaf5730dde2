// The single-threaded engine's two pauses (src/system/inputqueue.cpp), by Asyncify: the engine's
// stack is put aside, the worker's event loop runs, and the engine goes on where it was.
mergeInto(LibraryManager.library, {
  // Waits until input comes (web-pre.js calls Module.inputArrived when it hands some in).
  kestrova_wait_input: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['inputArrived'] = function () {
        Module['inputArrived'] = null;
        wakeUp();
      };
    });
  },
  // One turn of the event loop, without the 4 ms that a nested setTimeout costs in a browser.
  kestrova_yield: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['nextTurn'](wakeUp);
    });
  },
});
