// The playground page's wiring. Every fact it shows comes from a call into the program's own
// code (explainBytes: the picture's bytes in, figures-explain's JSON out, first without the
// walk's steps and then whole; pageWords, once: the grid's side and the byte names); the page
// keeps one state, and each view is drawn again only when what it shows has changed.
import { cellIndex, drawingBytes, emptyCells, fragmentPicture, hexBytes, sameBytes, shareFragment,
  stringBytes, takePageWords, textOf } from "./bytes.mjs";
import { createEditor } from "./editor.mjs";
import { showBytes, showHeader, showJson, showResult, showSource, showWarnings, whenBytesShown } from "./run_view.mjs";
import { firstSight, makeFrames, pictureRead, readDrawing } from "./view_model.mjs";
import { createWalk } from "./walk.mjs";

const $ = (id) => document.getElementById(id);

let core = null;

const UNREADABLE = "This address holds no readable picture: after #dat= come the picture's bytes in " +
  "base64url (A to Z, a to z, 0 to 9, - and _, with no = at the end).";

const utf8 = new TextDecoder();

// A JSON text the program wrote. Its end is found by the array's own search: a megabyte of JSON
// is not scanned a byte at a time.
function coreText(json) {
  const heap = core.HEAPU8; // taken after the call, which may have grown the memory
  return utf8.decode(heap.subarray(json, heap.indexOf(0, json)));
}

// The first sight of the bytes: the run's report without the walk's steps and their words,
// which is what the page draws at once.
function explainFirst(bytes) {
  const at = core._malloc(Math.max(bytes.length, 1));
  core.HEAPU8.set(bytes, at);
  const text = coreText(core._explainBytes(at, bytes.length, 0));
  core._free(at);
  return text;
}

// The whole report of the bytes explained last, byte for byte what figures-explain --json prints.
const explainedWhole = () => coreText(core._explainedWhole());

const state = {
  bytes: new Uint8Array(0),
  source: "",
  reportText: null, // the whole report's text, once it is known
  report: null, // the first sight's report, then the whole one
  run: 0, // counts the pictures run
  read: null, // the picture as read (pictureRead)
  readDrawing: null, // the same as the editor holds a drawing, when it fits the grid
  // The editor's picture; cells outside the counts are kept, so shrinking and growing again
  // loses nothing. Made once the grid's side is known.
  drawing: null,
  drawingVersion: 0, // counts changes made to the drawing in place
  drawable: true, // the bytes are the usual layout of the drawing
  frames: null, // the walk's frames, once the whole report is known
  sight: null, // the walk as the first sight tells it
  frame: 0,
  playing: null,
  jsonOpen: false,
  typed: null, // the bytes last taken from the text box
  undo: [], // the pictures before the last changes to the grid, the latest last
  notice: null, // what the page has to say of the address it was given
  keepAddress: false, // the address is left as it was given until the picture changes
};

// The picture the editor shows: the drawing, or the picture as read.
const editorPicture = () => (state.drawable ? state.drawing : state.readDrawing);

let editor = null;
let walk = null;

// A view drawn again only when one of its inputs is no longer the same value.
function view(inputs, draw) {
  let last = null;
  return () => {
    const now = inputs();
    if (last && now.every((value, at) => value === last[at])) return;
    last = now;
    draw(...now);
  };
}

// The address of the picture, written into the page's own unless that is to be left as given.
// Bytes too many for an address are not written into one, where they would make a dead link.
function showShare(bytes, keepAddress) {
  const address = new URL(window.location.href);
  address.hash = "";
  const fragment = shareFragment(bytes, address.href.length);
  const note = $("share-note");
  note.hidden = fragment !== null;
  $("copy-link").disabled = fragment === null;
  if (fragment === null) {
    note.textContent = `This picture is too large to share in an address: its ${bytes.length} bytes would ` +
      "make an address longer than a browser follows (2 MiB characters, about 1.5 MB of bytes). " +
      "Share its test.dat instead.";
    $("share-link").value = "";
  } else {
    address.hash = fragment;
    $("share-link").value = address.href;
  }
  if (!keepAddress && window.location.href !== address.href) history.replaceState(null, "", address.href);
}

// The text box follows the picture, unless the picture came from it: typing is left alone.
function showText(bytes) {
  if (bytes === state.typed) return;
  const text = textOf(bytes);
  $("text").value = text ? text.text : "";
  if (text && text.lineEnd) $("line-ends").value = text.lineEnd;
  $("text-note").hidden = text !== null;
}

