// The worker that holds the program: the build joins it after the program's own script
// (figures_core.js, which defines createFiguresCore) into the one text the page starts as its
// worker, so that nothing of the WebAssembly runs on the page's thread.
//
// What it says unasked, first: {words}, the text of pageWords (the grid's side, the byte names,
// the looks of the moves); then {run: 0, report} for the picture the page's address holds,
// which figures_worker.js gives it as its name ({run: 0, report: null} when the address holds
// none): a message would reach it only once the page's thread is free to hand it on, after the
// page's first layout.
//
// Its messages, each answered by one:
//   {run, bytes}: {run, report}, the text of figures-explain --json for a test.dat holding bytes;
//   or the same bytes in parts: {run, size}, then {run, at, part} until all size bytes are there.
import { fragmentPicture } from "./bytes.mjs";

const core = self.createFiguresCore();
const utf8 = new TextDecoder();

// A text the program wrote. Its end is found by the array's own search: a megabyte of JSON is
// not scanned a byte at a time.
function coreText(at) {
  const heap = core.HEAPU8; // taken after the call, which may have grown the memory
  return utf8.decode(heap.subarray(at, heap.indexOf(0, at)));
}

self.postMessage({ words: coreText(core._pageWords()) });

let arriving = null; // {run, at, size, got}: a picture whose parts are on their way

function explain(run, at, size) {
  const report = coreText(core._explainBytes(at, size));
  core._free(at);
  self.postMessage({ run, report });
}

function explainWhole(run, bytes) {
  const at = core._malloc(Math.max(bytes.length, 1));
  core.HEAPU8.set(bytes, at);
  explain(run, at, bytes.length);
}

// Run 0, the address's picture.
{
  const shared = fragmentPicture(self.name);
  if (shared && shared.bytes) explainWhole(0, shared.bytes);
  else self.postMessage({ run: 0, report: null });
}

self.onmessage = ({ data }) => {
  if (data.bytes) {
    explainWhole(data.run, data.bytes);
  } else if (data.size !== undefined) {
    arriving = { run: data.run, at: core._malloc(data.size), size: data.size, got: 0 };
  } else if (arriving && arriving.run === data.run) {
    core.HEAPU8.set(data.part, arriving.at + data.at);
    arriving.got += data.part.length;
    if (arriving.got === arriving.size) {
      const { run, at, size } = arriving;
      arriving = null;
      explain(run, at, size);
    }
  }
};
