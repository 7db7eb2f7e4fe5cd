// The worker that holds the program: the build joins it after the program's own script
// (figures_core.js, which defines createFiguresCore) into the one text the page starts as its
// worker, so that nothing of the WebAssembly runs on the page's thread.
//
// Its messages, each answered by one:
//   first, unasked: {words}, the text of pageWords (the grid's side, the byte names, the looks of
//   the moves);
//   {run, bytes}: {run, report}, the text of figures-explain --json for a test.dat holding bytes.
const core = self.createFiguresCore();
const utf8 = new TextDecoder();

// A text the program wrote. Its end is found by the array's own search: a megabyte of JSON is
// not scanned a byte at a time.
function coreText(at) {
  const heap = core.HEAPU8; // taken after the call, which may have grown the memory
  return utf8.decode(heap.subarray(at, heap.indexOf(0, at)));
}

self.postMessage({ words: coreText(core._pageWords()) });

self.onmessage = ({ data }) => {
  const { run, bytes } = data;
  const at = core._malloc(Math.max(bytes.length, 1));
  core.HEAPU8.set(bytes, at);
  const report = coreText(core._explainBytes(at, bytes.length));
  core._free(at);
  self.postMessage({ run, report });
};