function showNotice(notice) {
  $("notice").hidden = notice === null;
  $("notice").textContent = notice || "";
}

// Reports work on a file large enough to take a while: a fraction done, or null when done.
function showReading(words, fraction) {
  $("reading").hidden = fraction === null;
  $("reading-words").textContent = words;
  $("reading-progress").value = fraction === null ? 0 : fraction;
}

let views = [];

function setUpViews() {
  views = [
    view(() => [state.bytes, state.source, state.drawable], showSource),
    view(() => [editorPicture(), state.drawable, state.drawingVersion], (picture, drawable) => editor.show(picture, drawable)),
    view(() => [state.report, state.bytes], showBytes),
    view(() => [state.report], showHeader),
    view(() => [state.report], showWarnings),
    view(() => [state.report], showResult),
    view(() => [state.report, state.read, state.frames, state.sight], walk.showRun),
    view(() => [state.frames, state.sight, state.frame, state.playing !== null], () => walk.showFrame(state.frame, state.playing !== null)),
    view(() => [state.bytes, state.keepAddress], showShare),
    view(() => [state.notice], showNotice),
    view(() => [state.bytes], showText),
    view(() => [state.reportText, state.jsonOpen], showJson),
  ];
}

function render() {
  for (const draw of views) draw();
}

let pending = null; // the run of the drawing waiting for the next frame
let completing = null; // the whole report waiting for the frame that shows the first sight

// The stages of the page's way to its first picture, marked for anyone timing it, up to the
// picture shown whole; later runs are not marked, so that the marks do not pile up.
function stage(name) {
  if (!document.body.dataset.runs) performance.mark(`figures:${name}`);
}

const count = (name) => Number(document.body.dataset[name] || 0);

// Takes new bytes: runs them through the program and shows what changed, first as the run's
// first sight tells it, and after that frame is painted whole (completeRun). The list of
// every step is what takes the time, in words to make, parse and lay out, and the first sight
// has none of it.
function setBytes(bytes, source, options = {}) {
  if (pending !== null) {
    cancelAnimationFrame(pending);
    pending = null;
  }
  dropCompletion();
  stopTimer();
  state.notice = options.notice || null;
  state.keepAddress = Boolean(options.notice);
  state.bytes = bytes;
  state.source = source;
  const run = ++state.run;
  stage("run");
  const first = explainFirst(bytes);
  stage("explained");
  state.report = JSON.parse(first);
  state.reportText = null;
  stage("parsed");
  state.read = pictureRead(state.report);
  state.readDrawing = readDrawing(state.read);
  state.drawable = state.readDrawing !== null && sameBytes(drawingBytes(state.readDrawing), bytes);
  if (state.drawable && !options.keepDrawing) state.drawing = state.readDrawing;
  if (state.drawable) ++state.drawingVersion;
  state.frames = null;
  state.sight = firstSight(state.report, state.read);
  state.frame = Math.max(state.sight.count - 1, 0);
  stage("modelled");
  render();
  stage("drawn");
  // How many pictures the page has run and shown, and how many it has shown whole (its long
  // lists are filled in after the first frame), for anyone waiting on a change.
  document.body.dataset.shown = String(count("shown") + 1);
  completing = { run, timer: null, frame: requestAnimationFrame(() => {
    completing.frame = null;
    completing.timer = setTimeout(completeRun, 0);
  }) };
}

function dropCompletion() {
  if (completing === null) return;
  if (completing.frame !== null) cancelAnimationFrame(completing.frame);
  if (completing.timer !== null) clearTimeout(completing.timer);
  completing = null;
}

// The run of the picture shown, whole: its report as figures-explain --json prints it and the
// walk's frames, counted in data-runs once its lists are whole. Done at once when asked before
// its time (a step of the walk before the frames are known).
function completeRun() {
  if (completing === null) return;
  const { run } = completing;
  dropCompletion();
  stage("whole");
  state.reportText = explainedWhole();
  state.report = JSON.parse(state.reportText);
  state.frames = makeFrames(state.report, state.read);
  state.sight = null;
  stage("whole modelled");
  render();
  stage("whole drawn");
  Promise.all([walk.whenListed(), whenBytesShown()]).then(() => {
    if (run !== state.run) return; // a newer picture is on its way
    document.body.dataset.runs = String(count("runs") + 1);
    // Ready once the first picture is shown whole.
    if (!document.body.dataset.ready) document.body.dataset.ready = "true";
  });
}

const frameCount = () => (state.frames ? state.frames.length : state.sight.count);

