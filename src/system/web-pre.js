// The engine's lines in and out. In a Web Worker every message is a line of input and every line
// of output is one message (a string); under Node standard input and output carry them.
(function () {
  if (Module['ENVIRONMENT_IS_PTHREAD']) return;
  var isNode = typeof process == 'object' && typeof process.versions == 'object' &&
               typeof process.versions.node == 'string';
  // Input that comes before the runtime is ready waits here.
  var early = [];
  var earlyEnd = false;
  var ready = false;

  // The engine waiting for input goes on; when it ends the program there ("quit"), the exit
  // comes back here as an ExitStatus, which ends nothing more.
  function wake(resume) {
    try {
      resume();
    } catch (e) {
      if (!(e instanceof ExitStatus)) throw e;
    }
  }
  // A message's text goes in as UTF-8; Node's standard input as the bytes read.
  function handIn(input) {
    var n = typeof input == 'string' ? lengthBytesUTF8(input) : input.length;
    var bytes = _malloc(n + 1);
    if (typeof input == 'string') stringToUTF8(input, bytes, n + 1);
    else new Uint8Array(wasmMemory.buffer, bytes, n).set(input);
    _kestrovaInput(bytes, n);
    _free(bytes);
    if (Module['inputArrived']) wake(Module['inputArrived']);
  }
  function input(text) {
    if (ready) handIn(text);
    else early.push(text);
  }
  function endOfInput() {
    if (!ready) {
      earlyEnd = true;
      return;
    }
    _kestrovaEndInput();
    if (Module['inputArrived']) wake(Module['inputArrived']);
  }
  Module['onRuntimeInitialized'] = function () {
    ready = true;
    early.forEach(handIn);
    early = [];
    if (earlyEnd) endOfInput();
  };

  if (isNode) {
    // kestrova.wasm beside this file: the loader's own fetch cannot read a path under Node.
    if (!Module['wasmBinary']) {
      var wasmPath = __filename.replace(/\.js$/, '.wasm');
      try {
        Module['wasmBinary'] = require('fs').readFileSync(wasmPath);
      } catch (e) {}
    }
    Module['nextTurn'] = function (wakeUp) { setImmediate(wake, wakeUp); };
    // The bytes as written, at once: an open line (xboard's prompt) goes out too, as natively.
    // (after the embedded files' own preRun, which puts the book in place)
    Module['preRun'] = Module['preRun'] || [];
    Module['preRun'].push(function () {
      var fs = require('fs');
      TTY.stream_ops.write = function (stream, buffer, offset, length) {
        var fd = stream.tty.ops === TTY.default_tty1_ops ? 2 : 1;
        var bytes = Buffer.from(buffer.subarray(offset, offset + length));
        for (var done = 0; done < length;) {
          try {
            done += fs.writeSync(fd, bytes, done, length - done);
          } catch (e) {
            if (e.code !== 'EAGAIN') throw new FS.ErrnoError(29);
          }
        }
        return length;
      };
    });
    process.stdin.on('data', input);
    process.stdin.on('end', endOfInput);
  } else {
    var channel = new MessageChannel();
    var resume = null;
    channel.port1.onmessage = function () {
      var r = resume;
      resume = null;
      wake(r);
    };
    Module['nextTurn'] = function (wakeUp) {
      resume = wakeUp;
      channel.port2.postMessage(0);
    };
    Module['print'] = function (line) { postMessage(line); };
    Module['printErr'] = function (line) { console.error(line); };
    // After "quit" the worker has nothing more to do.
    Module['onExit'] = function () { close(); };
    self.onmessage = function (event) { input(String(event.data) + '\n'); };
  }
})();