function drawingChanged() {
  setBytes(drawingBytes(state.drawing), "drawn picture", { keepDrawing: true });
}

// The grid's picture before a change to it, to come back to with Ctrl-Z: the bytes as they
// were (which need not be the drawing's, before a Clear or a new drawing) and a copy of the
// drawing with the cells outside its counts.
const UNDO_DEPTH = 100;

function beforeGridChange() {
  if (pending !== null) {
    cancelAnimationFrame(pending);
    pending = null;
    drawingChanged();
  }
  const drawing = { ...state.drawing, cells: state.drawing.cells.slice() };
  state.undo.push({ bytes: state.bytes, source: state.source, drawing });
  if (state.undo.length > UNDO_DEPTH) state.undo.shift();
}

function undo() {
  const last = state.undo.pop();
  if (!last) return;
  state.drawing = last.drawing;
  setBytes(last.bytes, last.source, { keepDrawing: true });
}

// A drawn cell shows at once. The first cell of a stroke is run at once too; the cells a drag
// crosses after it are run within the next frame, so that a drag over a large picture runs it
// once per frame rather than once per cell.
function paint(row, column, filled, first) {
  const index = cellIndex(row, column);
  if (state.drawing.cells[index] === (filled ? 1 : 0)) return;
  state.drawing.cells[index] = filled ? 1 : 0;
  editor.showOne(row, column);
  if (first && pending === null) {
    drawingChanged();
  } else if (pending === null) {
    pending = requestAnimationFrame(() => {
      pending = null;
      drawingChanged();
    });
  }
}

function setCount(field, value) {
  if (value === state.drawing[field]) return;
  beforeGridChange();
  state.drawing[field] = value;
  drawingChanged();
}

// ---------------------------------------------------------------------------------------------
// The walk's controls

function goTo(index) {
  completeRun();
  if (state.frames.length === 0) return;
  state.frame = Math.min(Math.max(index, 0), state.frames.length - 1);
  render();
}

function stopTimer() {
  if (state.playing) clearInterval(state.playing);
  state.playing = null;
}

function stopPlaying() {
  stopTimer();
  render();
}

function play() {
  if (state.playing) {
    stopPlaying();
    return;
  }
  completeRun();
  if (state.frames.length === 0) return;
  if (state.frame >= state.frames.length - 1) state.frame = 0;
  state.playing = setInterval(() => {
    if (state.frame >= state.frames.length - 1) {
      stopPlaying();
      return;
    }
    goTo(state.frame + 1);
  }, Number($("walk-speed").value));
  render();
}

function setUpWalk() {
  const stepTo = (index) => {
    stopPlaying();
    goTo(index);
  };
  $("walk-first").addEventListener("click", () => stepTo(0));
  $("walk-back").addEventListener("click", () => stepTo(state.frame - 1));
  $("walk-forward").addEventListener("click", () => stepTo(state.frame + 1));
  $("walk-last").addEventListener("click", () => stepTo(frameCount() - 1));
  $("walk-play").addEventListener("click", play);
  $("walk-speed").addEventListener("change", () => {
    if (state.playing) {
      stopPlaying();
      play();
    }
  });
  $("walk-position").addEventListener("input", () => stepTo(Number($("walk-position").value)));
  $("steps").addEventListener("click", (event) => {
    const item = event.target.closest("li[data-frame]");
    if (item) stepTo(Number(item.dataset.frame));
  });
  $("walk-panel").addEventListener("keydown", (event) => {
    if (event.target.closest("select, input")) return;
    const keys = { ArrowLeft: -1, ArrowRight: 1 };
    if (keys[event.key]) stepTo(state.frame + keys[event.key]);
    else if (event.key === "Home") stepTo(0);
    else if (event.key === "End") stepTo(frameCount() - 1);
    else if (event.key === "p" || event.key === "P") play();
    else return;
    event.preventDefault();
  });
}

// ---------------------------------------------------------------------------------------------
// The picture's controls

function download(bytes, name) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// A file is read a part at a time, its progress shown and the page answering between parts.
async function openFile(file) {
  const parts = [];
  let count = 0;
  const reader = file.stream().getReader();
  for (;;) {
    showReading(`reading ${file.name}: ${count} of ${file.size} bytes`, file.size ? count / file.size : 0);
    const { done, value } = await reader.read();
    if (done) break;
    parts.push(value);
    count += value.length;
  }
  showReading("", null);
  const bytes = new Uint8Array(count);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  setBytes(bytes, `file ${file.name}`);
}

function setUpPicture() {
  // Clear also leaves a file for an empty drawing of its size, or of the last drawing's.
  $("clear").addEventListener("click", () => {
    beforeGridChange();
    const picture = editorPicture();
    if (picture) state.drawing = picture;
    state.drawing.cells.fill(0);
    setBytes(drawingBytes(state.drawing), "drawn picture");
  });

  const pictures = $("pictures");
  (window.FIGURES_PICTURES || []).forEach((picture, index) => {
    const option = document.createElement("option");
    option.value = String(index);
    option.textContent = `${picture.name}: ${picture.words}`;
    pictures.append(option);
  });
  pictures.addEventListener("change", () => {
    const picture = window.FIGURES_PICTURES[Number(pictures.value)];
    if (picture) setBytes(hexBytes(picture.hex), `ready-made picture "${picture.name}"`);
    pictures.value = "";
  });

  $("open-file").addEventListener("change", async (event) => {
    const file = event.target.files[0];
    if (!file) return;
    await openFile(file);
    event.target.value = "";
  });
  const panel = $("picture-panel");
  panel.addEventListener("dragover", (event) => event.preventDefault());
  panel.addEventListener("drop", async (event) => {
    event.preventDefault();
    const file = event.dataTransfer.files[0];
    if (file) await openFile(file);
  });

  const readText = () => {
    const lineEnd = $("line-ends").value === "crlf" ? "\r\n" : "\n";
    const text = $("text").value.replace(/\r\n|\r|\n/g, lineEnd);
    const name = lineEnd === "\r\n" ? "CR LF" : "LF";
    state.typed = new TextEncoder().encode(text);
    setBytes(state.typed, `typed text with ${name} line ends`);
  };
  $("text").addEventListener("input", readText);
  $("line-ends").addEventListener("change", readText);

  $("redraw").addEventListener("click", () => {
    const picture = editorPicture();
    if (!picture) return;
    beforeGridChange();
    state.drawing = picture;
    setBytes(drawingBytes(picture), "drawn picture");
  });

  $("download-dat").addEventListener("click", () => download(state.bytes, "test.dat"));
  $("download-res").addEventListener("click", () => {
    if (state.report.result !== null) download(stringBytes(state.report.result), "test.res");
  });
  $("copy-link").addEventListener("click", async () => {
    const field = $("share-link");
    try {
      await navigator.clipboard.writeText(field.value);
    } catch (error) {
      field.select();
      document.execCommand("copy");
    }
  });
  window.addEventListener("hashchange", () => {
    const shared = fragmentPicture(window.location.hash);
    if (shared && shared.broken) {
      state.notice = `${UNREADABLE} The picture shown is still the one before.`;
      state.keepAddress = true;
      render();
    } else if (shared && !sameBytes(shared.bytes, state.bytes)) {
      setBytes(shared.bytes, "shared picture");
    }
  });

  $("json-view").addEventListener("toggle", () => {
    state.jsonOpen = $("json-view").open;
    render();
  });
}

// The program's module is compiled and started within this call (the build asks for that): the
// picture is then run and drawn in the same task, before the browser first lays the page out, so
// that it does so once.
performance.mark("figures:script");
core = window.createFiguresCore();
performance.mark("figures:core");
{
  takePageWords(JSON.parse(core.UTF8ToString(core._pageWords())));
  state.drawing = { rows: 2, columns: 5, cells: emptyCells() };
  editor = createEditor({ paint, count: setCount, beforeChange: beforeGridChange });
  // Ctrl-Z undoes the last change to the grid; in a text field it stays the field's own.
  document.addEventListener("keydown", (event) => {
    if (!(event.ctrlKey || event.metaKey) || event.shiftKey || event.altKey || event.key.toLowerCase() !== "z") return;
    if (event.target.closest && event.target.closest("input, textarea, select")) return;
    event.preventDefault();
    undo();
  });
  walk = createWalk();
  setUpViews();
  setUpPicture();
  setUpWalk();
  const shared = fragmentPicture(window.location.hash);
  if (shared && shared.bytes) {
    setBytes(shared.bytes, "shared picture");
  } else {
    const bars = (window.FIGURES_PICTURES || []).find((picture) => picture.name === "bars");
    const notice = shared && shared.broken ? `${UNREADABLE} Shown instead: the ready-made picture "bars".` : null;
    if (bars) setBytes(hexBytes(bars.hex), `ready-made picture "bars"`, { notice });
    else setBytes(drawingBytes(state.drawing), "drawn picture", { keepDrawing: true, notice });
  }
}
